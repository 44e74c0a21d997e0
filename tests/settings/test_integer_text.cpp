// The integer text rules, straight on the text (config.ini's blank trimming is
// the store's and is tested there).
#include "ErrorReporter.h"
#include "IntegerText.h"

#include <QTest>

#include <limits>

using Result = std::optional<std::int32_t>;
// Registers Result with Qt's meta-type system so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Result)

class TestIntegerText : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void strToIntReturnsTheValue();
    void strToIntNamesTheTextUnchanged_data();
    void strToIntNamesTheTextUnchanged();
};

void TestIntegerText::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Result>("expected");
    // An empty Result marks a row whose text must be refused.
    const Result fails;
    const auto min = std::numeric_limits<std::int32_t>::min();
    const auto max = std::numeric_limits<std::int32_t>::max();

    QTest::newRow("decimal") << "80" << Result(80);
    QTest::newRow("leading spaces skipped") << "   80" << Result(80);
    QTest::newRow("plus sign") << "+7" << Result(7);
    QTest::newRow("minus sign") << "-7" << Result(-7);
    // Zeros before the digits do not count toward the length, so 22 characters still give the
    // largest value.
    QTest::newRow("leading zeros") << "0000000000002147483647" << Result(max);
    QTest::newRow("zero") << "0" << Result(0);
    QTest::newRow("minus zero") << "-0" << Result(0);
    QTest::newRow("largest") << "2147483647" << Result(max);
    QTest::newRow("smallest") << "-2147483648" << Result(min);
    QTest::newRow("one above largest") << "2147483648" << fails;
    QTest::newRow("one below smallest") << "-2147483649" << fails;
    // Twenty nines must be refused, not wrapped round to some 32-bit value.
    QTest::newRow("far too long, no wrap") << "99999999999999999999" << fails;
    QTest::newRow("spaces then sign") << "  -5" << Result(-5);

    // $, x, X, 0x and 0X each start a hex number; 400 hex is 4 × 256 = 1024.
    QTest::newRow("$ hex") << "$400" << Result(1024);
    QTest::newRow("x hex") << "x400" << Result(1024);
    QTest::newRow("X hex") << "X400" << Result(1024);
    QTest::newRow("0x hex") << "0x400" << Result(1024);
    QTest::newRow("0X hex") << "0X400" << Result(1024);
    QTest::newRow("hex digits in either case") << "$aBcD" << Result(0xABCD);
    QTest::newRow("spaces then hex") << "  $10" << Result(16);
    // Hex digits are read as a 32-bit pattern taken as signed, so all bits set gives -1 and the
    // top bit alone gives the smallest value.
    QTest::newRow("32-bit pattern is signed") << "0XFFFFFFFF" << Result(-1);
    QTest::newRow("top bit alone") << "$80000000" << Result(min);
    QTest::newRow("largest hex") << "$7FFFFFFF" << Result(max);
    // Leading zeros after the prefix are skipped before the bits are counted, while $100000000
    // needs 33 bits and is refused.
    QTest::newRow("leading zeros don't count") << "$00000000FFFFFFFF" << Result(-1);
    QTest::newRow("33 bits") << "$100000000" << fails;

    QTest::newRow("empty") << "" << fails;
    QTest::newRow("spaces only") << "   " << fails;
    QTest::newRow("plus alone") << "+" << fails;
    QTest::newRow("minus alone") << "-" << fails;
    QTest::newRow("two signs") << "--7" << fails;
    QTest::newRow("blank after sign") << "- 5" << fails;
    QTest::newRow("trailing space") << "80 " << fails;
    QTest::newRow("trailing letters") << "62px" << fails;
    QTest::newRow("inner space") << "6 2" << fails;
    QTest::newRow("decimal point") << "1.5" << fails;
    QTest::newRow("exponent") << "1e3" << fails;
    // Only plain spaces are skipped: a tab or a no-break space in front is refused.
    QTest::newRow("leading tab") << "\t80" << fails;
    QTest::newRow("leading no-break space") << QStringLiteral("\u00a080") << fails;
    // Digits from other parts of Unicode are refused, so only ASCII 0 to 9 count.
    QTest::newRow("other script's digits") << QStringLiteral("\u0661\u0662") << fails;
    QTest::newRow("full-width digits") << QStringLiteral("\uff18\uff10") << fails;
    // A sign may not go with a hex prefix, whether before or after it.
    QTest::newRow("sign before 0x") << "-0x10" << fails;
    QTest::newRow("sign before $") << "+$10" << fails;
    QTest::newRow("sign after $") << "$-1" << fails;
    QTest::newRow("$ alone") << "$" << fails;
    QTest::newRow("x alone") << "x" << fails;
    QTest::newRow("0x alone") << "0x" << fails;
    QTest::newRow("two prefixes") << "$0x10" << fails;
    // 00x10 is neither a decimal nor a 0x hex number, so it is refused.
    QTest::newRow("zero before 0x") << "00x10" << fails;
    QTest::newRow("non-hex digit") << "$12G" << fails;
    QTest::newRow("hex trailing space") << "$10 " << fails;
    QTest::newRow("binary prefix") << "0b101" << fails;
    // The literal is split after the NUL escape so the 3 is not read into an octal escape, and the
    // length 4 keeps the NUL: 1, 2, NUL, 3.
    QTest::newRow("NUL inside") << QString::fromLatin1("12\0" "3", 4) << fails;
}

void TestIntegerText::parses()
{
    QFETCH(QString, text);
    QFETCH(Result, expected);
    // The optionals are compared whole, so an empty expected value matches only a refused text.
    QCOMPARE(parseIntegerText(text), expected);
}

void TestIntegerText::strToIntReturnsTheValue()
{
    // strToInt also takes leading spaces and $ hex, and returns the plain value.
    QCOMPARE(strToInt(QStringLiteral("  -2147483648")), std::numeric_limits<std::int32_t>::min());
    QCOMPARE(strToInt(QStringLiteral("$FF")), 255);
}

void TestIntegerText::strToIntNamesTheTextUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("spaces kept") << " 12a ";
    QTest::newRow("empty") << "";
    // %1%2 checks that the text goes into the message as it is, with no place markers filled in.
    QTest::newRow("place marker") << "%1%2";
}

void TestIntegerText::strToIntNamesTheTextUnchanged()
{
    QFETCH(QString, text);
    try {
        strToInt(text);
        // Reached only when strToInt returns instead of throwing.
        QFAIL("no error raised");
    } catch (const ZorvelError &error) {
        // The message quotes the text exactly, blanks and all, between single quotes.
        QCOMPARE(error.message(), QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    }
}

// These tests need no QApplication, as parsing uses no widgets.
QTEST_APPLESS_MAIN(TestIntegerText)
#include "test_integer_text.moc"
