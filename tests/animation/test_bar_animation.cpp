// The bar's show and hide animation and its hide check, ticked by hand.
#include "BarAnimation.h"
#include "BarFixture.h"
#include "Tacctfrm.h"

#include <QtTest>

#include <vector>

namespace {
// One recorded animation tick. In the tables each show tick adds the step counter (0, 1, 2, ...)
// to the blend value and sets Top to 4 × (step + 1) − 94, so tick 21 gives 210 and −10, and tick
// 22, at 210 + 21 = 231 above 220, ends at 255 and Top 0. Each hide tick takes the counter away
// from 255 and sets Top to −4 × (step + 1); tick 23 takes 22 from 24, falls below 20 and parks.
struct Frame {
    int blend;
    int top;
};

// After each show tick from parked: blend value and Top.
const std::vector<Frame> showFrames{
    {0, -90},   {1, -86},   {3, -82},   {6, -78},   {10, -74},  {15, -70},  {21, -66},  {28, -62},
    {36, -58},  {45, -54},  {55, -50},  {66, -46},  {78, -42},  {91, -38},  {105, -34}, {120, -30},
    {136, -26}, {153, -22}, {171, -18}, {190, -14}, {210, -10}, {255, 0}};

// After each hide tick from shown.
const std::vector<Frame> hideFrames{
    {255, -4},  {254, -8},  {252, -12}, {249, -16}, {245, -20}, {240, -24}, {234, -28}, {227, -32},
    {219, -36}, {210, -40}, {200, -44}, {189, -48}, {177, -52}, {164, -56}, {150, -60}, {135, -64},
    {119, -68}, {102, -72}, {84, -76},  {65, -80},  {45, -84},  {24, -88},  {0, -94}};
}

// Each test builds its own BarFixture, so the bar, the fakes and the configuration directory are
// fresh. No test waits for a timer: the tick and check handlers are called directly.
class TestBarAnimation : public QObject {
    Q_OBJECT

    // Ticks the running animation's timer by hand and records every frame.
    static std::vector<Frame> run(TForm1 &bar, QTimer &timer, void (TForm1::*tick)(), int limit = 100)
    {
        std::vector<Frame> frames;
        // The limit ends a timer that never stops; such a run returns the limit's number of frames
        // and then fails the size comparison.
        while (timer.isActive() && int(frames.size()) < limit) {
            (bar.*tick)();
            frames.push_back({bar.blendValue(), bar.Top()});
        }
        return frames;
    }

    static void compareFrames(const std::vector<Frame> &got, const std::vector<Frame> &expected)
    {
        // A failing size check returns from this helper, so the loop only reads frames that both
        // vectors have.
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Ticks are numbered from 1 in the message, so the last show tick reads "tick 22".
            const QByteArray where = "tick " + QByteArray::number(int(i) + 1);
            QVERIFY2(got[i].blend == expected[i].blend && got[i].top == expected[i].top,
                     where + ": blend " + QByteArray::number(got[i].blend) + ", Top "
                         + QByteArray::number(got[i].top));
        }
    }

private slots:
    // Clears the global account window pointer before every test, so the hide check sees no
    // account window unless a test sets one.
    void init() { acctfrm = nullptr; }

    void tickArithmeticWrapsInEightBits_data()
    {
        QTest::addColumn<bool>("glow");
        QTest::addColumn<int>("blend");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expectedBlend");
        QTest::addColumn<int>("expectedTop");
        QTest::addColumn<bool>("finished");
        // Only the step's low 8 bits are added or taken away.
        QTest::newRow("show adds the low byte") << true << 10 << 256 + 3 << 13 << 4 * 260 - 94 << false;
        // 250 + 10 = 260 wraps to 4; Top is 4 × 11 − 94 = −50, taken from the counter alone.
        QTest::newRow("show wraps past 255") << true << 250 << 10 << 4 << -50 << false;
        // 200 + 21 = 221 is above 220, so the tick finishes with the full blend 255 and Top 0.
        QTest::newRow("show ends above 220") << true << 200 << 21 << 255 << 0 << true;
        QTest::newRow("220 is not above 220") << true << 200 << 20 << 220 << -10 << false;
        // 5 − 30 wraps to 231; Top is −4 × 31 = −124.
        QTest::newRow("hide wraps below 0") << false << 5 << 30 << 231 << -124 << false;
        // 30 − 11 = 19 is below 20: the tick finishes at blend 0 and the parked Top.
        QTest::newRow("hide ends below 20") << false << 30 << 11 << 0 << HiddenTop << true;
        QTest::newRow("20 is not below 20") << false << 30 << 10 << 20 << -44 << false;
    }

    void tickArithmeticWrapsInEightBits()
    {
        QFETCH(bool, glow);
        QFETCH(int, blend);
        QFETCH(int, step);
        // The tick functions advance the counter they are given; the last check confirms it grew
        // by exactly one.
        std::int32_t counter = step;
        const BarAnimation::Tick tick = glow ? BarAnimation::glowTick(std::uint8_t(blend), counter)
                                             : BarAnimation::fadeTick(std::uint8_t(blend), counter);
        QTEST(int(tick.blendValue), "expectedBlend");
        QTEST(tick.top, "expectedTop");
        QTEST(tick.finished, "finished");
        QCOMPARE(counter, step + 1);
    }

    void showsFromParkedInTwentyTwoTicks()
    {
        BarFixture f;
        f.parked();
        // A completed home page gives the browser a document, which the final show tick repaints.
        f.browser().complete(QStringLiteral("home"));
        ::StrokeCount = 12;
        f.bar->StartGlow();
        // StartGlow clears the stroke count and starts the 10-second hide check together with the
        // show.
        QCOMPARE(::StrokeCount, 0);
        QVERIFY(f.bar->Glow.isActive());
        QVERIFY(f.bar->HideTimer.isActive());
        QCOMPARE(f.bar->HideTimer.interval(), 10000);
        QVERIFY(!f.bar->Fade.isActive());

        std::vector<int> repaintsAfter;
        std::vector<Frame> frames;
        // The same loop as run(), but it also records the repaint count after each tick.
        while (f.bar->Glow.isActive() && frames.size() < 100) {
            f.bar->GlowTimer();
            frames.push_back({f.bar->blendValue(), f.bar->Top()});
            repaintsAfter.push_back(f.browser().repaints);
        }
        compareFrames(frames, showFrames);
        // The page is repainted once, when the bar has arrived.
        QCOMPARE(repaintsAfter[20], 0);
        QCOMPARE(repaintsAfter[21], 1);
        // One step per tick, from 0: 22 ticks leave the counter at 22.
        QCOMPARE(::GlowStep, 22);
        QVERIFY(f.bar->HideTimer.isActive());
    }

    void showWithoutADocumentPaintsNothing()
    {
        BarFixture f;
        f.parked();
        // Without a complete() call the browser has no document; the show still arrives at Top 0
        // and repaints nothing.
        f.bar->StartGlow();
        run(*f.bar, f.bar->Glow, &TForm1::GlowTimer);
        QCOMPARE(f.browser().repaints, 0);
        QCOMPARE(f.bar->Top(), 0);
    }

    void hideButtonSlidesUpFromWhereTheBarStands()
    {
        BarFixture f;
        f.shown();
        f.browser().complete(QStringLiteral("home"));
        ::StrokeCount = 7;
        f.bar->SpeedButton2Click();
        QVERIFY(f.bar->Fade.isActive());
        QVERIFY(!f.bar->HideTimer.isActive());
        // The Hide button neither counts as a hide check nor moves the bar at once.
        QCOMPARE(f.bar->Top(), 0);
        QCOMPARE(::StrokeCount, 7);
        // The hide starts from blend 255 with its counter at 0, giving exactly hideFrames.
        compareFrames(run(*f.bar, f.bar->Fade, &TForm1::FadeTimer), hideFrames);
        // The hide check keeps its 10-second interval and stays stopped after the hide ends.
        QCOMPARE(f.bar->HideTimer.interval(), 10000);
        QVERIFY(!f.bar->HideTimer.isActive());
        QCOMPARE(f.browser().repaints, 0);
    }

    void automaticHideVanishesAtOnceAndShortensTheCheck()
    {
        BarFixture f;
        f.shown();
        ::StrokeCount = 7;
        // The fixture's pointer rests far from the bar, so the check hides it.
        f.bar->HideTimerTimer();
        QCOMPARE(::StrokeCount, 0);
        // Top jumps straight to the parked place while the blend stays 255; the first fade tick
        // then sets Top −4 from the counter, which is why the frames still equal hideFrames.
        QCOMPARE(f.bar->Top(), HiddenTop);
        QCOMPARE(int(f.bar->blendValue()), 255);
        QVERIFY(f.bar->Fade.isActive());
        QVERIFY(!f.bar->HideTimer.isActive());
        // An automatic hide halves the check's interval from 10000 to 5000 ms.
        QCOMPARE(f.bar->HideTimer.interval(), 5000);
        compareFrames(run(*f.bar, f.bar->Fade, &TForm1::FadeTimer), hideFrames);

        // Every later show keeps the shorter check.
        f.bar->StartGlow();
        run(*f.bar, f.bar->Glow, &TForm1::GlowTimer);
        QVERIFY(f.bar->HideTimer.isActive());
        QCOMPARE(f.bar->HideTimer.interval(), 5000);
    }

    void hideCheckBounds_data()
    {
        QTest::addColumn<int>("barTop");
        QTest::addColumn<QPoint>("offset"); // from the bar's Left, 0
        QTest::addColumn<bool>("stays");
        // The default bar: 810 x 62 at Left 235.
        QTest::newRow("left edge") << 0 << QPoint(0, 10) << true;
        QTest::newRow("column left of the bar") << 0 << QPoint(-1, 10) << false;
        // Offset 810 is Left + Width, one column past the bar's last, and still counts as over it.
        QTest::newRow("column right of the bar") << 0 << QPoint(810, 10) << true;
        QTest::newRow("two right of the bar") << 0 << QPoint(811, 10) << false;
        QTest::newRow("row below the bar") << 0 << QPoint(400, 62) << true;
        // Rows up to 62, one past the bar's last row, keep the bar; 63 does not.
        QTest::newRow("two below the bar") << 0 << QPoint(400, 63) << false;
        // There is no upper limit on y: a pointer above the screen keeps the bar.
        QTest::newRow("above the screen") << 0 << QPoint(400, -3000) << true;
        // Height, not Top + Height: the test describes the bar as shown.
        QTest::newRow("while coming down, under its bottom") << -50 << QPoint(400, 62) << true;
        QTest::newRow("while coming down, far under it") << -50 << QPoint(400, 63) << false;
    }

    void hideCheckBounds()
    {
        QFETCH(int, barTop);
        QFETCH(QPoint, offset);
        QFETCH(bool, stays);
        BarFixture f;
        f.shown();
        f.bar->SetTop(barTop);
        // Confirms the default 810 x 62 bar at Left 235 before the pointer is placed relative to
        // it.
        QCOMPARE(f.bar->geometry(), QRect(235, barTop, 810, 62));
        f.fakes.screen.cursor = QPoint(235, 0) + offset;
        f.bar->HideTimerTimer();
        QCOMPARE(!f.bar->Fade.isActive(), stays);
        QCOMPARE(f.bar->HideTimer.isActive(), stays);
        // The interval tells which branch ran: 10000 when the bar stayed, 5000 after a hide.
        QCOMPARE(f.bar->HideTimer.interval(), stays ? 10000 : 5000);
        QCOMPARE(f.bar->Top(), stays ? barTop : HiddenTop);
    }

    void aPointerOverNoWindowOfTheDisplayIsAway()
    {
        // In a Wayland session the last place XWayland saw the pointer may lie on
        // the bar; once the pointer is over a native window, it counts as away.
        BarFixture f;
        f.shown();
        // No position: the fake screen reports the pointer over no window.
        f.fakes.screen.cursor = std::nullopt;
        f.bar->HideTimerTimer();
        QVERIFY(f.bar->Fade.isActive());
        QCOMPARE(f.bar->Top(), HiddenTop);
    }

    void anAccountWindowKeepsTheBarUntilHideIsClicked()
    {
        BarFixture f;
        f.shown();
        Tacctfrm account(*f.bar, f.fakes.desktop());
        acctfrm = &account;
        f.bar->HideTimerTimer();
        // The verdict is stored and only checked after acctfrm is cleared, so a failure cannot
        // leave the global pointing at the local window once it is destroyed.
        const bool keptByCheck = f.bar->HideTimer.isActive() && !f.bar->Fade.isActive()
                                 && f.bar->Top() == 0 && f.bar->HideTimer.interval() == 10000;
        f.bar->SpeedButton2Click();
        run(*f.bar, f.bar->Fade, &TForm1::FadeTimer);
        acctfrm = nullptr;
        QVERIFY(keptByCheck);
        QCOMPARE(f.bar->Top(), HiddenTop);
        // The Hide button ignores the account window and hides fully.
        QCOMPARE(int(f.bar->blendValue()), 0);
    }

    void applyWhileShownIsOneTick()
    {
        BarFixture f;
        f.shown();
        const int hideCheck = f.bar->HideTimer.timerId();
        f.bar->StartGlow();
        // The running hide check keeps its count: the timer was not restarted.
        QCOMPARE(f.bar->HideTimer.timerId(), hideCheck);
        // From blend 255 the first show tick adds 0; 255 is above 220, so the show finishes at
        // once.
        compareFrames(run(*f.bar, f.bar->Glow, &TForm1::GlowTimer), {{255, 0}});
    }

    void startingARunningAnimationLeavesItsTimerAlone()
    {
        BarFixture f;
        f.parked();
        f.bar->StartGlow();
        // One tick leaves Glow running mid-show.
        f.bar->GlowTimer();
        const int glow = f.bar->Glow.timerId();
        f.bar->StartGlow();
        QCOMPARE(f.bar->Glow.timerId(), glow);
        // Starting a hide while the show runs leaves Glow active; both timers run together.
        f.bar->StartFade();
        const int fade = f.bar->Fade.timerId();
        f.bar->StartFade();
        QCOMPARE(f.bar->Fade.timerId(), fade);
        QVERIFY(f.bar->Glow.isActive());
    }

    void hideDuringAShowEndsShownWithoutAHideCheck()
    {
        BarFixture f;
        f.parked();
        f.bar->StartGlow();
        f.bar->GlowTimer();
        f.bar->SpeedButton2Click();
        QVERIFY(f.bar->Glow.isActive() && f.bar->Fade.isActive());
        // The blend value is still 0: the first hide tick ends the hide.
        f.bar->FadeTimer();
        // 0 − 0 = 0 is below 20, so one tick ends the hide.
        QVERIFY(!f.bar->Fade.isActive());
        QCOMPARE(int(f.bar->blendValue()), 0);
        QCOMPARE(f.bar->Top(), HiddenTop);
        // The show goes on from its own step and ends shown.
        const std::vector<Frame> rest(showFrames.begin() + 1, showFrames.end());
        // The show's counter stands at 1 after its first tick, so it continues with showFrames
        // from the second frame.
        compareFrames(run(*f.bar, f.bar->Glow, &TForm1::GlowTimer), rest);
        // The Hide button stopped the hide check, and finishing the show does not restart it.
        QVERIFY(!f.bar->HideTimer.isActive());
    }

    void aTallBarKeepsItsLowerPartOnTheScreen()
    {
        BarFixture f;
        f.bar->SetHeight(150);
        f.shown();
        // y equal to the height stays inside, by the same rule as row 62 of the default bar.
        f.fakes.screen.cursor = QPoint(235 + 400, 150);
        f.bar->HideTimerTimer();
        QVERIFY(f.bar->HideTimer.isActive());
        f.fakes.screen.cursor = QPoint(235 + 400, 151);
        f.bar->HideTimerTimer();
        run(*f.bar, f.bar->Fade, &TForm1::FadeTimer);
        // Parked at the same Top as any bar: its lower 56 px stay, transparent.
        QCOMPARE(f.bar->geometry(), QRect(235, HiddenTop, 810, 150));
        QCOMPARE(int(f.bar->blendValue()), 0);
        f.bar->StartGlow();
        // The frames match those of the 62-px bar, since Top depends only on the step.
        compareFrames(run(*f.bar, f.bar->Glow, &TForm1::GlowTimer), showFrames);
        QCOMPARE(f.bar->geometry(), QRect(235, 0, 810, 150));
    }
};

QTEST_MAIN(TestBarAnimation)
#include "test_bar_animation.moc"
