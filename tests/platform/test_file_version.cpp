// The version stamp as the bar's label and the updater read it from a program file.
#include "FileVersion.h"

#include <QTemporaryDir>
#include <QTest>

using Version = std::optional<FileVersion>;
// QTest columns of type std::optional<FileVersion> need this metatype registration.
Q_DECLARE_METATYPE(Version)

class TestFileVersion : public QObject {
    Q_OBJECT

private slots:
    void readsTheStamp_data();
    void readsTheStamp();
    void missingFileHasNoVersion();
    void formatsForTheLabel();

private:
    QString writeFile(const QByteArray &content);
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Each call writes a new numbered file in the temporary folder, so rows never share a file. A
// failed or short write stops the whole run through qFatal.
QString TestFileVersion::writeFile(const QByteArray &content)
{
    QFile file(m_dir.filePath(QStringLiteral("zorvel%1").arg(++m_files)));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

void TestFileVersion::readsTheStamp_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Version>("expected");
    const Version none;
    // The explicit length of 8 is needed because the literal holds zero bytes, which would
    // otherwise end it early.
    const QByteArray binary("\x7f" "ELF\0\x01\xff\0", 8);

    QTest::newRow("stamp alone") << QByteArray("ZORVEL-FILE-VERSION=0.9.2.0;") << Version({0, 9, 2, 0});
    QTest::newRow("among binary bytes") << binary + "ZORVEL-FILE-VERSION=1.2.3.4;" + binary << Version({1, 2, 3, 4});
    QTest::newRow("largest numbers") << QByteArray("ZORVEL-FILE-VERSION=65535.65535.65535.65535;")
                                     << Version({65535, 65535, 65535, 65535});
    // A marker followed by something other than four numbers is skipped, and the search goes on to
    // the next marker.
    QTest::newRow("a broken marker first, then the stamp")
        << QByteArray("ZORVEL-FILE-VERSION=%d;ZORVEL-FILE-VERSION=0.9.2.1;") << Version({0, 9, 2, 1});
    QTest::newRow("the first good stamp wins")
        << QByteArray("ZORVEL-FILE-VERSION=1.0.0.0;ZORVEL-FILE-VERSION=2.0.0.0;") << Version({1, 0, 0, 0});
    // The next rows expect a stamp to be exactly four dot-separated numbers, each at most 65535,
    // directly followed by ';', after an upper-case marker. Anything else gives no version.
    QTest::newRow("three numbers") << QByteArray("ZORVEL-FILE-VERSION=1.2.3;") << none;
    QTest::newRow("five numbers") << QByteArray("ZORVEL-FILE-VERSION=1.2.3.4.5;") << none;
    QTest::newRow("number too large") << QByteArray("ZORVEL-FILE-VERSION=1.2.3.65536;") << none;
    QTest::newRow("no end mark") << QByteArray("ZORVEL-FILE-VERSION=1.2.3.4") << none;
    QTest::newRow("text before the end mark") << QByteArray("ZORVEL-FILE-VERSION=1.2.3.4 and more text;") << none;
    QTest::newRow("space inside") << QByteArray("ZORVEL-FILE-VERSION=1.2. 3.4;") << none;
    QTest::newRow("marker in other case") << QByteArray("zorvel-file-version=1.2.3.4;") << none;
    QTest::newRow("marker at the very end") << QByteArray("ZORVEL-FILE-VERSION=") << none;
    QTest::newRow("no marker") << binary << none;
    QTest::newRow("empty file") << QByteArray() << none;
}

void TestFileVersion::readsTheStamp()
{
    QFETCH(QByteArray, content);
    QFETCH(Version, expected);
    QCOMPARE(readFileVersion(writeFile(content)), expected);
}

void TestFileVersion::missingFileHasNoVersion()
{
    QCOMPARE(readFileVersion(m_dir.filePath(QStringLiteral("absent"))), Version());
    QCOMPARE(readFileVersion(QString()), Version());
    // A folder path also gives no version.
    QCOMPARE(readFileVersion(m_dir.path()), Version());
}

void TestFileVersion::formatsForTheLabel()
{
    const QString stamped = writeFile("ZORVEL-FILE-VERSION=0.10.2.7;");
    // The rows expect ReadVersionString to fill the %d fields of the pattern with the stamp's
    // numbers in order, and to give an empty string when there is no stamp.
    QCOMPARE(ReadVersionString(stamped, "%d.%d.%d"), QStringLiteral("0.10.2"));
    QCOMPARE(ReadVersionString(stamped, "%d.%d.%d.%d"), QStringLiteral("0.10.2.7"));
    QCOMPARE(ReadVersionString(writeFile("no stamp"), "%d.%d.%d"), QString());
}

QTEST_MAIN(TestFileVersion)
#include "test_file_version.moc"
