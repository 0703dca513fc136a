/*
 * Pins down how typed decimal text becomes numbers for registers and bytes. The text is first
 * judged as a number or a whole number, then reduced to a low byte, a checked byte, or a value
 * scaled by a power of ten and rounded half to even. Signed tenths build on such scaling at one
 * decimal and end as a register word and an offset byte. Many rows are longer than a double or a
 * 64-bit integer can hold, so the results must come from the digits themselves. The tests share no
 * state and can run in any order.
 */
#include <QTest>
#include <limits>

#include "protocol/numbertext.h"

using namespace tq;

namespace {
// The widest range there is: rows that test rounding pass it so that no bound can refuse their
// result.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
}  // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    // Two answers for each text: whether it is a number at all, and whether it is a whole one. No
    // row is whole without being a number.
    void reads_as_number_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("whole");

        QTest::newRow("digit") << "5" << true << true;
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("minus, fraction") << "-1.25" << true << false;
        QTest::newRow("plus, no integer digits") << "+.5" << true << false;
        // A point is enough to make a text not whole, even with no digit after it.
        QTest::newRow("trailing point") << "7." << true << false;
        QTest::newRow("spaces around") << "  12  " << true << true;
        QTest::newRow("signed whole") << "-300" << true << true;
        QTest::newRow("plus whole") << "+7" << true << true;
        QTest::newRow("leading zeros") << "007" << true << true;
        // At least one digit is required; the empty text, blanks, a lone sign or a lone point do
        // not read as zero.
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("only spaces") << "   " << false << false;
        QTest::newRow("point alone") << "." << false << false;
        QTest::newRow("sign alone") << "-" << false << false;
        QTest::newRow("sign and point") << "+." << false << false;
        // Only signs, digits and one point count. Number parsers often take an exponent, so
        // handing the text to one would let this row through.
        QTest::newRow("exponent") << "1e3" << false << false;
        QTest::newRow("decimal comma") << "1,5" << false << false;
        QTest::newRow("thousands separator") << "1,000" << false << false;
        QTest::newRow("two points") << "1.2.3" << false << false;
        QTest::newRow("two signs") << "--5" << false << false;
        QTest::newRow("space after sign") << "- 5" << false << false;
        QTest::newRow("space inside") << "5 5" << false << false;
        QTest::newRow("hex") << "0x10" << false << false;
        QTest::newRow("letters") << "abc" << false << false;
        // The three bytes are UTF-8 for U+FF15, a digit to Unicode. A test such as QChar::isDigit
        // would accept it, so only 0 to 9 may count.
        QTest::newRow("full-width digit") << QString::fromUtf8("\xef\xbc\x95") << false << false;
        // Spaces around a number are dropped but a tab is not, which rules out QString::trimmed
        // for the job.
        QTest::newRow("tab around") << "\t5" << false << false;
    }
    void reads_as_number() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(bool, whole);
        QCOMPARE(ReadsAsNumber(text), number);
        QCOMPARE(ReadsAsWholeNumber(text), whole);
    }

    // The low byte is the value modulo 256 in two's complement: 300 - 256 = 44 = 0x2C, and -257 +
    // 512 = 255 = 0xFF. No length of text is refused, so the digits cannot pass through a
    // fixed-size integer that overflows.
    void low_byte_of_whole_number_is_exact_for_any_length_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // -1: nothing

        QTest::newRow("0") << "0" << 0x00;
        QTest::newRow("17") << "17" << 0x11;
        QTest::newRow("254") << "254" << 0xFE;
        QTest::newRow("256") << "256" << 0x00;
        QTest::newRow("300") << "300" << 0x2C;
        QTest::newRow("-1") << "-1" << 0xFF;
        QTest::newRow("-256") << "-256" << 0x00;
        QTest::newRow("-257") << "-257" << 0xFF;
        QTest::newRow("spaces and plus") << " +5 " << 0x05;
        // 10^20 is a multiple of 256, so 10^20 - 1 ends in FF and its negation in 01.
        QTest::newRow("twenty nines") << "99999999999999999999" << 0xFF;
        QTest::newRow("minus twenty nines") << "-99999999999999999999" << 0x01;
        // Refused for its form: the value is whole, but the text has a point.
        QTest::newRow("decimal") << "1.0" << -1;
        QTest::newRow("not a number") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void low_byte_of_whole_number_is_exact_for_any_length() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<quint8> low = LowByteOfWholeNumber(text);
        // -1 lies outside a byte's range, so it can stand for "no result" in the column.
        if (expected < 0) {
            QVERIFY(!low.has_value());
        } else {
            QVERIFY(low.has_value());
            QCOMPARE(int(*low), expected);
        }
    }

    // Unlike the low byte above, a value outside 0 to 255 gives nothing here instead of being cut
    // down: 256 is refused, not read as 0.
    void a_byte_is_a_whole_number_from_0_to_255_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // -1: nothing
        QTest::newRow("0") << "0" << 0;
        // The sign alone does not refuse a text; the value decides, and -0 is 0.
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("254") << "254" << 254;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("spaces and plus") << " +12 " << 12;
        QTest::newRow("256") << "256" << -1;
        QTest::newRow("300") << "300" << -1;
        // The low 16 bits of 65536 are all zero, so a value narrowed before the range check would
        // wrongly pass as 0.
        QTest::newRow("65536") << "65536" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("twenty nines") << "99999999999999999999" << -1;
        QTest::newRow("decimal") << "1.0" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void a_byte_is_a_whole_number_from_0_to_255() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<quint8> byte = ByteOfWholeNumber(text);
        // Presence is compared first, so a missing or an unexpected value fails here and the next
        // line reads only a byte that exists.
        QCOMPARE(byte.has_value(), expected >= 0);
        if (byte) QCOMPARE(int(*byte), expected);
    }

    // The scale is the number of decimal places kept: the text is multiplied by 10 to that power
    // and rounded to a whole number. An exact half goes to the even neighbour, so 1.25 at scale 1
    // is 12.5 and gives 12, while 1.35 is 13.5 and gives 14.
    void scaling_rounds_halves_to_even_on_the_decimal_digits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::addColumn<qint64>("expected");

        // 1.15 has no exact binary form (1.1499...); read as decimal it is a half.
        QTest::newRow("1.15") << "1.15" << 1 << qint64(12);
        QTest::newRow("1.25") << "1.25" << 1 << qint64(12);
        QTest::newRow("1.35") << "1.35" << 1 << qint64(14);
        QTest::newRow("1.75") << "1.75" << 1 << qint64(18);
        // Halves round to even on the magnitude, the same on both sides of zero: -12.5 gives -12
        // and -13.5 gives -14.
        QTest::newRow("-1.25") << "-1.25" << 1 << qint64(-12);
        QTest::newRow("-1.35") << "-1.35" << 1 << qint64(-14);
        QTest::newRow("0.05") << "0.05" << 1 << qint64(0);
        QTest::newRow("-0.05") << "-0.05" << 1 << qint64(0);
        QTest::newRow("0.15") << "0.15" << 1 << qint64(2);
        // The last digit decides: 0.5 and a trace more rounds to 1, where an exact half would go
        // to the even 0. A double drops that digit, so every dropped digit has to be looked at.
        QTest::newRow("just above a half") << "0.0500000000000000000001" << 1 << qint64(1);
        QTest::newRow("just below a half") << "0.0499999999999999999999" << 1 << qint64(0);
        QTest::newRow("1.24") << "1.24" << 1 << qint64(12);
        QTest::newRow("1.26") << "1.26" << 1 << qint64(13);
        QTest::newRow("12.7") << "12.7" << 1 << qint64(127);
        QTest::newRow("-1.0") << "-1.0" << 1 << qint64(-10);
        QTest::newRow("+.5") << "+.5" << 1 << qint64(5);
        QTest::newRow("7.") << "7." << 1 << qint64(70);
        QTest::newRow("whole") << " 3 " << 1 << qint64(30);
        // Length alone must not count as overflow: the text has more digits than a qint64 can
        // hold, but its value is only 123.
        QTest::newRow("long leading zeros") << "000000000000000000000000012.3" << 1 << qint64(123);
        QTest::newRow("long trailing zeros") << "12.300000000000000000000000" << 1 << qint64(123);
        QTest::newRow("tiny") << "0.000000000000000000000000009" << 1 << qint64(0);
        QTest::newRow("scale 0, 0.5") << "0.5" << 0 << qint64(0);
        QTest::newRow("scale 0, 1.5") << "1.5" << 0 << qint64(2);
        QTest::newRow("scale 0, 2.5") << "2.5" << 0 << qint64(2);
        QTest::newRow("scale 0, -1.5") << "-1.5" << 0 << qint64(-2);
        // 2345.5 goes up to the even 2346, while 2344.5 in the next row goes down to 2344.
        QTest::newRow("scale 2, 23.455") << "23.455" << 2 << qint64(2346);
        QTest::newRow("scale 2, 23.445") << "23.445" << 2 << qint64(2344);
        QTest::newRow("scale 2, 23.45") << "23.45" << 2 << qint64(2345);
        // With fewer decimals than the scale, the missing places are filled with zeros: 1.5
        // becomes 1500.
        QTest::newRow("scale 3, 1.5") << "1.5" << 3 << qint64(1500);
        QTest::newRow("negative zero") << "-0" << 1 << qint64(0);
    }
    void scaling_rounds_halves_to_even_on_the_decimal_digits() {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QFETCH(qint64, expected);
        const std::optional<qint64> value = ScaledRoundHalfEven(text, scale, kMin, kMax);
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected);
    }

    // The bounds apply to the scaled and rounded result, not to the typed value, and both bounds
    // are themselves accepted.
    void scaling_refuses_results_outside_the_range_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("upper bound") << "3276.7" << 1 << qint64(-32768) << qint64(32767) << true;
        QTest::newRow("lower bound") << "-3276.8" << 1 << qint64(-32768) << qint64(32767) << true;
        // 32767.5 rounds to the even 32768, one past the upper bound.
        QTest::newRow("rounds above the upper bound")
            << "3276.75" << 1 << qint64(-32768) << qint64(32767) << false;
        // -32768.5 rounds to the even -32768, which is the bound itself; the next row's -32768.6
        // goes to -32769 and is refused.
        QTest::newRow("rounds onto the lower bound")
            << "-3276.85" << 1 << qint64(-32768) << qint64(32767) << true;
        QTest::newRow("rounds below the lower bound")
            << "-3276.86" << 1 << qint64(-32768) << qint64(32767) << false;
        QTest::newRow("one above") << "3276.8" << 1 << qint64(-32768) << qint64(32767) << false;
        QTest::newRow("int64 max") << "9223372036854775807" << 0 << kMin << kMax << true;
        QTest::newRow("int64 max + 1") << "9223372036854775808" << 0 << kMin << kMax << false;
        // The lowest qint64 has a magnitude one greater than the highest, so negating a positive
        // qint64 could not reach it.
        QTest::newRow("int64 min") << "-9223372036854775808" << 0 << kMin << kMax << true;
        QTest::newRow("int64 min - 1") << "-9223372036854775809" << 0 << kMin << kMax << false;
        QTest::newRow("twenty-five digits")
            << "9999999999999999999999999" << 1 << kMin << kMax << false;
        // Already beyond the largest qint64, about 9.2 × 10^18, before the half is rounded up, so
        // neither the digits nor the carry may wrap round into the range.
        QTest::newRow("twenty nines round up past every int64")
            << "9999999999999999999.5" << 0 << kMin << kMax << false;
        // The result would have a million zeros, so it must be refused without overflowing. Zero
        // in the next row stays zero at any scale and is accepted.
        QTest::newRow("huge scale") << "1" << 1000000 << kMin << kMax << false;
        QTest::newRow("huge scale on zero") << "0.0" << 1000000 << kMin << kMax << true;
        QTest::newRow("not a number") << "1e3" << 1 << kMin << kMax << false;
    }
    void scaling_refuses_results_outside_the_range() {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(bool, accepted);
        QCOMPARE(ScaledRoundHalfEven(text, scale, min, max).has_value(), accepted);
    }

    // The word is the tenths in 16-bit two's complement and the offset byte is its low half: -1.0
    // is -10, so 0xFFF6 and 0xF6.
    void signed_tenths_give_the_register_word_and_the_offset_byte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("offsetByte");

        QTest::newRow("-1.0") << "-1.0" << 0xFFF6 << 0xF6;
        QTest::newRow("12.7") << "12.7" << 0x007F << 0x7F;
        QTest::newRow("-12.8") << "-12.8" << 0xFF80 << 0x80;
        QTest::newRow("0") << "0" << 0x0000 << 0x00;
        // 235 does not fit a signed byte, yet OffsetByte gives 0xEB without refusing. Whether a
        // value fits is a separate question, tested with OffsetBlockAccepts below.
        QTest::newRow("23.5") << "23.5" << 0x00EB << 0xEB;
        QTest::newRow("-3276.8") << "-3276.8" << 0x8000 << 0x00;
        QTest::newRow("3276.7") << "3276.7" << 0x7FFF << 0xFF;
    }
    void signed_tenths_give_the_register_word_and_the_offset_byte() {
        QFETCH(QString, text);
        QFETCH(int, word);
        QFETCH(int, offsetByte);
        const std::optional<qint16> tenths = SignedTenthsFromText(text);
        QVERIFY(tenths.has_value());
        QCOMPARE(int(TenthsWord(*tenths)), word);
        QCOMPARE(int(OffsetByte(*tenths)), offsetByte);
    }

    // The first two rows miss by a single tenth: 32768 and -32769.
    void signed_tenths_refuse_what_does_not_fit_sixteen_bits_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("above") << "3276.8";
        QTest::newRow("below") << "-3276.9";
        // A million tenths cut to 16 bits would be 16960 and look like a valid 1696.0, so the
        // range check has to come before the narrowing.
        QTest::newRow("far above") << "100000";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("empty") << "";
    }
    void signed_tenths_refuse_what_does_not_fit_sixteen_bits() {
        QFETCH(QString, text);
        QVERIFY(!SignedTenthsFromText(text).has_value());
    }

    // Here the range -12.8 to 12.7 is checked before rounding. 12.71 would round to 127 tenths and
    // fit, but as typed it is above the bound, so it is refused.
    void the_offset_block_range_is_compared_on_the_digits_as_typed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper bound") << "12.7" << true;
        QTest::newRow("lower bound") << "-12.8" << true;
        QTest::newRow("just above, rounds to the bound") << "12.71" << false;
        QTest::newRow("just below, rounds to the bound") << "-12.81" << false;
        // Extra decimals are no reason to refuse: 12.69999 is below 12.7, although it rounds to
        // it.
        QTest::newRow("inside, more digits") << "12.69999" << true;
        QTest::newRow("trailing zeros") << "12.7000" << true;
        QTest::newRow("negative zero") << "-0" << true;
        QTest::newRow("sign and spaces") << " +5 " << true;
        QTest::newRow("point at the end") << "7." << true;
        QTest::newRow("whole number above") << "13" << false;
        QTest::newRow("far above") << "99999999999999999999999" << false;
        QTest::newRow("not a number") << "1e1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void the_offset_block_range_is_compared_on_the_digits_as_typed() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(OffsetBlockAccepts(text), accepted);
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
