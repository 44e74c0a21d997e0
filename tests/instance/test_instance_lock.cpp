// The per-user instance lock: first and refused starts, holders that end in
// any order, a holder killed outright, programs it starts, where the lock lives.
#include "InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestInstanceLock : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::unique_ptr<InstanceLock> take(const QString &name = QStringLiteral("ZORVEL"))
    {
        return std::make_unique<InstanceLock>(name, m_dir.path());
    }

private slots:
    // A copy refused the lock still reports held() as true and only alreadyExisted() as true. The
    // lock lasts while any copy holds it: after the first ends, the refused copy keeps it alive
    // for the third, and it is gone only once both of those have ended.
    void heldByEveryCopyUntilTheLastEnds()
    {
        auto first = take();
        QVERIFY(first->held());
        QVERIFY(!first->alreadyExisted());

        auto refused = take();
        QVERIFY(refused->held());
        QVERIFY(refused->alreadyExisted());

        // The first copy ends while the refused one still runs: the lock lives on.
        first.reset();
        auto third = take();
        QVERIFY(third->alreadyExisted());

        refused.reset();
        third.reset();
        // The temporary from take() is destroyed at the end of this statement, so the test leaves
        // no holder for the next test in the shared folder.
        QVERIFY(!take()->alreadyExisted());
    }

    // The names are compared whole: neither "ZORBAR" nor "ZORVEL.BIN" sees the held "ZORVEL",
    // while a second "ZORVEL" does.
    void otherNamesAreOtherLocks()
    {
        auto zorvel = take(QStringLiteral("ZORVEL"));
        QVERIFY(!take(QStringLiteral("ZORBAR"))->alreadyExisted());
        QVERIFY(!take(QStringLiteral("ZORVEL.BIN"))->alreadyExisted());
        QVERIFY(take(QStringLiteral("ZORVEL"))->alreadyExisted());
    }

    // The holder is ended with SIGKILL, so no destructor runs in it. The lock must still disappear
    // with the process.
    void killedHolderLeavesNothingBehind()
    {
        // The pipe makes the parent wait until the child really holds the lock. Without it, the
        // probe could run before the lock exists.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            InstanceLock lock(QStringLiteral("ZORVEL"), m_dir.path());
            const char held = lock.held() ? '1' : '0';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            // The child blocks here until the parent kills it.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(held, '1');
        // The result is stored rather than checked at once. A failed QVERIFY returns from the
        // function, and checking now would leave the child alive and unreaped.
        const bool seenWhileRunning = take()->alreadyExisted();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(seenWhileRunning);
        QVERIFY(!take()->alreadyExisted());
    }

    void ofCopiesStartedTogetherExactlyOneIsFirst()
    {
        // Each child waits at the start line, takes the lock, reports, and holds
        // it until the parent closes the finish line.
        constexpr int copies = 10;
        int start[2], report[2], finish[2];
        QCOMPARE(::pipe(start), 0);
        QCOMPARE(::pipe(report), 0);
        QCOMPARE(::pipe(finish), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < copies; ++i) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(start[1]);
                ::close(report[0]);
                ::close(finish[1]);
                char byte;
                // read returns 0 only when every write end of start is closed. Each child has
                // closed its own copy, so all children leave this loop together when the parent
                // closes its end.
                while (::read(start[0], &byte, 1) > 0) {
                }
                InstanceLock lock(QStringLiteral("ZORVEL"), m_dir.path());
                // With 10 copies the test expects 'f' once and 'r' nine times. 'x' means the lock
                // was not held at all.
                const char result = !lock.held() ? 'x' : lock.alreadyExisted() ? 'r' : 'f';
                if (::write(report[1], &result, 1) != 1)
                    ::_exit(1);
                // Each child holds its lock until the parent closes finish. If a child released
                // the lock early, a later child could also report 'f'.
                while (::read(finish[0], &byte, 1) > 0) {
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ::close(report[1]);
        ::close(finish[0]);
        ::close(start[1]); // all go
        QByteArray results;
        char byte;
        // The loop stops after copies bytes or at end of file, which comes if every child ends
        // before reporting.
        while (results.size() < copies && ::read(report[0], &byte, 1) == 1)
            results += byte;
        ::close(report[0]);
        ::close(finish[1]);
        // This runs after finish is closed, so each child can leave its wait and exit.
        for (pid_t child : children)
            ::waitpid(child, nullptr, 0);
        QCOMPARE(results.size(), copies);
        QCOMPARE(results.count('f'), 1);
        QCOMPARE(results.count('r'), copies - 1);
    }

    // The shell waits on its standard input, so it is still running when the lock is probed after
    // its starter has let go. Closing the write channel then lets it end.
    void programsStartedByAHolderDoNotHoldIt()
    {
        // The updater outlives a copy that started it; it must not keep the lock.
        auto lock = take();
        QProcess updater;
        updater.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
        QVERIFY(updater.waitForStarted());
        lock.reset();
        const bool existed = take()->alreadyExisted();
        updater.closeWriteChannel();
        QVERIFY(updater.waitForFinished());
        // The check comes after the updater has finished, so a failure does not leave it running.
        QVERIFY(!existed);
    }

    // Neither a folder that does not exist nor an empty name can hold the lock. In both cases
    // alreadyExisted() is false, so the program goes on as a first start.
    void anUnusableFolderCountsAsAFirstStart()
    {
        InstanceLock nowhere(QStringLiteral("ZORVEL"), m_dir.filePath(QStringLiteral("missing")));
        QVERIFY(!nowhere.held());
        QVERIFY(!nowhere.alreadyExisted());
        InstanceLock unnamed(QString(), m_dir.path());
        QVERIFY(!unnamed.held());
    }

    void livesInTheRuntimeFolderOrAPrivateOneUnderTmp_data()
    {
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("runtime folder") << m_dir.path().toLocal8Bit() << true;
        // A null QByteArray marks the row where the variable is unset, not set to an empty value.
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("gone")).toLocal8Bit() << false;
        QTest::newRow("relative") << QByteArray("run") << false;
    }

    void livesInTheRuntimeFolderOrAPrivateOneUnderTmp()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(bool, usesRuntime);
        // The variable is put back right after the call so that later rows and tests see the
        // original environment. wasSet tells an unset variable apart from one that was set to an
        // empty value.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        const QString directory = InstanceLock::defaultDirectory();
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");

        if (usesRuntime) {
            QCOMPARE(directory, QString::fromLocal8Bit(runtime));
            return;
        }
        // The fallback is named after the uid, for example /tmp/zorvel-runtime-1000 for uid 1000.
        // lstat keeps a symbolic link from passing as a directory. The folder must be owned by the
        // user, with no group or other permission bits.
        QCOMPARE(directory, QStringLiteral("/tmp/zorvel-runtime-%1").arg(::getuid()));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(directory).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::getuid());
        QCOMPARE(info.st_mode & 077, 0u);
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
