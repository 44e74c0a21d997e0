// Times the account window against the budget web application: from a click on
// the bar's sign-in link to the window at its full height, and from the account
// page's completed document to the target height, which the growth should reach
// in its tick count x 5 ms. Run by run.py under an Xvfb of its own.
#include "AccountBar.h"
#include "ApplicationWindows.h"
#include "BarNavigationRules.h"
#include "ErrorReporter.h"
#include "Tacctfrm.h"
#include "WebAddresses.h"
#include "WebEngineBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Ticks from GrowStep 0 to TargetHeight: the first tick whose height h has 3h > target.
int ticksFor(int target)
{
    // The step goes 0, 1, 2, 4, 8 and the test reads it after its growth; for a target of 10 the
    // ticks see heights 0, 2 and 4, and the third, with 4 + 2 × 4 = 12 > 10, returns 3.
    int step = 0, ticks = 0;
    for (;;) {
        const int height = 2 * step;
        ++ticks;
        step += std::max(step, 1);
        if (height + 2 * step > target)
            return ticks;
    }
}

// Takes the vector by value, so sorting leaves the caller's samples in order; an even count gives
// the upper of the two middle values, and an empty one gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Gives the account window's rules only what they read from a bar: its left edge, width, height
// and a way home, with the browser filling it edge to edge.
class BenchBar : public QWidget, public AccountBar {
public:
    explicit BenchBar(ErrorReporter &reporter)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(235, 0, 810, 62);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        browser = new WebEngineBrowser(reporter, this);
        layout->addWidget(browser->widget());
    }
    int Left() const override { return x(); }
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void navigateHome() override { browser->navigate(HomeUrl()); }
    WebEngineBrowser *browser;
};

}

int main(int argc, char *argv[])
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // At least one round and ten by default; a non-numeric argument reads as 0 and is raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    MessageBoxErrorReporter reporter;
    BenchBar bar(reporter);
    // With the bar's own navigation rules, the sign-in click opens an account window under this
    // bar; the desktop passes no shell or screen.
    installBarNavigationRules(*bar.browser, bar,
                              Desktop{nullptr, nullptr,
                                      [&reporter](QWidget *parent) -> std::unique_ptr<Browser> {
                                          return std::make_unique<WebEngineBrowser>(reporter, parent);
                                      },
                                      &reporter});
    bar.show();

    std::vector<double> toFull, toDocument, growth, expected;
    int target = 0, round = 0;
    QElapsedTimer clock;
    qint64 clicked = 0, completed = 0;
    Tacctfrm *watched = nullptr;
    bool waitingForHome = true;

    // Clearing watched and completed lets the poll take the next account window as a new one, and
    // a non-zero clicked marks a round as running.
    const auto clickSignIn = [&] {
        watched = nullptr;
        completed = 0;
        clicked = clock.nsecsElapsed();
        static_cast<QWebEngineView *>(bar.browser->widget())->page()->runJavaScript(
            QStringLiteral("document.querySelector('a[href*=\"Account.aspx\"]').click()"));
    };
    bar.browser->onDocumentComplete = [&] {
        errorPageSendsTheBarHome(*bar.browser);
        // Only the first completed document after a return home schedules a click, 200 ms later.
        if (waitingForHome) {
            waitingForHome = false;
            QTimer::singleShot(200, &app, clickSignIn);
        }
    };

    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Nothing to measure without a window, with the window just measured, or with no click
        // pending.
        if (!acctfrm || acctfrm == watched || clicked == 0)
            return;
        Tacctfrm *w = acctfrm;
        // The property keeps a window from being wrapped twice; the wrapper records only the first
        // completion and then runs the handler the rules installed.
        if (!w->property("benchHooked").toBool()) {
            w->setProperty("benchHooked", true);
            auto original = w->WebBrowser1().onDocumentComplete;
            w->WebBrowser1().onDocumentComplete = [&, original] {
                if (!completed)
                    completed = clock.nsecsElapsed();
                original();
            };
        }
        // A round ends when the growth timer has stopped and the window stands at the target
        // height.
        if (!completed || w->Glow.isActive() || w->Height() != TargetHeight)
            return;
        const qint64 full = clock.nsecsElapsed();
        target = TargetHeight;
        // Nanoseconds become milliseconds: 1e6 ns = 1 ms.
        toFull.push_back((full - clicked) / 1e6);
        toDocument.push_back((completed - clicked) / 1e6);
        growth.push_back((full - completed) / 1e6);
        expected.push_back(ticksFor(target) * 5.0);
        watched = w;
        // A zero clicked holds the poll until the next click.
        clicked = 0;
        if (++round >= rounds) {
            app.quit();
            return;
        }
        // Exit: the window hides and the bar goes home, then the next click.
        waitingForHome = true;
        w->SpeedButton1Click();
    });
    clock.start();
    poll.start();
    bar.browser->navigate(HomeUrl());
    // Ends a run that stalls after 120 s with exit code 1.
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "bench_account_window: timed out after %d rounds\n", round);
        app.exit(1);
    });
    const int result = app.exec();
    // A run that measured nothing fails even when the loop itself returned 0.
    if (toFull.empty())
        return result ? result : 1;

    const double load = median(toDocument), grown = median(growth), ticksMs = median(expected);
    std::printf("account window, %zu rounds (median ms)\n", toFull.size());
    std::printf("  TargetHeight %d px: %d ticks x 5 ms = %.0f ms\n", target, ticksFor(target), ticksMs);
    std::printf("  click to page loaded (document complete)     %8.1f\n", load);
    // 1.00 means the growth took exactly its tick count × 5 ms.
    std::printf("  document complete to target height          %8.1f  (%.2f x the ticks' %.0f ms)\n", grown,
                grown / ticksMs, ticksMs);
    std::printf("  click to full height                         %8.1f  (%.2f x ticks + page load, %.1f)\n",
                median(toFull), median(toFull) / (ticksMs + load), ticksMs + load);
    ApplicationWindows::destroyAll();
    return result;
}
