// The bar's two browser rules and the page text they read, with a fake browser.
#include "FakeBar.h"
#include "ApplicationWindows.h"
#include "PageText.h"

#include <QtTest>

// Each test builds its own FakeBar over the shared m_fakes, which records every browser made and
// every error report. acctfrm and GrowStep are program-wide globals that the tests read directly.
class TestBarNavigationRules : public QObject {
    Q_OBJECT

    FakeDesktop m_fakes;

private slots:
    void init()
    {
        // Account windows are kept until the program ends, and acctfrm outlives each test, so both
        // are cleared here. Otherwise the next OpenAccountWindow would find an earlier test's
        // window and close it first.
        ApplicationWindows::destroyAll();
        acctfrm = nullptr;
        // Browsers and reports pile up across FakeBar instances, and the hand-over tests take
        // m_fakes.browsers.back() as the account window's browser.
        m_fakes.browsers.clear();
        m_fakes.reporter.messages.clear();
    }

    // With no snapshot there is no text. A snapshot with both flags set gives its text unchanged,
    // CR LF included. A false first or second flag throws ZorvelError.
    void readsTheTopElementsTextOrNothing()
    {
        QWidget parent;
        FakeBrowser browser(&parent);
        QCOMPARE(ReadPageText(browser), std::nullopt);
        browser.snapshot = PageSnapshot{true, true, QStringLiteral("Budget\r\nSign in")};
        QCOMPARE(ReadPageText(browser), std::optional<QString>(QStringLiteral("Budget\r\nSign in")));
        browser.snapshot = PageSnapshot{false, false, QString()};
        QVERIFY_THROWS_EXCEPTION(ZorvelError, ReadPageText(browser));
        browser.snapshot = PageSnapshot{true, false, QString()};
        QVERIFY_THROWS_EXCEPTION(ZorvelError, ReadPageText(browser));
    }

    // The match is case-insensitive and anywhere in the address, query and other servers included,
    // so names ending in Account.aspx are handed over. Account.asp, home, logout and budget types
    // stay.
    void accountAddressesLeaveTheBar_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handedOver");
        const QString home = HomeUrl();
        QTest::newRow("the sign-in page") << home + "Account.aspx" << true;
        QTest::newRow("lower case") << home + "account.aspx" << true;
        QTest::newRow("upper case") << home + "ACCOUNT.ASPX" << true;
        QTest::newRow("with a query") << home + "Account.aspx?ReturnUrl=%2FBrenvo%2F" << true;
        QTest::newRow("only in a query") << home + "Default.aspx?next=Account.aspx" << true;
        QTest::newRow("a name ending in it") << home + "NewAccount.aspx" << true;
        QTest::newRow("another server") << "http://elsewhere.example/x/PasswordAccount.aspx" << true;
        QTest::newRow("home") << home << false;
        QTest::newRow("logout") << pageUrl(Page::Logout) << false;
        QTest::newRow("budget types") << pageUrl(Page::ManageTypes) << false;
        QTest::newRow("account without the page") << home + "Account.asp" << false;
    }

    void accountAddressesLeaveTheBar()
    {
        QFETCH(QString, address);
        QFETCH(bool, handedOver);
        FakeBar bar(m_fakes);
        // A link, a frame and a form post all reach the bar as one before-navigate.
        QCOMPARE(bar.browser->pageNavigates(address), !handedOver);
        // The account window opens from a zero-delay timer after the handler returns, so acctfrm
        // stays null until events are processed.
        QCoreApplication::processEvents();
        QCOMPARE(acctfrm != nullptr, handedOver);
        if (handedOver) {
            // The account window gets the address as it came, and nothing else.
            QCOMPARE(m_fakes.browsers.back()->navigations, QStringList{address});
            QVERIFY(acctfrm->isVisible());
        }
        QCOMPARE(bar.browser->navigations, handedOver ? QStringList{} : QStringList{address});
    }

    // The addresses the program itself loads, home and logout, contain no account page and must
    // not be cancelled.
    void theProgramsOwnNavigationsProceed()
    {
        FakeBar bar(m_fakes);
        bar.browser->navigate(HomeUrl());
        bar.browser->navigate(pageUrl(Page::Logout));
        QCOMPARE(bar.browser->cancelled, QStringList{});
    }

    void firstAccountWindowLeavesTheBarLaterOnesSendItHome()
    {
        FakeBar bar(m_fakes);
        const QString budgets = HomeUrl() + QStringLiteral("Default.aspx?month=3");
        bar.browser->pageNavigates(budgets);
        bar.browser->pageNavigates(HomeUrl() + QStringLiteral("Account.aspx"));
        QCoreApplication::processEvents();
        // A replaced window is hidden, not deleted, so first stays valid for the visibility check
        // after the second window opens.
        Tacctfrm *first = acctfrm;
        QVERIFY(first && first->isVisible());
        QCOMPARE(bar.browser->navigations, QStringList{budgets});

        // OpenAccountWindow closes the open window first, and Close calls navigateHome on the bar,
        // which adds HomeUrl. The first window had nothing to close, so the bar kept its budgets
        // page.
        bar.browser->pageNavigates(HomeUrl() + QStringLiteral("NewAccount.aspx"));
        QCoreApplication::processEvents();
        QVERIFY(acctfrm != first);
        QVERIFY(!first->isVisible());
        QVERIFY(acctfrm->isVisible());
        QCOMPARE(bar.browser->navigations, (QStringList{budgets, HomeUrl()}));
        // Each FormCreate resets GrowStep to 0, and one growth tick would raise it to 1, so 0
        // shows that no tick has run.
        QCOMPARE(GrowStep, 0);
    }

    // The error pattern matches case-insensitively anywhere in the text, with or without the full
    // stop. Another application's error and empty text leave the bar alone.
    void errorPageSendsTheBarHome_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("home");
        QTest::newRow("the heading")
            << "Server Error in '/Brenvo' Application.\r\n\r\nRuntime Error" << true;
        QTest::newRow("lower case, no full stop") << "server error in '/brenvo' application" << true;
        QTest::newRow("inside the text") << "Budget\r\nSERVER ERROR IN '/BRENVO' APPLICATION" << true;
        QTest::newRow("another application") << "Server Error in '/Other' Application." << false;
        QTest::newRow("a normal page") << "Budget\r\nSign in or create an account" << false;
        QTest::newRow("the browser's own error page") << "" << false;
    }

    void errorPageSendsTheBarHome()
    {
        QFETCH(QString, text);
        QFETCH(bool, home);
        FakeBar bar(m_fakes);
        bar.browser->complete(text);
        QCOMPARE(bar.browser->navigations, home ? QStringList{HomeUrl()} : QStringList{});
    }

    // The results are not de-duplicated: three completions that read an error page give three home
    // navigations.
    void eachFrameTestsTheTopLevelPage()
    {
        FakeBar bar(m_fakes);
        // Three documents complete (two frames and the page); each reads the page.
        for (int i = 0; i < 3; ++i)
            bar.browser->complete(QStringLiteral("Server Error in '/Brenvo' Application."));
        QCOMPARE(bar.browser->navigations.size(), 3);
    }

    // No document gives no text and no action. A false first or second flag makes ReadPageText
    // throw, and runGuarded turns each throw into one report, naming HTML and then body.
    void noDocumentOrNoHtmlChangesNothing()
    {
        RecordingReporter &reporter = m_fakes.reporter;
        FakeBar bar(m_fakes);
        bar.browser->onDocumentComplete();
        QCOMPARE(bar.browser->navigations, QStringList{});
        // The real browser guards its callbacks the same way.
        runGuarded(reporter, [&] { bar.browser->complete(QStringLiteral("Server Error in '/Brenvo' Application."), false); });
        runGuarded(reporter, [&] { bar.browser->complete(QStringLiteral("Server Error in '/Brenvo' Application."), true, false); });
        QCOMPARE(bar.browser->navigations, QStringList{});
        QCOMPARE(reporter.messages.size(), 2);
        QVERIFY(reporter.messages[0].contains(QStringLiteral("HTML")));
        QVERIFY(reporter.messages[1].contains(QStringLiteral("body")));
    }
};

QTEST_MAIN(TestBarNavigationRules)
#include "test_bar_navigation_rules.moc"
