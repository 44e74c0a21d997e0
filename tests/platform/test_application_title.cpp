// The program's title and its instance lock's name, from the executable's path.
#include "ApplicationTitle.h"

#include <QTest>

class TestApplicationTitle : public QObject {
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void instanceName_data();
    void instanceName();
};

void TestApplicationTitle::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Only the file name after the last slash counts. The rows expect its first letter kept as it
    // is and the rest in lower case.
    QTest::newRow("installed") << "/usr/libexec/zorvel/zorvel" << "zorvel";
    QTest::newRow("upper case") << "/opt/ZORVEL" << "Zorvel";
    QTest::newRow("first letter kept as it is") << "/opt/zORVEL" << "zorvel";
    // The name is cut at its first dot, so of several dots only the part before the first remains.
    QTest::newRow("cut before the first dot") << "/opt/Zorvel.Bar.bin" << "Zorvel";
    QTest::newRow("dots in folders don't count") << "/opt/v1.2/zorvel" << "zorvel";
    QTest::newRow("bare name") << "Zorvel" << "Zorvel";
    // A leading dot leaves nothing before it, so the title is empty.
    QTest::newRow("dot first") << "/opt/.zorvel" << "";
    QTest::newRow("empty") << "" << "";
    // Lowering here also covers letters outside ASCII, unlike instanceNameFor below.
    QTest::newRow("not only ASCII") << QString::fromUtf8("/opt/ÄRVEL") << QString::fromUtf8("Ärvel");
}

void TestApplicationTitle::title()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(applicationTitleFor(path), expected);
}

void TestApplicationTitle::instanceName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The rows expect the whole file name, dots included, in upper case, with folders left out.
    QTest::newRow("installed") << "/usr/libexec/zorvel/zorvel" << "ZORVEL";
    QTest::newRow("the whole file name") << "/opt/zorvel.bin" << "ZORVEL.BIN";
    QTest::newRow("folders don't count") << "/home/a/zorvel" << "ZORVEL";
    // Only ASCII letters change, so the name never depends on the locale.
    QTest::newRow("only ASCII letters") << QString::fromUtf8("/opt/zörvel") << QString::fromUtf8("ZöRVEL");
    QTest::newRow("empty") << "" << "";
}

void TestApplicationTitle::instanceName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(instanceNameFor(path), expected);
}

QTEST_MAIN(TestApplicationTitle)
#include "test_application_title.moc"
