/*
 * Pins the Modbus requests for a temperature module down to the last byte, first as spaced hex
 * text and later as raw bytes. The tests climb from the bottom: number to two hex digits, register
 * id and index to address, then whole read, write and block write requests built from these. The
 * expected frames are literals, so a change in the register map shows up here as a changed frame.
 * Nothing is sent and no state is shared between tests, so they can run alone or in any order.
 */
#include <QTest>
#include <limits>

#include "protocol/hextext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"

using namespace tq;

// Qt Test runs each private slot as a test and takes the slot of the same name plus _data as the
// source of its rows. Rename such a pair together, and keep the name and type in each QFETCH equal
// to those in addColumn, since a test cannot fetch a column that does not match.
class TestRequests : public QObject {
    Q_OBJECT

private slots:
    // TwoDigitHex has to work modulo 256 rather than refuse or clamp: 300 is 0x12C, so 2C is left,
    // and 256 gives the same text as 0. A caller that must tell such values apart has to do it
    // before the call.
    void two_digit_hex_keeps_the_low_byte_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << "00";
        QTest::newRow("10") << qint64(10) << "0A";
        QTest::newRow("17") << qint64(17) << "11";
        QTest::newRow("254") << qint64(254) << "FE";
        QTest::newRow("255") << qint64(255) << "FF";
        QTest::newRow("256") << qint64(256) << "00";
        QTest::newRow("300") << qint64(300) << "2C";
        // Negative numbers follow two's complement: -1 has all bits set and ends in FF, while -256
        // ends in eight zero bits and gives 00.
        QTest::newRow("-1") << qint64(-1) << "FF";
        QTest::newRow("-256") << qint64(-256) << "00";
        // The two ends of the range catch code that narrows the value or takes its absolute value,
        // as the minimum has no positive counterpart in 64 bits.
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "FF";
        QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << "00";
    }
    void two_digit_hex_keeps_the_low_byte() {
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(TwoDigitHex(value), expected);
    }

    // The index counts from 0. Groups with one register per channel or relay add it to their first
    // address, so CH8 temperature is 40 + 7 = 47; the single registers are asked for with index 0.
    void register_addresses_data() {
        QTest::addColumn<RegisterId>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("address");  // decimal, as the register list gives it

        QTest::newRow("probe") << RegisterId::Probe << 0 << 0;
        QTest::newRow("station address") << RegisterId::StationAddress << 0 << 30;
        QTest::newRow("baud code") << RegisterId::BaudCode << 0 << 31;
        QTest::newRow("device temperature") << RegisterId::DeviceTemperature << 0 << 32;
        QTest::newRow("hardware ID") << RegisterId::HardwareId << 0 << 33;
        QTest::newRow("stop bits") << RegisterId::StopBitsCode << 0 << 34;
        QTest::newRow("parity") << RegisterId::ParityCode << 0 << 35;
        QTest::newRow("restart") << RegisterId::Restart << 0 << 37;
        QTest::newRow("CH1 temperature") << RegisterId::ChannelTemperature << 0 << 40;
        QTest::newRow("CH8 temperature") << RegisterId::ChannelTemperature << 7 << 47;
        QTest::newRow("CH1 input type") << RegisterId::InputType << 0 << 220;
        // The index does not move this address: channel 5 gives 220 just as channel 1 does. The
        // block write is what reaches eight input type registers, starting from the same 220.
        QTest::newRow("CH5 input type") << RegisterId::InputType << 4 << 220;
        QTest::newRow("communication reset") << RegisterId::CommReset << 0 << 265;
        // Offsets have two register groups: this block starts at 500, the ChannelOffset registers
        // at 760. Channel 8 is 507 here and 767 there, so one id cannot stand in for the other.
        QTest::newRow("offset block CH8") << RegisterId::OffsetBlock << 7 << 507;
        QTest::newRow("CH8 enable") << RegisterId::ChannelEnable << 7 << 607;
        QTest::newRow("CH1 high resolution") << RegisterId::HighResTemperature << 0 << 680;
        // A high resolution value takes two registers, so the step is two: 680 + 3 * 2 = 686. A
        // step of one would give 683, the second half of channel 2.
        QTest::newRow("CH4 high resolution") << RegisterId::HighResTemperature << 3 << 686;
        QTest::newRow("CH8 offset") << RegisterId::ChannelOffset << 7 << 767;
        QTest::newRow("RY4 mode") << RegisterId::RelayMode << 3 << 903;
        QTest::newRow("RY4 input source") << RegisterId::RelayInputSource << 3 << 923;
        // In decimal this is 943, or 940 + 3, twenty below the lower limit of the same relay.
        QTest::newRow("RY4 upper limit") << RegisterId::RelayUpperLimit << 3 << 0x03AF;
        QTest::newRow("RY4 lower limit") << RegisterId::RelayLowerLimit << 3 << 963;
        QTest::newRow("RY4 switch") << RegisterId::RelaySwitch << 3 << 983;
    }
    void register_addresses() {
        QFETCH(RegisterId, id);
        QFETCH(int, index);
        QFETCH(int, address);
        // The cast brings the address to the column's type, so both sides of the comparison are
        // int.
        QCOMPARE(int(RegisterAddress(id, index)), address);
    }

    // Walks the table by id: for id i, Register must return the row that calls itself i. A row
    // added, removed or moved without the same change to the enum fails here.
    void every_group_has_its_row_and_only_the_temperatures_report_sensor_errors() {
        int withSensorError = 0;
        for (int i = 0; i < RegisterGroupCount; ++i) {
            // The cast holds only while the ids run without gaps from 0 to RegisterGroupCount - 1.
            const RegisterGroup& group = Register(static_cast<RegisterId>(i));
            QCOMPARE(int(group.id), i);
            if (group.hasSensorError) ++withSensorError;
        }
        QVERIFY(Register(RegisterId::DeviceTemperature).hasSensorError);
        QVERIFY(Register(RegisterId::ChannelTemperature).hasSensorError);
        QVERIFY(Register(RegisterId::HighResTemperature).hasSensorError);
        // The three groups named above have the flag and the total is three, so no other group can
        // have it. A further group with the flag needs a check of its own above and a higher count
        // here.
        QCOMPARE(withSensorError, 3);
    }

    // The requests are built here while rows are collected, and reads() only compares text. A read
    // is station, function 03, first register and register count, the last two as two bytes with
    // the high byte first: address 30 becomes 00 1E.
    void reads_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        const QString s = QStringLiteral("01");

        // The probe takes no station argument: it goes out to 00 and asks for five registers from
        // address 0.
        QTest::newRow("probe") << ProbeRequest() << "00 03 00 00 00 05";
        QTest::newRow("station address")
            << ReadRequest(s, RegisterId::StationAddress) << "01 03 00 1E 00 01";
        QTest::newRow("baud code") << ReadRequest(s, RegisterId::BaudCode) << "01 03 00 1F 00 01";
        QTest::newRow("device temperature")
            << ReadRequest(s, RegisterId::DeviceTemperature) << "01 03 00 20 00 01";
        QTest::newRow("hardware ID")
            << ReadRequest(s, RegisterId::HardwareId) << "01 03 00 21 00 01";
        QTest::newRow("stop bits")
            << ReadRequest(s, RegisterId::StopBitsCode) << "01 03 00 22 00 01";
        QTest::newRow("parity") << ReadRequest(s, RegisterId::ParityCode) << "01 03 00 23 00 01";
        QTest::newRow("CH1 temperature")
            << ReadRequest(s, RegisterId::ChannelTemperature, 0) << "01 03 00 28 00 01";
        QTest::newRow("CH5 temperature")
            << ReadRequest(s, RegisterId::ChannelTemperature, 4) << "01 03 00 2C 00 01";
        QTest::newRow("CH8 temperature")
            << ReadRequest(s, RegisterId::ChannelTemperature, 7) << "01 03 00 2F 00 01";
        // The count is 2 because one value spans two registers. For the same reason channel 2
        // starts at 02 AA, not 02 A9.
        QTest::newRow("CH1 high resolution")
            << ReadRequest(s, RegisterId::HighResTemperature, 0) << "01 03 02 A8 00 02";
        QTest::newRow("CH2 high resolution")
            << ReadRequest(s, RegisterId::HighResTemperature, 1) << "01 03 02 AA 00 02";
        QTest::newRow("CH4 high resolution")
            << ReadRequest(s, RegisterId::HighResTemperature, 3) << "01 03 02 AE 00 02";
        // A block read takes no index and starts at the group's first register: 00 28 is 40, and a
        // count of 8 covers 40 to 47.
        QTest::newRow("all temperatures")
            << ReadBlockRequest(s, RegisterId::ChannelTemperature) << "01 03 00 28 00 08";
        // Eight registers hold four channels here, two registers each, from 680 to 687.
        QTest::newRow("all high resolution")
            << ReadBlockRequest(s, RegisterId::HighResTemperature) << "01 03 02 A8 00 08";
        QTest::newRow("CH1 input type")
            << ReadRequest(s, RegisterId::InputType, 0) << "01 03 00 DC 00 01";
        QTest::newRow("CH5 input type still 00 DC")
            << ReadRequest(s, RegisterId::InputType, 4) << "01 03 00 DC 00 01";
        QTest::newRow("CH1 enable")
            << ReadRequest(s, RegisterId::ChannelEnable, 0) << "01 03 02 58 00 01";
        QTest::newRow("CH8 enable")
            << ReadRequest(s, RegisterId::ChannelEnable, 7) << "01 03 02 5F 00 01";
        QTest::newRow("CH1 offset")
            << ReadRequest(s, RegisterId::ChannelOffset, 0) << "01 03 02 F8 00 01";
        QTest::newRow("CH8 offset")
            << ReadRequest(s, RegisterId::ChannelOffset, 7) << "01 03 02 FF 00 01";
        QTest::newRow("RY1 mode") << ReadRequest(s, RegisterId::RelayMode, 0)
                                  << "01 03 03 84 00 01";
        QTest::newRow("RY4 mode") << ReadRequest(s, RegisterId::RelayMode, 3)
                                  << "01 03 03 87 00 01";
        QTest::newRow("RY1 input source")
            << ReadRequest(s, RegisterId::RelayInputSource, 0) << "01 03 03 98 00 01";
        QTest::newRow("RY4 input source")
            << ReadRequest(s, RegisterId::RelayInputSource, 3) << "01 03 03 9B 00 01";
        QTest::newRow("RY1 upper limit")
            << ReadRequest(s, RegisterId::RelayUpperLimit, 0) << "01 03 03 AC 00 01";
        QTest::newRow("RY4 upper limit")
            << ReadRequest(s, RegisterId::RelayUpperLimit, 3) << "01 03 03 AF 00 01";
        QTest::newRow("RY1 lower limit")
            << ReadRequest(s, RegisterId::RelayLowerLimit, 0) << "01 03 03 C0 00 01";
        QTest::newRow("RY4 lower limit")
            << ReadRequest(s, RegisterId::RelayLowerLimit, 3) << "01 03 03 C3 00 01";
    }
    void reads() {
        QFETCH(QString, request);
        QFETCH(QString, expected);
        QCOMPARE(request, expected);
    }

    // A single write is station, function 06, address and one 16-bit value. The index comes before
    // the value in the call; both are plain numbers, so swapping them still compiles and only the
    // expected text would show it.
    void single_writes_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        const QString s = QStringLiteral("01");

        QTest::newRow("station address 254")
            << WriteSingleRequest(s, RegisterId::StationAddress, 0, 254) << "01 06 00 1E 00 FE";
        // The value keeps all its 16 bits: 300 goes out as 01 2C. Only the leading station byte is
        // cut down to eight bits, by TwoDigitHex.
        QTest::newRow("station address 300")
            << WriteSingleRequest(s, RegisterId::StationAddress, 0, 300) << "01 06 00 1E 01 2C";
        // The register takes a code, not the rate, so 9600 is written as 5.
        QTest::newRow("baud code 9600")
            << WriteSingleRequest(s, RegisterId::BaudCode, 0, 5) << "01 06 00 1F 00 05";
        QTest::newRow("stop bits 2.0")
            << WriteSingleRequest(s, RegisterId::StopBitsCode, 0, 2) << "01 06 00 22 00 02";
        QTest::newRow("parity odd")
            << WriteSingleRequest(s, RegisterId::ParityCode, 0, 1) << "01 06 00 23 00 01";
        // The restart and communication reset keys are each other's bytes swapped. A writer that
        // put the low byte first would send one key in place of the other, and both rows would
        // fail.
        QTest::newRow("restart") << WriteSingleRequest(s, RegisterId::Restart, 0, RestartKey)
                                 << "01 06 00 25 5A A5";
        QTest::newRow("communication reset")
            << WriteSingleRequest(s, RegisterId::CommReset, 0, CommResetKey) << "01 06 01 09 A5 5A";
        QTest::newRow("CH5 input type still 00 DC")
            << WriteSingleRequest(s, RegisterId::InputType, 4, 0x10) << "01 06 00 DC 00 10";
        QTest::newRow("CH8 enable on")
            << WriteSingleRequest(s, RegisterId::ChannelEnable, 7, 1) << "01 06 02 5F 00 01";
        // Offsets are in tenths and negative ones in two's complement: -1.0 is -10, or FF F6, and
        // 12.7 is 127, or 00 7F. The first argument is the channel index; there is none for the
        // station, which is 00.
        QTest::newRow("CH1 offset -1.0")
            << ChannelOffsetWriteRequest(0, 0xFFF6) << "00 06 02 F8 FF F6";
        QTest::newRow("CH8 offset 12.7")
            << ChannelOffsetWriteRequest(7, 0x007F) << "00 06 02 FF 00 7F";
        QTest::newRow("RY2 mode temperature control")
            << WriteSingleRequest(s, RegisterId::RelayMode, 1, 1) << "01 06 03 85 00 01";
        // The relay index counts from 0 but the value counts channels from 1: RY3 is index 2, so
        // 03 98 + 2 = 03 9A, while CH8 is written as 8.
        QTest::newRow("RY3 input source CH8")
            << WriteSingleRequest(s, RegisterId::RelayInputSource, 2, 8) << "01 06 03 9A 00 08";
        // The limits use tenths as well, and these two rows are the ends of the signed 16-bit
        // range: -32768 is 80 00 and 32767 is 7F FF.
        QTest::newRow("RY4 upper limit -3276.8")
            << WriteSingleRequest(s, RegisterId::RelayUpperLimit, 3, 0x8000) << "01 06 03 AF 80 00";
        QTest::newRow("RY4 upper limit 3276.7")
            << WriteSingleRequest(s, RegisterId::RelayUpperLimit, 3, 0x7FFF) << "01 06 03 AF 7F FF";
        QTest::newRow("RY1 lower limit 23.5")
            << WriteSingleRequest(s, RegisterId::RelayLowerLimit, 0, 0x00EB) << "01 06 03 C0 00 EB";
        QTest::newRow("RY1 on") << WriteSingleRequest(s, RegisterId::RelaySwitch, 0, 1)
                                << "01 06 03 D4 00 01";
        QTest::newRow("RY4 off") << WriteSingleRequest(s, RegisterId::RelaySwitch, 3, 0)
                                 << "01 06 03 D7 00 00";
    }
    void single_writes() {
        QFETCH(QString, request);
        QFETCH(QString, expected);
        QCOMPARE(request, expected);
    }

    // A block write is station, function 10, first register, register count, byte count and the
    // data. Eight registers of two bytes make 16 bytes, hence the 10 in hex after 00 08.
    void block_writes_repeat_one_low_byte_in_eight_registers_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        const QString s = QStringLiteral("01");

        QTest::newRow("all input types")
            << WriteBlockRequest(s, RegisterId::InputType, 0x0B)
            << "01 10 00 DC 00 08 10 00 0B 00 0B 00 0B 00 0B 00 0B 00 0B 00 0B 00 0B";
        QTest::newRow("all channel enables")
            << WriteBlockRequest(s, RegisterId::ChannelEnable, 1)
            << "01 10 02 58 00 08 10 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01";
        // This group carries an offset as one byte under a high byte of 00, so -1.0 is 00 F6 here
        // where the single write sends FF F6. The address 01 F4 is 500, the start of the offset
        // block.
        QTest::newRow("all offsets -1.0 go to the offset block")
            << WriteBlockRequest(s, RegisterId::OffsetBlock, 0xF6)
            << "01 10 01 F4 00 08 10 00 F6 00 F6 00 F6 00 F6 00 F6 00 F6 00 F6 00 F6";
        // Given a list, the builder writes one value per register in list order. All eight values
        // differ, so a repeated or misplaced one would show.
        QTest::newRow("eight input types of their own")
            << WriteBlockRequest(s, RegisterId::InputType,
                                 QList<quint16>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x0B})
            << "01 10 00 DC 00 08 10 00 10 00 11 00 12 00 13 00 14 00 15 00 16 00 0B";
    }
    void block_writes_repeat_one_low_byte_in_eight_registers() {
        QFETCH(QString, request);
        QFETCH(QString, expected);
        QCOMPARE(request, expected);
    }

    // ReadRequest takes the station as text, so TwoDigitHex cuts the number down first: 300 leads
    // the request as 2C, which is station 44.
    void requests_begin_with_the_station_byte_data() {
        QTest::addColumn<qint64>("box");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << "00 03 00 1E 00 01";
        QTest::newRow("1") << qint64(1) << "01 03 00 1E 00 01";
        QTest::newRow("254") << qint64(254) << "FE 03 00 1E 00 01";
        QTest::newRow("300") << qint64(300) << "2C 03 00 1E 00 01";
    }
    void requests_begin_with_the_station_byte() {
        QFETCH(qint64, box);
        QFETCH(QString, expected);
        QCOMPARE(ReadRequest(TwoDigitHex(box), RegisterId::StationAddress), expected);
    }

    // The other builders that take a station must lead with the same text. Each check uses a
    // different one, with 254, 300 and 0 as stations.
    void station_byte_also_leads_block_and_write_requests() {
        const QString station = TwoDigitHex(254);
        QCOMPARE(ReadBlockRequest(station, RegisterId::ChannelTemperature),
                 QStringLiteral("FE 03 00 28 00 08"));
        QCOMPARE(WriteSingleRequest(TwoDigitHex(300), RegisterId::RelaySwitch, 0, 1),
                 QStringLiteral("2C 06 03 D4 00 01"));
        QCOMPARE(
            WriteBlockRequest(TwoDigitHex(0), RegisterId::OffsetBlock, 0x7F),
            QStringLiteral("00 10 01 F4 00 08 10 00 7F 00 7F 00 7F 00 7F 00 7F 00 7F 00 7F 00 7F"));
    }

    // The byte builders take the station as a number and must give the same frames as the text
    // builders. They leave the CRC out; WithCrc adds it.
    void requests_as_bytes_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        // fromHex skips characters that are not hex digits, so the spaces in the longer literals
        // only group the registers.
        const auto hex = [](const char* text) { return QByteArray::fromHex(text); };

        QTest::newRow("probe") << ProbeRequestBytes() << hex("000300000005");
        // ProbeFrame already ends in its two CRC bytes, eight bytes in all, so it must not go
        // through WithCrc again.
        QTest::newRow("probe with its CRC, as the scan writes it")
            << ProbeFrame() << hex("0003000000058418");
        QTest::newRow("station address at station 1")
            << ReadRequestBytes(1, RegisterId::StationAddress) << hex("0103001E0001");
        QTest::newRow("station address with its CRC, as it goes on the line")
            << WithCrc(ReadRequestBytes(1, RegisterId::StationAddress)) << hex("0103001E0001E40C");
        QTest::newRow("CH4 high resolution at station 254")
            << ReadRequestBytes(254, RegisterId::HighResTemperature, 3) << hex("FE0302AE0002");
        QTest::newRow("CH5 input type still 00 DC")
            << ReadRequestBytes(1, RegisterId::InputType, 4) << hex("010300DC0001");
        QTest::newRow("all temperatures")
            << ReadBlockRequestBytes(1, RegisterId::ChannelTemperature) << hex("010300280008");
        QTest::newRow("all high resolution at station 0")
            << ReadBlockRequestBytes(0, RegisterId::HighResTemperature) << hex("000302A80008");
        QTest::newRow("restart") << WriteSingleRequestBytes(1, RegisterId::Restart, 0, RestartKey)
                                 << hex("010600255AA5");
        QTest::newRow("RY4 upper limit -3276.8")
            << WriteSingleRequestBytes(1, RegisterId::RelayUpperLimit, 3, 0x8000)
            << hex("010603AF8000");
        QTest::newRow("CH1 offset -1.0 to station 00")
            << ChannelOffsetWriteRequestBytes(0, 0xFFF6) << hex("000602F8FFF6");
        QTest::newRow("all offsets -1.0 go to the offset block")
            << WriteBlockRequestBytes(1, RegisterId::OffsetBlock, quint8(0xF6))
            << hex("011001F4000810 00F6 00F6 00F6 00F6 00F6 00F6 00F6 00F6");
        QTest::newRow("eight input types of their own")
            << WriteBlockRequestBytes(
                   2, RegisterId::InputType,
                   QList<quint16>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x0B})
            << hex("021000DC000810 0010 0011 0012 0013 0014 0015 0016 000B");
    }
    void requests_as_bytes() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        // Both sides get the same conversion, so this is equality of the bytes, with a failure
        // message that shows hex digits.
        QCOMPARE(request.toHex().toUpper(), expected.toHex().toUpper());
    }

    void request_texts_are_the_bytes_after_the_station_text_as_given() {
        // The window's station box gives its own two digits; they lead the text unchanged.
        QCOMPARE(ReadRequest(QStringLiteral("0A"), RegisterId::BaudCode),
                 QStringLiteral("0A 03 00 1F 00 01"));
        QCOMPARE(WriteSingleRequest(QStringLiteral("7F"), RegisterId::RelaySwitch, 3, 1),
                 QStringLiteral("7F 06 03 D7 00 01"));
    }

    void channel_offset_write_goes_to_station_zero_whatever_the_box() {
        // With the station box at 5 every other request begins 05; this one does not.
        QCOMPARE(ReadRequest(TwoDigitHex(5), RegisterId::ChannelOffset, 2),
                 QStringLiteral("05 03 02 FA 00 01"));
        // This looks at the station, the function and the high address byte alone; the next line
        // compares the whole request, where channel index 2 gives 760 + 2 = 762, or 02 FA.
        QVERIFY(ChannelOffsetWriteRequest(2, 0xFFF6).startsWith(QStringLiteral("00 06 02 ")));
        QCOMPARE(ChannelOffsetWriteRequest(2, 0xFFF6), QStringLiteral("00 06 02 FA FF F6"));
    }
};

QTEST_APPLESS_MAIN(TestRequests)
#include "tst_requests.moc"
