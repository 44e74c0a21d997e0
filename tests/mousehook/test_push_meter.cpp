// The edge's geometry and the measure of a push, without a display.
#include "ArrivalGuard.h"
#include "EdgeMap.h"
#include "EdgeStripLayout.h"
#include "PushMeter.h"

#include <QStringList>
#include <QTest>

using namespace mousehook;

namespace {

// Builds a MotionBatch in one call so each test row fits on a line; with steps and edgeRow left
// out, the batch has no per-event steps and no edge row, and is measured from intendedDy and the
// two places alone.
MotionBatch batch(double dy, PointerPlace before, PointerPlace after, bool onEdge, bool button,
                  std::vector<double> steps = {}, std::optional<int> edgeRow = {})
{
    MotionBatch batch;
    batch.intendedDy = dy;
    batch.before = before;
    batch.after = after;
    batch.afterOnEdge = onEdge;
    batch.buttonHeld = button;
    batch.steps = std::move(steps);
    batch.edgeRow = edgeRow;
    return batch;
}

} // namespace

// QTest::addColumn and QFETCH need these container types registered as metatypes; without them the
// data columns below would not compile.
Q_DECLARE_METATYPE(std::vector<mousehook::MonitorRect>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<mousehook::WindowRect>)
Q_DECLARE_METATYPE(std::vector<mousehook::RowSpan>)

class TestPushMeter : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the monitors (x, y, width, height), a point, and whether EdgeMap counts that
    // point as on the top edge. The rows expect a point to be on the edge when it lies in a
    // monitor's top row and no monitor covers the pixel just above it. For example, in the stacked
    // case (500, 768) is under the upper monitor, but (1500, 768) is not.
    void edgeRows_data()
    {
        QTest::addColumn<std::vector<MonitorRect>>("monitors");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("edge");
        const std::vector<MonitorRect> one{{0, 0, 1280, 800}};
        // A wide lower monitor to the right, its top 200 px below the left one's.
        const std::vector<MonitorRect> staggered{{0, 0, 1280, 800}, {1280, 200, 1920, 1080}};
        // A small monitor above the left part of a wide one.
        const std::vector<MonitorRect> stacked{{0, 0, 1024, 768}, {0, 768, 1920, 1080}};
        // Two identical monitors don't cover each other's top row from above, so the row still
        // counts as an edge.
        const std::vector<MonitorRect> mirrored{{0, 0, 1280, 800}, {0, 0, 1280, 800}};
        QTest::newRow("top row") << one << 640 << 0 << true;
        QTest::newRow("top row, first column") << one << 0 << 0 << true;
        QTest::newRow("top row, last column") << one << 1279 << 0 << true;
        QTest::newRow("one row lower") << one << 640 << 1 << false;
        // The columns run from x to x + width - 1, so 1280 is one past the last column.
        QTest::newRow("past the right end") << one << 1280 << 0 << false;
        QTest::newRow("lower monitor's top row") << staggered << 1500 << 200 << true;
        QTest::newRow("lower monitor, above its top") << staggered << 1500 << 199 << false;
        // The left monitor spans rows 0 to 799, so row 200 is inside it and not its top.
        QTest::newRow("left monitor at the lower one's height") << staggered << 640 << 200 << false;
        QTest::newRow("under the upper monitor") << stacked << 500 << 768 << false;
        QTest::newRow("where the lower one sticks out") << stacked << 1500 << 768 << true;
        QTest::newRow("upper monitor's top") << stacked << 500 << 0 << true;
        QTest::newRow("mirrored monitors") << mirrored << 10 << 0 << true;
        QTest::newRow("no monitors") << std::vector<MonitorRect>{} << 0 << 0 << false;
        // The zero-width monitor spans rows -10 to 9 but has no columns, so it must not hide the
        // row above (5, 0).
        QTest::newRow("empty monitor ignored") << std::vector<MonitorRect>{{0, 0, 1280, 800}, {0, -10, 0, 10}} << 5
                                               << 0 << true;
    }
    void edgeRows()
    {
        QFETCH(std::vector<MonitorRect>, monitors);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, edge);
        EdgeMap map;
        map.setMonitors(monitors);
        QCOMPARE(map.isOnEdge(x, y), edge);
    }

    // One batch each: intended vertical motion, place before (-1: unknown) and
    // after, on the edge after, a button held; the messages it is worth.
    // Under XWayland: where the edge strips go, for the parked bar and the monitors.
    void edgeStrips_data()
    {
        // Rows give monitors, windows and the strips edgeStripSpans should return, as x, y and
        // width. The rows expect a strip only under a window that ends above the edge row (y +
        // height <= row). It is clipped to the columns where a monitor's top is an edge, split per
        // monitor, and overlapping windows merge into one strip.
        QTest::addColumn<std::vector<MonitorRect>>("monitors");
        QTest::addColumn<std::vector<WindowRect>>("windows");
        QTest::addColumn<std::vector<RowSpan>>("strips");
        const std::vector<MonitorRect> one{{0, 0, 1280, 800}};
        const std::vector<MonitorRect> staggered{{0, 0, 1280, 800}, {1280, 200, 1920, 1080}};
        const std::vector<MonitorRect> stacked{{0, 0, 1024, 768}, {0, 768, 1920, 1080}};
        // Its rows run from -94 to -33, all above the screen, so row 0 under its columns needs a
        // strip.
        const WindowRect parked{235, -94, 810, 62};
        QTest::newRow("parked bar: its own columns") << one << std::vector{parked} << std::vector<RowSpan>{{235, 0, 810}};
        QTest::newRow("shown bar covers the row itself") << one << std::vector<WindowRect>{{235, 0, 810, 62}}
                                                         << std::vector<RowSpan>{};
        // Rows -50 to 11 reach row 0, so the bar lies on the edge row itself and no strip is
        // needed.
        QTest::newRow("bar partly down") << one << std::vector<WindowRect>{{235, -50, 810, 62}} << std::vector<RowSpan>{};
        // -62 + 62 = 0, so its last row is -1, just above the edge, and it still needs a strip.
        QTest::newRow("bar its last row above the screen") << one << std::vector<WindowRect>{{235, -62, 810, 62}}
                                                           << std::vector<RowSpan>{{235, 0, 810}};
        // -94 + 100 = 6 reaches row 0, so no strip is needed.
        QTest::newRow("a tall parked bar stays on the row") << one << std::vector<WindowRect>{{235, -94, 810, 100}}
                                                            << std::vector<RowSpan>{};
        QTest::newRow("no windows") << one << std::vector<WindowRect>{} << std::vector<RowSpan>{};
        QTest::newRow("a window under the bar needs none") << one << std::vector<WindowRect>{parked, {300, 62, 400, 200}}
                                                           << std::vector<RowSpan>{{235, 0, 810}};
        QTest::newRow("wider than the screen: clipped") << std::vector<MonitorRect>{{0, 0, 1024, 768}}
                                                        << std::vector<WindowRect>{{-128, -94, 1280, 62}}
                                                        << std::vector<RowSpan>{{0, 0, 1024}};
        // Columns 235 to 1044 and 1000 to 1199 overlap and merge into one strip from 235 to 1199,
        // which is 965 wide.
        QTest::newRow("overlapping windows: one strip") << one << std::vector<WindowRect>{parked, {1000, -94, 200, 62}}
                                                        << std::vector<RowSpan>{{235, 0, 965}};
        // Columns 1000 to 1809 are split at x 1280: 280 px on the left monitor's row 0, and 530 px
        // on the right monitor's row 200.
        QTest::newRow("over two staggered monitors") << staggered << std::vector<WindowRect>{{1000, -94, 810, 62}}
                                                     << std::vector<RowSpan>{{1000, 0, 280}, {1280, 200, 530}};
        // The upper monitor's row 0 gives 500 to 1023 (524 px). The lower monitor's row 768 is an
        // edge only from x 1024, which gives 1024 to 1499 (476 px).
        QTest::newRow("only where the lower monitor sticks out")
            << stacked << std::vector<WindowRect>{{500, -94, 1000, 62}}
            << std::vector<RowSpan>{{500, 0, 524}, {1024, 768, 476}};
    }

    void edgeStrips()
    {
        QFETCH(std::vector<MonitorRect>, monitors);
        QFETCH(std::vector<WindowRect>, windows);
        QFETCH(std::vector<RowSpan>, strips);
        EdgeMap edges;
        edges.setMonitors(monitors);
        const std::vector<RowSpan> got = edgeStripSpans(edges, windows);
        // Comparing field by field also checks the order of the strips; the rows list them left to
        // right.
        QCOMPARE(got.size(), strips.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].x, strips[i].x);
            QCOMPARE(got[i].y, strips[i].y);
            QCOMPARE(got[i].width, strips[i].width);
        }
    }

    // With PushMeter(8), the rows expect one message for each full 8 px of upward push made once
    // the pointer is at the edge. So -16 gives 2 and -7.9 gives 0.
    void batches_data()
    {
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("beforeY");
        QTest::addColumn<int>("afterY");
        QTest::addColumn<bool>("onEdge");
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("messages");
        QTest::newRow("push of two messages' worth") << -16.0 << 0 << 0 << true << false << 2;
        QTest::newRow("push just short of one") << -7.9 << 0 << 0 << true << false << 0;
        // Going from y 40 to 0 uses all 40 px to reach the edge, so nothing is left to count as
        // push.
        QTest::newRow("arriving at the edge") << -40.0 << 40 << 0 << true << false << 0;
        // 56 px minus the 40 px of travel leaves 16 px of push, which is two messages.
        QTest::newRow("arriving and pushing on") << -56.0 << 40 << 0 << true << false << 2;
        // With no place before, the travel can't be told apart from push, so the row expects
        // nothing.
        QTest::newRow("first batch, place unknown") << -80.0 << -1 << 0 << true << false << 0;
        QTest::newRow("push off the edge") << -80.0 << 0 << 0 << false << false << 0;
        QTest::newRow("drag against the edge") << -80.0 << 0 << 0 << true << true << 0;
        // The data match the first row: the batch carries no steps, so only the net -16 is seen
        // and it measures as a plain push.
        QTest::newRow("down and back up in one batch") << -16.0 << 0 << 0 << true << false << 2;
        // From y 300, a motion of -8 could not reach row 0, so the row expects the move to count
        // as a warp that is worth nothing.
        QTest::newRow("warped onto the edge") << -8.0 << 300 << 0 << true << false << 0;
        // A positive dy is downward and makes no messages.
        QTest::newRow("downward motion") << 30.0 << 0 << 0 << true << false << 0;
    }
    void batches()
    {
        QFETCH(double, dy);
        QFETCH(int, beforeY);
        QFETCH(int, afterY);
        QFETCH(bool, onEdge);
        QFETCH(bool, button);
        QFETCH(int, messages);
        // Every row starts a fresh meter, so no remainder carries over from another row.
        PushMeter meter(8);
        MotionBatch batch;
        batch.intendedDy = dy;
        // beforeY -1 leaves batch.before unset, which is the case where the place is unknown.
        if (beforeY >= 0)
            batch.before = PointerPlace{10, beforeY};
        batch.after = {10, afterY};
        batch.afterOnEdge = onEdge;
        batch.buttonHeld = button;
        QCOMPARE(meter.measure(batch), messages);
    }

    // The same 400 px of push as 125 Hz and as 1000 Hz events: the same messages.
    void sameForEveryRate()
    {
        // Each count spreads the same -400 px evenly, and 400 / 8 = 50 messages every time. With
        // 400 events of -1 px, no single batch reaches 8 px, so fractions must carry over between
        // calls for the total to come out right.
        for (int events : {50, 400, 3}) {
            // A fresh meter for each rate, so one rate's leftover doesn't reach the next.
            PushMeter meter(8);
            int sent = 0;
            for (int i = 0; i < events; ++i)
                sent += meter.measure(batch(-400.0 / events, {5, 0}, {5, 0}, true, false));
            QCOMPARE(sent, 50);
        }
    }

    // Batches followed event by event from the place before: vertical steps,
    // place before and after, the edge row above (-1: none); the messages and
    // the part of one left over.
    void followingTheWay_data()
    {
        QTest::addColumn<std::vector<double>>("steps");
        QTest::addColumn<int>("beforeY");
        QTest::addColumn<int>("afterY");
        QTest::addColumn<int>("edgeRow");
        QTest::addColumn<int>("messages");
        QTest::addColumn<double>("pending");
        using Steps = std::vector<double>;
        // Two -8 steps at the edge make 2 messages with nothing left; the +30 then leaves the
        // edge.
        QTest::newRow("two pushes, then down") << Steps{-8, -8, 30} << 0 << 30 << 0 << 2 << 0.0;
        // From y 40, the -40 step reaches the edge and -12 pushes 12 px: one message. The 4 px
        // left are dropped when the pointer moves 20 down.
        QTest::newRow("up to the edge, a push, down again") << Steps{-40, -12, 20} << 40 << 20 << 0 << 1 << 0.0;
        // -12 gives one message with 4 px left. +30 leaves the edge and drops them. -30 comes
        // back, and -4 is new push, so 4.0 is left pending.
        QTest::newRow("pushed, left, back, pushed: the part before leaving is gone")
            << Steps{-12, 30, -30, -4} << 0 << 0 << 0 << 1 << 4.0;
        // From row 1, each -1 only reaches the edge and each +1 leaves it, so nothing is ever
        // pushed.
        QTest::newRow("one row lower, up and down") << Steps{-1, 1, -1, 1} << 1 << 1 << 0 << 0 << 0.0;
        QTest::newRow("only down") << Steps{10, 10} << 0 << 20 << 0 << 0 << 0.0;
        // Following the steps from 0 ends at 30, not at 100, so the way doesn't match and the row
        // expects the batch to be treated as a warp.
        QTest::newRow("off the edge, way ends elsewhere: warped") << Steps{-16, 30} << 0 << 100 << 0 << 0 << 0.0;
        // Following -8 from 300 ends at 292, not at the edge. The row expects the batch to be
        // measured from its sums instead, which gives nothing, as in the warp row of batches_data.
        QTest::newRow("on the edge, way ends elsewhere: by the sums") << Steps{-8} << 300 << 0 << 0 << 0 << 0.0;
        // The two upward steps push 8.75 px at row 0, which is one message. +12.6 then ends at row
        // 12, and leaving the edge drops the 0.75 px left.
        QTest::newRow("fractions the server kept") << Steps{-4.5, -4.25, 12.6} << 0 << 12 << 0 << 1 << 0.0;
        // With edgeRow -1 the batch has no edge row and is off the edge at y 30, so the -16 is
        // worth nothing.
        QTest::newRow("no edge above this column, off the edge") << Steps{-16, 30} << 0 << 30 << -1 << 0 << 0.0;
        // The edge here is row 200: -8 there is a full message, then +5 leaves to 205.
        QTest::newRow("edge of a lower monitor") << Steps{-8, 5} << 200 << 205 << 200 << 1 << 0.0;
    }
    void followingTheWay()
    {
        QFETCH(std::vector<double>, steps);
        QFETCH(int, beforeY);
        QFETCH(int, afterY);
        QFETCH(int, edgeRow);
        QFETCH(int, messages);
        QFETCH(double, pending);
        PushMeter meter(8);
        double dy = 0;
        for (double step : steps)
            dy += step;
        // Without an edge row, row 0 is taken as the edge when working out afterOnEdge.
        const bool onEdge = afterY == (edgeRow >= 0 ? edgeRow : 0);
        QCOMPARE(meter.measure(batch(dy, {10, beforeY}, {10, afterY}, onEdge, false, steps,
                                     edgeRow >= 0 ? std::optional<int>(edgeRow) : std::nullopt)),
                 messages);
        // pending() is the part of a message carried to the next batch, in pixels.
        QCOMPARE(meter.pending(), pending);
    }

    // Under XWayland: which batches of raw motion are measured from the place
    // before them. Events in the order they are read, with their server times:
    // cT a crossing (root or strip EnterNotify/LeaveNotify), mT a raw motion, |
    // the end of a batch. One + (measured) or - (not) per batch. The orders are
    // those read under mutter and sway with a core busy.
    void arrivals_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("measured");
        QTest::newRow("no crossings (plain X11)") << "m1 | m2 m3 | m4 |" << "+++";
        // The motion stamped 5, the same time as the crossing, is in the crossing's batch, so that
        // batch is not measured; the next one is.
        QTest::newRow("back, with the motion at the crossing's time") << "m1 | c5 m5 | m9 |" << "+-+";
        QTest::newRow("back, its motion a millisecond later") << "m1 | c5 m6 | m7 |" << "+-+";
        // The crossing out at 5 and back at 900, then motions long after in the same read, still
        // leave that batch unmeasured; only the next read counts.
        QTest::newRow("off and back in one read, the motion long after") << "m1 | c5 c900 m950 m951 | m952 |"
                                                                             << "+-+";
        // The motions stamped 5 are no later than the crossings, in either read, so both batches
        // are skipped. The first batch with a later motion (6) is measured.
        QTest::newRow("a burst of crossings before their motion, split over reads")
            << "c5 c5 c5 c5 m5 | m5 m5 | m6 |" << "--+";
        // The motion at 4 came before the crossing, so that batch is measured; the batch after the
        // crossing is not.
        QTest::newRow("a push, then off the window in the same read") << "m4 c5 | m9 |" << "+-";
        // m3 is read later but is older than c5, and the row expects its batch to be skipped as
        // well; only m8 is measured.
        QTest::newRow("motion older than a crossing in a later read") << "c5 m7 | m3 | m8 |" << "--+";
        // Times are 32-bit server milliseconds. 4294967290 is 6 below 2^32, so m3 is 9 ms after
        // the crossing across the wrap and is measured.
        QTest::newRow("server time wrapping") << "c4294967290 m4294967290 | m3 |" << "-+";
        // m4294967290 falls 9 ms before c3 across the wrap, so its batch is older than the
        // crossing and is skipped.
        QTest::newRow("motion at the wrap, before the crossing") << "c3 m4 | m4294967290 | m5 |" << "--+";
    }
    void arrivals()
    {
        QFETCH(QString, events);
        QFETCH(QString, measured);
        ArrivalGuard guard;
        QString got;
        // Tokens are read in order. Each | closes a batch and records takeBatchTrusted's answer,
        // so got holds one + or - per batch, in batch order.
        for (const QString &event : events.split(' ', Qt::SkipEmptyParts)) {
            if (event == "|")
                got += guard.takeBatchTrusted() ? '+' : '-';
            else if (event.startsWith('c'))
                guard.crossed(event.mid(1).toULong());
            else
                guard.moved(event.mid(1).toULong());
        }
        QCOMPARE(got, measured);
    }

    // A part of a message carries across batches on the edge, and is dropped
    // when the pointer leaves it or a button goes down.
    void remainder()
    {
        PushMeter meter(8);
        // Each push is 5 px on the edge. The first call gives 0 with 5 px pending; the second
        // reaches 10 px, which is one message with 2 px left.
        const MotionBatch push = batch(-5.0, {5, 0}, {5, 0}, true, false);
        QCOMPARE(meter.measure(push), 0);
        QCOMPARE(meter.measure(push), 1);
        QCOMPARE(meter.pending(), 2.0);
        // Moving down off the edge drops the 2 px left.
        meter.measure(batch(12.0, {5, 0}, {5, 12}, false, false));
        QCOMPARE(meter.pending(), 0.0);
        // The part gathered so far and a push just before leaving make a message.
        QCOMPARE(meter.measure(push), 0);
        // With 5 px pending, the step of -3 at edge row 0 makes 8 px, one message. The +10 step
        // then leaves the edge with nothing left.
        QCOMPARE(meter.measure(batch(7.0, {5, 0}, {5, 10}, false, false, {-3, 10}, 0)), 1);
        QCOMPARE(meter.pending(), 0.0);
        QCOMPARE(meter.measure(push), 0);
        // A held button drops the 5 px the push before it gathered.
        meter.measure(batch(0.0, {5, 0}, {5, 0}, true, true));
        QCOMPARE(meter.pending(), 0.0);
    }
};

QTEST_APPLESS_MAIN(TestPushMeter)
#include "test_push_meter.moc"
