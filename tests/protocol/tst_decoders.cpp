/*
 * Checks how bytes at given positions of a Modbus reply become numbers and display texts. Tables
 * of hand-made frames go through the decoders, and the results are compared as optionals, so that
 * a missing value and a wrong text both fail. The helpers build one-register frames and fold the
 * sensor error flag into the text. The later tests cover the raw formatters, byte order, a reply
 * with several channels, exception replies and frames that end too early.
 */
#include <QTest>
#include <limits>

#include "protocol/decoders.h"

using namespace tq;

namespace {

const QString kError = QStringLiteral("错误");
// What a decode flagged as a sensor error shows, as the rows expect it.
const QString kFlaggedError = QStringLiteral("sensor error: ") + kError;

// A decoded temperature as one text: a flagged sensor error says so, so that
// a row tells the flag from a plain text.
std::optional<QString> Shown(const std::optional<TemperatureText>& reading) {
    // An absent reading stays absent instead of becoming an empty text, so a decode that gave
    // nothing can't match a row's expected text.
    if (!reading) return std::nullopt;
    return reading->sensorError ? QStringLiteral("sensor error: ") + reading->text : reading->text;
}

// A read reply of one register (station 01, function 03, byte count 02) with the given
// data bytes; the decoders do not look at the CRC, so none is appended.
QByteArray OneRegisterReply(const char* dataHex) {
    // The result is five bytes with the data at index 3 and 4, which is why the tests pass 3 as
    // the position.
    return QByteArray::fromHex("010302") + QByteArray::fromHex(dataHex);
}

}  // namespace

class TestDecoders : public QObject {
    Q_OBJECT

private slots:
    void sensor_error_text() { QCOMPARE(SensorErrorText(), kError); }

    void tenths_text_data() {
        QTest::addColumn<QByteArray>("frame");
        // This column is an input, not an expected result: it tells the decoder whether F8 00
        // counts as a sensor error or as a number.
        QTest::addColumn<bool>("sensorError");
        QTest::addColumn<QString>("expected");

        // F8 00 is -2048 as a signed word, so without the error rule it would read -204.8, as a
        // later row shows.
        QTest::newRow("F8 00 is a sensor error")
            << OneRegisterReply("f800") << true << kFlaggedError;
        // F8 01 is -2047, right beside the error value: the match has to be exact, not a range.
        QTest::newRow("F8 01") << OneRegisterReply("f801") << true << "-204.7";
        // FF FB is -5. Dividing it by 10 as an integer gives 0 and loses the sign, so the minus
        // has to come from elsewhere.
        QTest::newRow("FF FB") << OneRegisterReply("fffb") << true << "-0.5";
        QTest::newRow("00 EB") << OneRegisterReply("00eb") << true << "23.5";
        QTest::newRow("zero") << OneRegisterReply("0000") << true << "0.0";
        QTest::newRow("largest") << OneRegisterReply("7fff") << true << "3276.7";
        QTest::newRow("smallest") << OneRegisterReply("8000") << true << "-3276.8";
        QTest::newRow("F8 00 without sensor error")
            << OneRegisterReply("f800") << false << "-204.8";
        QTest::newRow("CRC bytes after the data are ignored") << QByteArray::fromHex(
                                                                     "01030200eb"
                                                                     "f8c2")
                                                              << true << "23.5";
    }
    void tenths_text() {
        QFETCH(QByteArray, frame);
        QFETCH(bool, sensorError);
        QFETCH(QString, expected);
        // Wrapping the expected text in an optional checks in one step that a reading exists and
        // that its text is right.
        QCOMPARE(Shown(TenthsTextAt(frame, 3, sensorError)), std::optional<QString>(expected));
    }

    void hundredths_text_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");

        // The 32-bit error value differs from the 16-bit one: FF FF B0 00 is -20480, which would
        // otherwise read -204.80.
        QTest::newRow("FF FF B0 00 is a sensor error")
            << QByteArray::fromHex("ffffb000") << kFlaggedError;
        // 0x0929 is 2345, and two decimals make it 23.45.
        QTest::newRow("00 00 09 29") << QByteArray::fromHex("00000929") << "23.45";
        QTest::newRow("minus one") << QByteArray::fromHex("ffffffff") << "-0.01";
        QTest::newRow("zero") << QByteArray::fromHex("00000000") << "0.00";
        // FF FF F8 00 is -2048, the error value of the 16-bit format. In hundredths it is an
        // ordinary -20.48.
        QTest::newRow("-2048 is no error here") << QByteArray::fromHex("fffff800") << "-20.48";
        QTest::newRow("largest") << QByteArray::fromHex("7fffffff") << "21474836.47";
        QTest::newRow("smallest") << QByteArray::fromHex("80000000") << "-21474836.48";
    }
    void hundredths_text() {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        // Byte count 04 announces the four data bytes, and the header of three bytes puts them at
        // index 3 again.
        const QByteArray frame = QByteArray::fromHex("010304") + data;
        QCOMPARE(Shown(HundredthsTextAt(frame, 3)), std::optional<QString>(expected));
    }

    void shortest_tenths_text_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("expected");

        QTest::newRow("2.5") << OneRegisterReply("0019") << "2.5";
        // 0x0014 is 20, or 2.0 degrees: the shortest form drops a zero decimal together with its
        // point, while 0x0019, 25, keeps its 5.
        QTest::newRow("2") << OneRegisterReply("0014") << "2";
        QTest::newRow("-0.5") << OneRegisterReply("fffb") << "-0.5";
        QTest::newRow("-2") << OneRegisterReply("ffec") << "-2";
        QTest::newRow("0") << OneRegisterReply("0000") << "0";
        // The shortest form returns a plain text without an error flag, so F8 00 is formatted like
        // any other number.
        QTest::newRow("F8 00 is a number") << OneRegisterReply("f800") << "-204.8";
    }
    void shortest_tenths_text() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, expected);
        QCOMPARE(ShortestTenthsTextAt(frame, 3), std::optional<QString>(expected));
    }

    // The formatters take a raw number and know no error values; recognising those is left to the
    // decoders that read frames.
    void formats_on_raw_values_data() {
        QTest::addColumn<qint32>("raw");
        QTest::addColumn<QString>("tenths");
        QTest::addColumn<QString>("hundredths");
        QTest::addColumn<QString>("shortest");

        QTest::newRow("235") << 235 << "23.5"
                             << "2.35"
                             << "23.5";
        QTest::newRow("2345") << 2345 << "234.5"
                              << "23.45"
                              << "234.5";
        QTest::newRow("-5") << -5 << "-0.5"
                            << "-0.05"
                            << "-0.5";
        QTest::newRow("-1") << -1 << "-0.1"
                            << "-0.01"
                            << "-0.1";
        QTest::newRow("0") << 0 << "0.0"
                           << "0.00"
                           << "0";
        QTest::newRow("20") << 20 << "2.0"
                            << "0.20"
                            << "2";
        QTest::newRow("-100") << -100 << "-10.0"
                              << "-1.00"
                              << "-10";
        // The magnitude 2147483648 does not fit a qint32, so a formatter that negates the raw
        // value in 32 bits would overflow on this row.
        QTest::newRow("int32 min") << std::numeric_limits<qint32>::min() << "-214748364.8"
                                   << "-21474836.48"
                                   << "-214748364.8";
    }
    void formats_on_raw_values() {
        QFETCH(qint32, raw);
        QFETCH(QString, tenths);
        QFETCH(QString, hundredths);
        QFETCH(QString, shortest);
        QCOMPARE(FormatTenths(raw), tenths);
        QCOMPARE(FormatHundredths(raw), hundredths);
        QCOMPARE(ShortestTenths(raw), shortest);
    }

    void list_code_is_the_low_byte_alone() {
        // The high byte FF is ignored. Reading the whole word would give 0xFF05 instead of 5.
        QCOMPARE(ListCodeAt(OneRegisterReply("ff05")), std::optional<int>(5));
        // F1 has its top bit set and must come out as 241, not as the negative number a signed
        // char would give.
        QCOMPARE(ListCodeAt(OneRegisterReply("00f1")), std::optional<int>(0xF1));
    }

    void words_are_read_high_byte_first() {
        const QByteArray frame = QByteArray::fromHex("010304abcdef01");
        QCOMPARE(UnsignedWordAt(frame, 3), std::optional<quint16>(0xABCD));
        // The same two bytes read as signed: 43981 - 65536 is -21555.
        QCOMPARE(SignedWordAt(frame, 3), std::optional<qint16>(qint16(0xABCD - 0x10000)));
        QCOMPARE(SignedLongAt(frame, 3), std::optional<qint32>(qint32(0xABCDEF01u)));
    }

    void exception_reply_is_decoded_from_the_same_positions() {
        // Station 01, function 83, exception code 02, then the CRC.
        const QByteArray frame = QByteArray::fromHex("018302c0f1");
        // Without a position ListCodeAt reads the byte at index 4, which here is the last CRC
        // byte. The decoders don't look at the function code, so a caller has to rule out an
        // exception reply before it believes the value.
        QCOMPARE(ListCodeAt(frame), std::optional<int>(0xF1));
        QCOMPARE(UnsignedWordAt(frame, 3), std::optional<quint16>(0xC0F1));
    }

    void high_resolution_read_all_yields_four_channels() {
        // Three header bytes come first, then four values of four bytes at index 3, 7, 11 and 15,
        // then the CRC.
        const QByteArray frame = QByteArray::fromHex(
            "010310"
            "00000929"
            "ffffb000"
            "ffffffff"
            "00000000"
            "1234");
        QCOMPARE(Shown(HundredthsTextAt(frame, 3)), std::optional<QString>("23.45"));
        QCOMPARE(Shown(HundredthsTextAt(frame, 7)), std::optional<QString>(kFlaggedError));
        QCOMPARE(Shown(HundredthsTextAt(frame, 11)), std::optional<QString>("-0.01"));
        QCOMPARE(Shown(HundredthsTextAt(frame, 15)), std::optional<QString>("0.00"));
        // Channel 5 would start at byte 19, which is only one CRC byte and beyond.
        QVERIFY(!HundredthsTextAt(frame, 19).has_value());
    }

    void frames_too_short_give_nothing() {
        // Index 3 is the last byte here, so a word starting there lacks its second half.
        const QByteArray four = QByteArray::fromHex("01030200");
        // A 32-bit value at index 3 needs the bytes up to index 6, and this frame ends at index 5.
        const QByteArray six = QByteArray::fromHex("010304000009");
        QVERIFY(!ListCodeAt(four).has_value());
        QVERIFY(!UnsignedWordAt(four, 3).has_value());
        QVERIFY(!SignedWordAt(four, 3).has_value());
        QVERIFY(!TenthsTextAt(four, 3, true).has_value());
        QVERIFY(!ShortestTenthsTextAt(four, 3).has_value());
        QVERIFY(!SignedLongAt(six, 3).has_value());
        QVERIFY(!HundredthsTextAt(six, 3).has_value());
        QVERIFY(!ListCodeAt(QByteArray()).has_value());
        // A negative position gives nothing as well, although the frame is long enough for a word.
        QVERIFY(!TenthsTextAt(six, -1, true).has_value());
    }
};

QTEST_APPLESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
