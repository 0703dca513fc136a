/*
 * Checks the CRC of Modbus RTU frames and the conversions between bytes and hexadecimal text.
 * ComputeCrc16 yields the two CRC bytes, WithCrc appends them and CheckFrameCrc compares them with
 * the end of a received frame. Two parsers with different rules turn text into bytes:
 * HexTextToBytes splits strictly at a delimiter, while RequestHexToBytes also takes prefixes and
 * digits run together. Both give nothing when a part does not convert, and BytesToHexText goes the
 * other way.
 */
#include <QTest>

#include "protocol/hextext.h"

using tq::BytesToHexText;
using tq::CheckFrameCrc;
using tq::ComputeCrc16;
using tq::HexTextToBytes;
using tq::RequestHexToBytes;
using tq::WithCrc;

class TestHexText : public QObject {
    Q_OBJECT

private slots:
    void crc_matches_the_modbus_check_value() {
        quint8 low = 0;
        quint8 high = 0;
        // These nine characters are the customary check input for CRC algorithms; Modbus gives
        // 0x4B37, here split into its low byte 37 and high byte 4B.
        ComputeCrc16(QByteArray("123456789"), 9, low, high);
        QCOMPARE(low, quint8(0x37));
        QCOMPARE(high, quint8(0x4B));
    }

    void crc_covers_the_counted_leading_bytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");  // low, high

        const QByteArray request = QByteArray::fromHex("0103001e0001");
        QTest::newRow("station-address read") << request << 6 << QByteArray::fromHex("e40c");
        QTest::newRow("read ten registers")
            << QByteArray::fromHex("01030000000a") << 6 << QByteArray::fromHex("c5cd");
        QTest::newRow("single write")
            << QByteArray::fromHex("010600010003") << 6 << QByteArray::fromHex("980b");
        // With nothing to process the CRC keeps its start value FF FF. A count of zero or less
        // gives the same.
        QTest::newRow("no bytes") << QByteArray() << 0 << QByteArray::fromHex("ffff");
        QTest::newRow("count 0") << request << 0 << QByteArray::fromHex("ffff");
        QTest::newRow("negative count") << request << -5 << QByteArray::fromHex("ffff");
        // Only six bytes exist, so a count of 100 gives the same E4 0C as a count of 6 and nothing
        // is read past the end.
        QTest::newRow("count beyond the bytes is clamped")
            << request << 100 << QByteArray::fromHex("e40c");
        QTest::newRow("only the leading bytes")
            << QByteArray::fromHex("0103001e0001ffff") << 6 << QByteArray::fromHex("e40c");
    }
    void crc_covers_the_counted_leading_bytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        quint8 low = 0;
        quint8 high = 0;
        // The function takes a 16-bit count. The counts in the rows, from -5 to 100, pass through
        // the cast unchanged.
        ComputeCrc16(bytes, static_cast<qint16>(count), low, high);
        // A QByteArray holds plain chars, which are negative for E4 where char is signed; the cast
        // brings back the unsigned byte for the comparison.
        QCOMPARE(low, quint8(expected.at(0)));
        QCOMPARE(high, quint8(expected.at(1)));
    }

    void with_crc_appends_low_byte_then_high_byte() {
        // For these bytes the CRC is 0x0CE4 as a number, and it goes on the line as E4 0C, the
        // reverse of the byte order of register values.
        QCOMPARE(WithCrc(QByteArray::fromHex("0103001e0001")),
                 QByteArray::fromHex("0103001e0001e40c"));
    }

    void check_frame_crc_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("valid");

        const QByteArray frame = QByteArray::fromHex("0103001e0001e40c");
        // The count includes the CRC: six bytes of content and two of CRC make 8.
        QTest::newRow("request frame") << frame << 8 << true;
        QTest::newRow("reply frame") << QByteArray::fromHex(
                                            "0103020005"
                                            "7847")
                                     << 7 << true;
        QTest::newRow("CRC bytes swapped") << QByteArray::fromHex("0103001e00010ce4") << 8 << false;
        QTest::newRow("data byte changed") << QByteArray::fromHex("0103001e0002e40c") << 8 << false;
        QTest::newRow("count 0") << frame << 0 << false;
        QTest::newRow("count 1") << frame << 1 << false;
        // FF FF does match the CRC of no bytes, so comparing alone would accept it. A frame
        // therefore needs at least one byte before its CRC.
        QTest::newRow("count 2: the CRC of nothing is FF FF")
            << QByteArray::fromHex("ffff") << 2 << false;
        // A count beyond the buffer is refused here, whereas ComputeCrc16 clamps it.
        QTest::newRow("count beyond the bytes") << frame << 9 << false;
        QTest::newRow("negative count") << frame << -1 << false;
        // The ninth byte lies outside the count and is ignored, so a frame can be checked at the
        // front of a buffer that holds more.
        QTest::newRow("leading frame of a longer buffer")
            << QByteArray::fromHex("0103001e0001e40c55") << 8 << true;
        // With a count of 9 the last two counted bytes, 0C 55, are taken as the CRC, and they
        // don't fit the seven bytes before them.
        QTest::newRow("whole buffer with a stray byte")
            << QByteArray::fromHex("0103001e0001e40c55") << 9 << false;
        QTest::newRow("shortest frame") << QByteArray::fromHex(
                                               "01"
                                               "7e80")
                                        << 3 << true;
    }
    void check_frame_crc() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(bool, valid);
        QCOMPARE(CheckFrameCrc(bytes, static_cast<qint16>(count)), valid);
    }

    void hex_text_converts_piece_by_piece_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("expected");

        const QString space = QStringLiteral(" ");
        QTest::newRow("request") << "01 03 00 1E 00 01" << space
                                 << QByteArray::fromHex("0103001e0001");
        QTest::newRow("lower case, leading space")
            << " 03 00 2c 00 01" << space << QByteArray::fromHex("03002c0001");
        QTest::newRow("spaces around") << "   0A FF  " << space << QByteArray::fromHex("0aff");
        QTest::newRow("one digit") << "f 1" << space << QByteArray::fromHex("0f01");
        // A piece is read as one number however many digits it has, so 00FF is the single byte FF.
        // RequestHexToBytes would read the same text as two bytes.
        QTest::newRow("more digits, one byte") << "00FF" << space << QByteArray::fromHex("ff");
        QTest::newRow("many leading zeros") << "0000000012" << space << QByteArray::fromHex("12");
        QTest::newRow("other delimiter") << "01,02,FE"
                                         << "," << QByteArray::fromHex("0102fe");
        QTest::newRow("longer delimiter") << "01--02"
                                          << "--" << QByteArray::fromHex("0102");
    }
    void hex_text_converts_piece_by_piece() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> bytes = HexTextToBytes(text, delimiter);
        // QVERIFY leaves the function when it fails, so the next line never dereferences an empty
        // optional.
        QVERIFY(bytes.has_value());
        QCOMPARE(*bytes, expected);
    }

    void hex_text_that_does_not_convert_whole_gives_nothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("only spaces") << "    ";
        // The text between the two spaces is an empty piece, and one bad piece rejects the whole
        // text. Only spaces at the ends are forgiven.
        QTest::newRow("two spaces in a row") << "01  02";
        QTest::newRow("not hexadecimal") << "01 G2";
        // The strict parser refuses a 0x prefix, which RequestHexToBytes accepts.
        QTest::newRow("prefix") << "0x1F";
        QTest::newRow("sign") << "-1";
        // Hexadecimal 100 is 256, one more than a byte holds.
        QTest::newRow("above 255") << "100";
        QTest::newRow("tab inside") << "01\t02";
        QTest::newRow("tab at the end is not trimmed") << "01 02\t";
    }
    void hex_text_that_does_not_convert_whole_gives_nothing() {
        QFETCH(QString, text);
        QVERIFY(!HexTextToBytes(text, QStringLiteral(" ")).has_value());
    }

    void request_hex_takes_bytes_spaced_prefixed_or_run_together_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaced") << "01 03 00 1E 00 01" << QByteArray::fromHex("0103001e0001");
        QTest::newRow("run together") << "0103001E0001" << QByteArray::fromHex("0103001e0001");
        QTest::newRow("prefixed") << "0x01 0x03 0X00 0x1e" << QByteArray::fromHex("0103001e");
        // One prefix may stand before several bytes: after 0x the digits 0103 are split in pairs
        // into 01 and 03.
        QTest::newRow("a prefixed run") << "0x0103" << QByteArray::fromHex("0103");
        QTest::newRow("mixed") << "01 0x03 001E 0001" << QByteArray::fromHex("0103001e0001");
        // A lone digit counts as a byte, so 1 reads as 01 and 1e stays one byte. Longer runs need
        // an even number of digits.
        QTest::newRow("one digit is one byte")
            << "1 3 0 1e 0 1" << QByteArray::fromHex("0103001e0001");
        // Repeated spaces between bytes are accepted here, unlike in HexTextToBytes.
        QTest::newRow("lower case and extra spaces")
            << "  01  03 ff " << QByteArray::fromHex("0103ff");
    }
    void request_hex_takes_bytes_spaced_prefixed_or_run_together() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(RequestHexToBytes(text), std::optional<QByteArray>(bytes));
    }

    void request_hex_that_does_not_read_gives_nothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces only") << "   ";
        QTest::newRow("not hex") << "01 zz";
        // Three digits don't split into pairs, and guessing where the missing zero belongs could
        // send other bytes than the user meant.
        QTest::newRow("three digits") << "013";
        QTest::newRow("a prefix alone") << "0x";
        QTest::newRow("a sign") << "-1";
        QTest::newRow("a comma") << "01,03";
    }
    void request_hex_that_does_not_read_gives_nothing() {
        QFETCH(QString, text);
        // Comparing with nullopt also tells a rejected text from one that gives an empty byte
        // array.
        QCOMPARE(RequestHexToBytes(text), std::nullopt);
    }

    void bytes_to_hex_text_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zero kept") << QByteArray::fromHex("0a") << "0A";
        QTest::newRow("frame") << QByteArray::fromHex("0103001e0001e40c")
                               << "01 03 00 1E 00 01 E4 0C";
        QTest::newRow("extremes") << QByteArray::fromHex("00ff") << "00 FF";
        // No bytes give an empty text, which HexTextToBytes does not accept back.
        QTest::newRow("no bytes") << QByteArray() << "";
    }
    void bytes_to_hex_text() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(BytesToHexText(bytes), expected);
    }

    // The text of a log line comes from the bytes, not from what was typed, so 2c returns as 2C.
    void lower_case_request_text_is_logged_in_upper_case() {
        const std::optional<QByteArray> bytes =
            HexTextToBytes(QStringLiteral("01 03 00 2c 00 01"), QStringLiteral(" "));
        QVERIFY(bytes.has_value());
        QCOMPARE(BytesToHexText(*bytes), QStringLiteral("01 03 00 2C 00 01"));
    }
};

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hextext.moc"
