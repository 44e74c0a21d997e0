// budgetweb's guards, without a client: the head check, the other-site check, the sign-in
// throttle on a clock of the test's own, the rules for a new password, and a stop that
// comes before the server listens.
#include "GuardedServer.h"
#include "PasswordRules.h"
#include "RequestHead.h"
#include "SignInThrottle.h"
#include "SiteCheck.h"

#include <QtTest>

#include <thread>

using namespace std::chrono_literals;

// Each slot is one QtTest case, and a slot ending in _data feeds table rows to the slot of the
// same name, which fetches the columns by name and type.
class TestBudgetwebGuards : public QObject {
    Q_OBJECT
private slots:
    void requestHead_data()
    {
        // The head goes in as bytes, and the verdict is kept as an int so that it fits a table
        // column.
        QTest::addColumn<QByteArray>("received");
        // status is the HTTP code of a refusal, and every row that is not refused expects 0.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("after");  // the head as handed on; empty: unchanged
        using V = RequestHead::Verdict;
        // A head is complete once the empty line after the header fields has arrived.
        QTest::newRow("get") << QByteArray("GET /Brenvo/ HTTP/1.1\r\nHost: x\r\n\r\n") << int(V::Ready) << 0 << QByteArray();
        // Without the closing empty line the head is only Incomplete, and no status is given yet.
        QTest::newRow("half a head") << QByteArray("GET /Brenvo/ HTTP/1.1\r\nHost: x\r\n") << int(V::Incomplete) << 0 << QByteArray();
        // Bare line feeds end lines and the head just as CRLF does.
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << int(V::Ready) << 0 << QByteArray();
        // Field names are matched regardless of case, and body bytes after the head are left as
        // they are.
        QTest::newRow("post with length and body") << QByteArray("POST / HTTP/1.1\r\ncontent-LENGTH: 3\r\n\r\na=b")
                                                   << int(V::Ready) << 0 << QByteArray();
        // A PATCH without a length is the one row where inspect rewrites the text:
        // "Content-Length: 0" goes in just before the closing empty line.
        QTest::newRow("patch without length") << QByteArray("PATCH / HTTP/1.1\r\nHost: x\r\n\r\n") << int(V::Ready) << 0
                                              << QByteArray("PATCH / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        // One byte over the 65536 passed to inspect gives 413, while exactly 65536 on the next row
        // is still Ready.
        QTest::newRow("too large") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n") << int(V::Refused) << 413 << QByteArray();
        QTest::newRow("largest") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 65536\r\n\r\n") << int(V::Ready) << 0 << QByteArray();
        // Twenty digits do not fit in a 64-bit integer, and this is refused as malformed (400),
        // not as too large.
        QTest::newRow("huge number") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                     << int(V::Refused) << 400 << QByteArray();
        QTest::newRow("negative") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << int(V::Refused) << 400 << QByteArray();
        // Two length fields are refused with 400 even when they agree.
        QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx")
                                     << int(V::Refused) << 400 << QByteArray();
        // Chunked bodies are refused with 411, so a body always comes with a length.
        QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << int(V::Refused) << 411 << QByteArray();
        // A request line of over 9000 bytes is refused with 414 even before its line end arrives.
        QTest::newRow("long line, unfinished") << QByteArray("GET /" + QByteArray(9000, 'a')) << int(V::Refused) << 414 << QByteArray();
        QTest::newRow("long line") << QByteArray("GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n") << int(V::Refused) << 414 << QByteArray();
        // 6000 lines of 6 bytes make about 36000 bytes with no end. That is below the 65536 passed
        // in, yet it is refused with 431, so the head has a cap of its own.
        QTest::newRow("long head, unfinished") << QByteArray("GET / HTTP/1.1\r\n" + QByteArray("X: y\r\n").repeated(6000))
                                               << int(V::Refused) << 431 << QByteArray();
    }
    void requestHead()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, after);
        // inspect takes a std::string it may rewrite, so the bytes after the call are what the
        // last comparison checks.
        std::string text = received.toStdString();
        // 64 * 1024 = 65536 is the largest accepted Content-Length, as the "too large" and
        // "largest" rows show.
        const auto v = RequestHead::inspect(text, 64 * 1024);
        QCOMPARE(int(v.kind), kind);
        QCOMPARE(v.status, status);
        // Unless a row gives a rewritten head, the text must come back byte for byte as it was
        // received.
        QCOMPARE(QByteArray::fromStdString(text), after.isEmpty() ? received : after);
    }

    void otherSite_data()
    {
        QTest::addColumn<QString>("fetchSite");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("referer");
        QTest::addColumn<bool>("other");
        // A request that sends none of the three headers is not treated as coming from another
        // site.
        QTest::newRow("nothing said") << "" << "" << "" << false;
        // "none" is what a browser sends for an address typed by the user.
        QTest::newRow("typed address") << "none" << "" << "" << false;
        QTest::newRow("own page") << "same-origin" << "http://127.0.0.1:8470" << "http://127.0.0.1:8470/Brenvo/" << false;
        // The scheme in Origin is compared regardless of case.
        QTest::newRow("own page, any case") << "" << "HTTP://127.0.0.1:8470" << "" << false;
        QTest::newRow("cross-site") << "cross-site" << "" << "" << true;
        // "same-site" still counts as foreign, because only a same-origin request is the server's
        // own.
        QTest::newRow("another port") << "same-site" << "" << "" << true;
        QTest::newRow("foreign origin") << "" << "http://evil.example" << "" << true;
        // The opaque origin "null" is foreign.
        QTest::newRow("opaque origin") << "" << "null" << "" << true;
        QTest::newRow("origin of another port") << "" << "http://127.0.0.1:8471" << "" << true;
        // The Referer's host and port must match as a whole: 84700 must not pass because it starts
        // with 8470.
        QTest::newRow("referer of another port") << "" << "" << "http://127.0.0.1:84700/x" << true;
        QTest::newRow("referer of another host") << "" << "" << "http://127.0.0.1:8470.evil/x" << true;
    }
    void otherSite()
    {
        QFETCH(QString, fetchSite);
        QFETCH(QString, origin);
        QFETCH(QString, referer);
        QFETCH(bool, other);
        // The last argument is the host and port the server counts as its own.
        QCOMPARE(fromOtherSite(fetchSite.toStdString(), origin.toStdString(), referer.toStdString(), "127.0.0.1:8470"), other);
    }

    void throttleGrowsAndForgets()
    {
        SignInThrottle t;
        // A fixed point on the throttle's own clock, which the test moves forward by hand instead
        // of sleeping.
        auto now = SignInThrottle::Clock::time_point{} + 100h;
        // Account names are compared regardless of case: failures for "Ann" count against "ann"
        // and "ANN".
        for (int i = 0; i < SignInThrottle::FreeAccountFailures; ++i) t.failed("Ann", "10.0.0.1", now);
        // Exactly FreeAccountFailures failures still cost nothing, and the wait shown is checked
        // from another address.
        QCOMPARE(t.wait("ann", "10.0.0.2", false, now), 0);
        // Each failure past the free ones doubles the wait, for the account from anywhere.
        int expected[] = {1, 2, 4, 8, 16, 30, 30};
        // The wait in seconds goes 1, 2, 4, 8, 16, then stops at 30.
        for (int e : expected) {
            t.failed("ann", "10.0.0.1", now);
            QCOMPARE(t.wait("ANN", "10.0.0.9", false, now), e);
            // Moving the clock by exactly the wait brings it to 0, so the wait ends at its last
            // second.
            now += std::chrono::seconds(e);
            QCOMPARE(t.wait("ann", "10.0.0.9", false, now), 0);
        }
        t.failed("ann", "10.0.0.1", now);
        QCOMPARE(t.wait("ann", "10.0.0.9", true, now), 0);  // the owner's browser is not held
        // Another account is not held by ann's failures.
        QCOMPARE(t.wait("bob", "10.0.0.9", false, now), 0);
        // More than Forget after the previous failure, the record is dropped, and this failure
        // counts as the first free one again.
        t.failed("ann", "10.0.0.1", now + SignInThrottle::Forget + 1s);
        QCOMPARE(t.wait("ann", "10.0.0.9", false, now + SignInThrottle::Forget + 1s), 0);  // forgotten: free again
        t.succeeded("ann");
    }

    void throttleHoldsAnAddress()
    {
        SignInThrottle t;
        const auto now = SignInThrottle::Clock::time_point{} + 100h;
        // FreeAddressFailures + 1 failures, each under a different name, so that only the address
        // builds up a wait.
        for (int i = 0; i <= SignInThrottle::FreeAddressFailures; ++i) t.failed("name" + std::to_string(i), "10.0.0.1", now);
        QCOMPARE(t.wait("someone", "10.0.0.1", true, now), 1);  // known browser or not
        QCOMPARE(t.wait("someone", "10.0.0.2", false, now), 0);
        // Twenty more failures from the address drive the wait up to AddressCap.
        for (int i = 0; i < 20; ++i) t.failed("x", "10.0.0.1", now);
        QCOMPARE(t.wait("someone", "10.0.0.1", false, now), int(SignInThrottle::AddressCap.count()));
        t.succeeded("x");  // a success clears the account only, never the address
        QCOMPARE(t.wait("x", "10.0.0.1", false, now), int(SignInThrottle::AddressCap.count()));
    }

    void newPasswords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("good") << "plum tree 42" << "";
        QTest::newRow("short") << "abc" << "Use at least 8 characters.";
        // 129 characters is one too many, and the messages fix the range at 8 to 128.
        QTest::newRow("long") << QString(129, 'x') << "Use at most 128 characters.";
        QTest::newRow("common") << "Password1" << "This password is too common.";
        QTest::newRow("common digits") << "1234567890" << "This password is too common.";
        // Eight blanks meet the length rule but are still refused.
        QTest::newRow("blanks") << "        " << "This password is too easy to guess.";
        // The user name is compared regardless of case: "Ann.Smith" is refused for "ann.smith".
        QTest::newRow("user name") << "Ann.Smith" << "The password must not be your user name.";
    }
    void newPasswords()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        // An empty message means the password is accepted.
        QCOMPARE(QString::fromStdString(checkNewPassword(password.toStdString(), "ann.smith")), message);
    }

    // A stop signal can arrive between binding and the accept loop's start (the server has
    // said where it listens; a client stops it at once). Listening must then end, not run on.
    void stopBeforeListening()
    {
        GuardedServer server;
        // A positive result is the port that was bound.
        QVERIFY(server.bind_to_any_port("127.0.0.1") > 0);
        // The stop comes before listen_after_bind, and that order is what this test is about.
        server.shutdown();
        server.listen_after_bind();  // returns, instead of serving on for ever
        QVERIFY(!server.is_running());
    }
    // And a running server wakes from accept() and ends.
    void stopWhileListening()
    {
        GuardedServer server;
        QVERIFY(server.bind_to_any_port("127.0.0.1") > 0);
        // listen_after_bind blocks while serving, so it runs on its own thread.
        std::thread listening([&server] { server.listen_after_bind(); });
        // QTRY_VERIFY polls until the accept loop is up, so the stop arrives while the server is
        // listening.
        QTRY_VERIFY(server.is_running());
        server.shutdown();
        // join returns only once listen_after_bind has returned.
        listening.join();
        QVERIFY(!server.is_running());
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestBudgetwebGuards)
#include "test_budgetweb_guards.moc"
