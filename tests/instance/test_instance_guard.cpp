// The single-instance guard on the bar: a refused start tells the user, brings
// the earlier copy forward, asks to quit, and still runs its start-up to the end;
// the default message box; a quit request that outlives early event handling.
#include "FakeDesktop.h"
#include "InstanceGuard.h"
#include "TForm1.h"
#include "WebAddresses.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestInstanceGuard : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Each fake appends its entries here, so the comparisons check the order of calls across
    // fakes.
    QStringList m_log;

private slots:
    void init()
    {
        // Configuration is read from and written to a temporary directory, and it is emptied of
        // state for each test.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("zorvel"));
        m_log.clear();
        // A global that the tests set, so it is reset before each one.
        PreviousInstance = false;
    }

    void refusedStartTellsActivatesQuitsAndStillStartsUp()
    {
        QDir().mkpath(m_config.filePath(QStringLiteral("zorvel")));
        const QString configPath = m_config.filePath(QStringLiteral("zorvel/config.ini"));
        // The bar must pick up both values and write the file back unchanged.
        const QByteArray config = "[Config]\nWidth=1000\nSensitivity=7\n";
        {
            QFile file(configPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        FakeDesktop fakes;
        fakes.log = &m_log;
        fakes.shell.log = &m_log;
        fakes.instanceGuard.log = &m_log;
        // Acts as if an earlier copy held the lock.
        PreviousInstance = true;
        {
            TForm1 bar(fakes.desktop(), MouseHookCalls{[this] { m_log << QStringLiteral("hook"); },
                                                       [this] { m_log << QStringLiteral("unhook"); }});
            // The guard acts before FormCreate, which then runs in full.
            const QStringList expected{QStringLiteral("box zorvel"), QStringLiteral("activate zorvel"),
                                       QStringLiteral("quit"), QStringLiteral("navigate ") + HomeUrl(),
                                       QStringLiteral("hook"), QStringLiteral("open updater /silentall")};
            // The guard's three steps come first, then start-up runs on: navigation, the hook, and
            // the updater.
            QCOMPARE(m_log, expected);
            QCOMPARE(bar.Width(), 1000);
            QCOMPARE(::Sensitivity, 7);
            QCOMPARE(::StrokeCount, 0);
            // Both timers run even though a quit has been requested.
            QVERIFY(bar.Update.isActive());
            QVERIFY(bar.HideTimer.isActive());
        }
        // Leaving the scope destroys the bar, and the last thing it does is remove the hook.
        QCOMPARE(m_log.last(), QStringLiteral("unhook"));
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Even after a refused start, the configuration file is left byte for byte as it was.
        QCOMPARE(file.readAll(), config);
    }

    void actsOnlyWhenEnabledAndAnEarlierCopyHeldTheLock_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // The guard acts only when it is enabled and an earlier copy held the lock.
        QTest::newRow("first start") << false << true << QStringLiteral("zorvel") << none;
        QTest::newRow("disabled") << true << false << QStringLiteral("zorvel") << none;
        QTest::newRow("refused") << true << true << QStringLiteral("zorvel")
                                 << QStringList{"box zorvel", "activate zorvel", "quit"};
        // ZORVEL shares zorvel's lock; its title differs in the first letter only.
        QTest::newRow("upper-case file name") << true << true << QStringLiteral("Zorvel")
                                              << QStringList{"box Zorvel", "activate Zorvel", "quit"};
    }

    void actsOnlyWhenEnabledAndAnEarlierCopyHeldTheLock()
    {
        QFETCH(bool, previous);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        RecordingGuardDesktop guardDesktop;
        guardDesktop.log = &m_log;
        // The title shown and activated is taken from the application name as it stands.
        QCoreApplication::setApplicationName(title);
        PreviousInstance = previous;
        InstanceGuard guard;
        guard.Enabled = enabled;
        guard.act(guardDesktop);
        QCOMPARE(m_log, expected);
    }

    void defaultMessageBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void defaultMessageBox()
    {
        QFETCH(int, key);
        const auto box = makeAlreadyStartedBox(QStringLiteral("zorvel"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        // The title appears in quotation marks, and plain-text format keeps it from being read as
        // markup.
        QCOMPARE(box->text(), QStringLiteral("\"zorvel\" was already started..."));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->parentWidget(), nullptr);
        QCOMPARE(box->buttons().size(), 1);
        QAbstractButton *ok = box->buttons().first();
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(box->defaultButton(), ok);
        // The same OK button is both the default and the escape button, so Enter and Esc both
        // close the box with OK.
        QCOMPARE(box->escapeButton(), ok);

        box->show();
        // Key clicks need a window that is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), Qt::Key(key));
        QCOMPARE(box->clickedButton(), ok);
        QVERIFY(!box->isVisible());
    }

    void quitRequestOutlivesEventsHandledBeforeTheLoop()
    {
        // The quit request is posted before any event loop exists.
        postQuitRequest();
        // Start-up code that handles pending events before the loop starts.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTimer lost; // ends the loop with another code if the request was lost
        lost.setSingleShot(true);
        connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        // 20 s is long enough that a quit request that arrives ends the loop first.
        lost.start(20000);
        // exec returns 0 only if the quit request ended the loop, and the timer's 3 otherwise.
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

// QTEST_MAIN makes a QApplication, which the message box test needs.
QTEST_MAIN(TestInstanceGuard)
#include "test_instance_guard.moc"
