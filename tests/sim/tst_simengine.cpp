// The slave engine and the module behind it, on virtual time: request bytes
// in, reply bytes out. Every frame is written out by hand, CRC included.
#include <QtTest>

#include "protocol/hextext.h"
#include "simrig.h"

using namespace tq::sim;
using tq::sim::test::SimRig;
using tq::sim::test::TestSetup;

// Each test, and each data row, gets a new SimRig: one module at station 1 with hardware ID 1234,
// 9600 8N1, switched on at virtual time 0. ask() moves the clock on by 10 ms, which ends a frame;
// tests that need finer timing call receive() and advance the clock themselves.
class TestSlaveEngine : public QObject {
    Q_OBJECT

private slots:
    void reads_every_register_group_data();
    void reads_every_register_group();
    void writes_every_writable_group_and_reads_it_back_data();
    void writes_every_writable_group_and_reads_it_back();
    void offset_shows_in_the_tenths_and_the_hundredths();
    void switched_off_channel_reads_zero();
    void answers_faulty_requests_with_exceptions_data();
    void answers_faulty_requests_with_exceptions();
    void block_write_with_one_bad_value_changes_nothing();
    void accepts_the_input_types_of_its_model_only_data();
    void accepts_the_input_types_of_its_model_only();
    void answers_its_own_station_and_station_zero_only_data();
    void answers_its_own_station_and_station_zero_only();
    void ignores_frame_with_wrong_crc();
    void joins_pieces_of_one_request_and_separates_back_to_back_requests();
    void drops_a_request_broken_by_a_pause();
    void restart_echoes_then_stays_silent_for_about_a_second();
    void serial_settings_take_effect_at_the_next_restart();
    void communication_reset_only_within_two_seconds_of_power_on_data();
    void communication_reset_only_within_two_seconds_of_power_on();
    void communication_reset_brings_back_the_defaults_at_once();
    void drop_fault_leaves_requests_unanswered();
    void delay_fault_holds_the_reply_back();
    void split_fault_sends_the_reply_in_two_bursts();
    void twice_fault_sends_the_reply_twice();
    void echo_fault_repeats_the_request_before_the_reply();
    void paced_replies_leave_after_the_line_time_of_request_and_reply();
    void faults_combine();
    void line_mismatch_gives_silence();
    void line_mismatch_with_garbage_gives_noise_that_is_no_frame();
    void logs_every_request_and_reply_as_hex_text();
};

void TestSlaveEngine::reads_every_register_group_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Room 23.00 degrees at time 0 (no drift yet): tenths 00E6, hundredths 000008FC.
    QTest::newRow("probe block") << QByteArray::fromHex("01030000000585c9")
                                 << QByteArray::fromHex("01030a742000520100000000008c9d");
    // A read reply is station, function, byte count, data and CRC: here 01, 03, 02, then 0001.
    QTest::newRow("station address")
        << QByteArray::fromHex("0103001e0001e40c") << QByteArray::fromHex("01030200017984");
    // The register holds a code and not the rate itself; 5 stands for 9600.
    QTest::newRow("baud code 9600")
        << QByteArray::fromHex("0103001f0001b5cc") << QByteArray::fromHex("01030200057847");
    // 00FA is 250, in tenths of a degree 25.0.
    QTest::newRow("device temperature 25.0")
        << QByteArray::fromHex("01030020000185c0") << QByteArray::fromHex("01030200fa3807");
    QTest::newRow("hardware ID") << QByteArray::fromHex("010300210001d400")
                                 << QByteArray::fromHex("0103021234b533");
    QTest::newRow("stop bits 1") << QByteArray::fromHex("0103002200012400")
                                 << QByteArray::fromHex("0103020000b844");
    QTest::newRow("parity none") << QByteArray::fromHex("01030023000175c0")
                                 << QByteArray::fromHex("0103020000b844");
    QTest::newRow("CH1 temperature")
        << QByteArray::fromHex("0103002800010402") << QByteArray::fromHex("01030200e639ce");
    QTest::newRow("CH8 temperature")
        << QByteArray::fromHex("0103002f0001b5c3") << QByteArray::fromHex("01030200e639ce");
    // Eight registers from 0x0028, one per channel, so the byte count is 16 (0x10).
    QTest::newRow("all temperatures")
        << QByteArray::fromHex("010300280008c404")
        << QByteArray::fromHex("01031000e600e600e600e600e600e600e600e6b0fe");
    QTest::newRow("input type") << QByteArray::fromHex("010300dc000145f0")
                                << QByteArray::fromHex("0103020000b844");
    QTest::newRow("all input types")
        << QByteArray::fromHex("010300dc000885f6")
        << QByteArray::fromHex("01031000000000000000000000000000000000e459");
    // Channel registers lie side by side: CH8 is 0x0258 + 7 = 0x025F.
    QTest::newRow("CH8 enable") << QByteArray::fromHex("0103025f0001b5a0")
                                << QByteArray::fromHex("01030200017984");
    QTest::newRow("all enables") << QByteArray::fromHex("010302580008c467")
                                 << QByteArray::fromHex(
                                        "0103100001000100010001000100010001000193b4");
    // High-resolution values take two registers, the high word first: 0000 08FC is 2300
    // hundredths, 23.00 degrees.
    QTest::newRow("CH1 high resolution")
        << QByteArray::fromHex("010302a800024453") << QByteArray::fromHex("010304000008fcfdb2");
    // With two registers per channel, CH4 starts at 0x02A8 + 2 * 3 = 0x02AE.
    QTest::newRow("CH4 high resolution")
        << QByteArray::fromHex("010302ae0002a452") << QByteArray::fromHex("010304000008fcfdb2");
    // The block has eight registers and so covers four channels, not eight.
    QTest::newRow("all high resolution")
        << QByteArray::fromHex("010302a80008c454")
        << QByteArray::fromHex("010310000008fc000008fc000008fc000008fc3a9f");
    QTest::newRow("CH3 offset") << QByteArray::fromHex("010302fa0001a583")
                                << QByteArray::fromHex("0103020000b844");
    QTest::newRow("RY1 mode") << QByteArray::fromHex("010303840001c467")
                              << QByteArray::fromHex("0103020000b844");
    QTest::newRow("RY4 input source")
        << QByteArray::fromHex("0103039b0001f5a1") << QByteArray::fromHex("0103020000b844");
    // 012C is 300 tenths.
    QTest::newRow("RY1 upper limit 30.0")
        << QByteArray::fromHex("010303ac0001446f") << QByteArray::fromHex("010302012cb809");
    QTest::newRow("RY2 lower limit 20.0")
        << QByteArray::fromHex("010303c10001d5b2") << QByteArray::fromHex("01030200c8b9d2");
    // One read may cross from group to group as long as no address is missing. It returns station
    // 1, baud code 5, 25.0 degrees, ID 1234, stop bits 0 and parity 0.
    QTest::newRow("station to parity in one read")
        << QByteArray::fromHex("0103001e0006a5ce")
        << QByteArray::fromHex("01030c0001000500fa1234000000004065");
}

void TestSlaveEngine::reads_every_register_group() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimRig rig;
    QCOMPARE(rig.ask(request).toHex(' '), reply.toHex(' '));
}

void TestSlaveEngine::writes_every_writable_group_and_reads_it_back_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("readReply");
    const QByteArray echo;  // an empty reply column stands for the echoed request
    // The reply to the read shows the stored value. The module itself stays at station 1 until a
    // restart, so the read is still addressed to 01.
    QTest::newRow("station address 5")
        << QByteArray::fromHex("0106001e000529cf") << echo
        << QByteArray::fromHex("0103001e0001e40c") << QByteArray::fromHex("01030200057847");
    QTest::newRow("baud code 6") << QByteArray::fromHex("0106001f0006380e") << echo
                                 << QByteArray::fromHex("0103001f0001b5cc")
                                 << QByteArray::fromHex("01030200063846");
    QTest::newRow("stop bits 2.0")
        << QByteArray::fromHex("010600220002a801") << echo
        << QByteArray::fromHex("0103002200012400") << QByteArray::fromHex("01030200023985");
    QTest::newRow("parity odd") << QByteArray::fromHex("010600230001b9c0") << echo
                                << QByteArray::fromHex("01030023000175c0")
                                << QByteArray::fromHex("01030200017984");
    QTest::newRow("input type 12")
        << QByteArray::fromHex("010600dc000c4835") << echo
        << QByteArray::fromHex("010300dc000145f0") << QByteArray::fromHex("010302000cb841");
    // A block write is not echoed. The reply has only the first address and the number of
    // registers, so these rows fill the reply column.
    QTest::newRow("all input types 11")
        << QByteArray::fromHex("011000dc000810000b000b000b000b000b000b000b000bf21e")
        << QByteArray::fromHex("011000dc00080035") << QByteArray::fromHex("010300dc000885f6")
        << QByteArray::fromHex("010310000b000b000b000b000b000b000b000bccc5");
    QTest::newRow("CH3 off") << QByteArray::fromHex("0106025a0000a861") << echo
                             << QByteArray::fromHex("0103025a0001a5a1")
                             << QByteArray::fromHex("0103020000b844");
    QTest::newRow("all channels off")
        << QByteArray::fromHex("0110025800081000000000000000000000000000000000173a")
        << QByteArray::fromHex("01100258000841a4") << QByteArray::fromHex("010302580008c467")
        << QByteArray::fromHex("01031000000000000000000000000000000000e459");
    // Written through station 00 and read back through station 01: the same module answers both.
    QTest::newRow("CH1 offset -1.0 to station 00")
        << QByteArray::fromHex("000602f8fff6c9e4") << echo
        << QByteArray::fromHex("010302f800010443") << QByteArray::fromHex("010302fff679f2");
    // This block takes each offset as a signed byte in the low half of a register: 00F6 is -10.
    // Read back from the channel offsets it is a full 16-bit number, FFF6.
    QTest::newRow("offset block -1.0 shows in every channel offset")
        << QByteArray::fromHex("011001f400081000f600f600f600f600f600f600f600f69f4d")
        << QByteArray::fromHex("011001f4000881c1") << QByteArray::fromHex("010302f80008c445")
        << QByteArray::fromHex("010310fff6fff6fff6fff6fff6fff6fff6fff6612f");
    QTest::newRow("RY1 temperature control")
        << QByteArray::fromHex("0106038400010867") << echo
        << QByteArray::fromHex("010303840001c467") << QByteArray::fromHex("01030200017984");
    // Source 8 selects CH8. RY2 has the second register of the group, 0x0399.
    QTest::newRow("RY2 source CH8")
        << QByteArray::fromHex("0106039900085867") << echo
        << QByteArray::fromHex("0103039900015461") << QByteArray::fromHex("0103020008b982");
    // 8000 is -32768, the lowest signed 16-bit value; the next row takes the highest, 7FFF.
    QTest::newRow("RY4 upper limit -3276.8")
        << QByteArray::fromHex("010603af8000d86f") << echo
        << QByteArray::fromHex("010303af0001b46f") << QByteArray::fromHex("0103028000d984");
    QTest::newRow("RY3 lower limit 3276.7")
        << QByteArray::fromHex("010603c27fff4802") << echo
        << QByteArray::fromHex("010303c2000125b2") << QByteArray::fromHex("0103027fffd834");
}

void TestSlaveEngine::writes_every_writable_group_and_reads_it_back() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, readReply);
    SimRig rig;
    // An empty reply column stands for the echo, so the request itself is expected.
    QCOMPARE(rig.ask(write).toHex(' '), (reply.isEmpty() ? write : reply).toHex(' '));
    QCOMPARE(rig.ask(read).toHex(' '), readReply.toHex(' '));
}

void TestSlaveEngine::offset_shows_in_the_tenths_and_the_hundredths() {
    SimRig rig;
    rig.ask(QByteArray::fromHex("000602f8fff6c9e4"));  // CH1 offset -1.0
    // The offset is in tenths: 230 - 10 = 220, which is 00DC.
    QCOMPARE(rig.ask(QByteArray::fromHex("0103002800010402")).toHex(' '),
             QByteArray::fromHex("01030200dcb9dd").toHex(' '));  // 22.0
    // The same offset counts ten times as much in hundredths: 2300 - 100 = 2200, which is 0898.
    QCOMPARE(rig.ask(QByteArray::fromHex("010302a800024453")).toHex(' '),
             QByteArray::fromHex("01030400000898fc59").toHex(' '));  // 22.00
}

void TestSlaveEngine::switched_off_channel_reads_zero() {
    SimRig rig;
    // Channel 3 is the third register in both groups: enable at 0x025A, temperature at 0x002A.
    rig.ask(QByteArray::fromHex("0106025a0000a861"));  // CH3 off
    QCOMPARE(rig.ask(QByteArray::fromHex("0103002a0001a5c2")).toHex(' '),
             QByteArray::fromHex("0103020000b844").toHex(' '));
}

void TestSlaveEngine::answers_faulty_requests_with_exceptions_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // An exception reply repeats the function with the top bit set (03 becomes 83, 06 becomes 86,
    // 10 becomes 90), followed by the exception code. The names here give the function and the
    // code.
    const QByteArray fn01 = QByteArray::fromHex("01840182c0");
    const QByteArray read02 = QByteArray::fromHex("018302c0f1");
    const QByteArray write02 = QByteArray::fromHex("018602c3a1");
    const QByteArray block02 = QByteArray::fromHex("019002cdc1");
    const QByteArray read03 = QByteArray::fromHex("0183030131");
    const QByteArray write03 = QByteArray::fromHex("0186030261");
    const QByteArray block03 = QByteArray::fromHex("0190030c01");

    QTest::newRow("01: function 04") << QByteArray::fromHex("01040000000131ca") << fn01;
    // The engine cannot tell the length of a request with this function, so only the pause within
    // ask() ends it.
    QTest::newRow("01: function 2B, ended by silence")
        << QByteArray::fromHex("012b0e01007077") << QByteArray::fromHex("01ab019ef0");

    QTest::newRow("02: read of the gap at 0x0024")
        << QByteArray::fromHex("010300240001c401") << read02;
    // Eight registers from 0x001E reach to 0x0025. The gap at 0x0024 refuses the whole read, not
    // just its end.
    QTest::newRow("02: read running into the gap")
        << QByteArray::fromHex("0103001e0008240a") << read02;
    // Nine registers where the block has eight: the last would be 0x02B0.
    QTest::newRow("02: read past the high-resolution block")
        << QByteArray::fromHex("010302a800090594") << read02;
    // The second register would lie behind 0xFFFF. The address must not wrap round to 0x0000,
    // which can be read.
    QTest::newRow("02: read past the end of the address space")
        << QByteArray::fromHex("0103ffff0002c42f") << read02;
    // This register, the offset block and the relay switches can be written but not read.
    QTest::newRow("02: read of the restart register")
        << QByteArray::fromHex("01030025000195c1") << read02;
    QTest::newRow("02: read of the offset block")
        << QByteArray::fromHex("010301f40001c404") << read02;
    QTest::newRow("02: read of a relay switch")
        << QByteArray::fromHex("010303d40001c476") << read02;
    QTest::newRow("02: write of the device temperature")
        << QByteArray::fromHex("01060020000149c0") << write02;
    QTest::newRow("02: write of the gap") << QByteArray::fromHex("0106002400010801") << write02;
    // The offset block takes block writes only, and the station address further down takes single
    // writes only.
    QTest::newRow("02: single write to the offset block")
        << QByteArray::fromHex("010601f400f64982") << write02;
    QTest::newRow("02: block write to the station address")
        << QByteArray::fromHex("0110001e000102000565ed") << block02;
    // Nine registers from 0x00DC end at 0x00E4, one behind the eight input types.
    QTest::newRow("02: block write past the input types")
        << QByteArray::fromHex("011000dc0009120000000000000000000000000000000000009f68") << block02;

    QTest::newRow("03: baud code 12") << QByteArray::fromHex("0106001f000cb809") << write03;
    // The low byte alone, 05, would be a valid code. The whole register counts.
    QTest::newRow("03: baud code with a high byte")
        << QByteArray::fromHex("0106001f0105799f") << write03;
    QTest::newRow("03: stop-bits code 3") << QByteArray::fromHex("01060022000369c1") << write03;
    QTest::newRow("03: parity code 3") << QByteArray::fromHex("0106002300033801") << write03;
    // 0 cannot be a module's own address, because requests to station 00 are answered by any
    // module.
    QTest::newRow("03: station address 0") << QByteArray::fromHex("0106001e0000e9cc") << write03;
    QTest::newRow("03: station address 255") << QByteArray::fromHex("0106001e00ffa98c") << write03;
    // The K model accepts this same type, see accepts_the_input_types_of_its_model_only.
    QTest::newRow("03: input type 0x10 on TQ7420R")
        << QByteArray::fromHex("010600dc001049fc") << write03;
    QTest::newRow("03: restart with a wrong key")
        << QByteArray::fromHex("0106002512349576") << write03;
    // A wrong key gives exception 03. The right key sent too late gives 04, see
    // communication_reset_only_within_two_seconds_of_power_on.
    QTest::newRow("03: communication reset with a wrong key")
        << QByteArray::fromHex("0106010912345543") << write03;
    // 0080 is 128 tenths, one more than a signed byte can hold.
    QTest::newRow("03: channel offset 12.8") << QByteArray::fromHex("010602f800800823") << write03;
    QTest::newRow("03: channel enable 2") << QByteArray::fromHex("0106025800028860") << write03;
    QTest::newRow("03: relay mode 2") << QByteArray::fromHex("0106038400024866") << write03;
    QTest::newRow("03: relay input source 9") << QByteArray::fromHex("010603980009c867") << write03;
    QTest::newRow("03: relay switch 2") << QByteArray::fromHex("010603d400024877") << write03;
    QTest::newRow("03: read of 0 registers") << QByteArray::fromHex("0103001e000025cc") << read03;
    // 007E is 126; Modbus allows at most 125 registers in one read. The range also runs over the
    // gap at 0x0024, so code 03 instead of 02 shows that the quantity is checked before the
    // addresses.
    QTest::newRow("03: read of 126 registers") << QByteArray::fromHex("01030000007ec5ea") << read03;
    // Two registers need four data bytes, but the byte count says 2.
    QTest::newRow("03: byte count not twice the quantity")
        << QByteArray::fromHex("011002580002020001490c") << block03;
    // In 12F6 the low byte alone would be a valid -1.0; the high byte makes it invalid.
    QTest::newRow("03: offset byte with a high byte 12")
        << QByteArray::fromHex("011001f400010212f62f02") << block03;
}

void TestSlaveEngine::answers_faulty_requests_with_exceptions() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimRig rig;
    QCOMPARE(rig.ask(request).toHex(' '), reply.toHex(' '));
}

void TestSlaveEngine::block_write_with_one_bad_value_changes_nothing() {
    SimRig rig;
    // CH1 type 1 is fine, CH2 type 0x10 is not a TQ7420R type.
    QCOMPARE(rig.ask(QByteArray::fromHex("011000dc00020400010010aeaa")).toHex(' '),
             QByteArray::fromHex("0190030c01").toHex(' '));
    // CH1 comes first in the block and its value was good, yet it still reads 0. So all values
    // have to be checked before the first is stored.
    QCOMPARE(rig.ask(QByteArray::fromHex("010300dc000145f0")).toHex(' '),
             QByteArray::fromHex("0103020000b844").toHex(' '));
}

void TestSlaveEngine::accepts_the_input_types_of_its_model_only_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("accepted");
    // The model passes through an int column and is cast back in the test.
    const int r = int(ModuleModel::R), p = int(ModuleModel::P), k = int(ModuleModel::K);
    QTest::newRow("R PT100") << r << QByteArray::fromHex("010600dc00004830") << true;
    QTest::newRow("R PT1000") << r << QByteArray::fromHex("010600dc000189f0") << true;
    QTest::newRow("R 0x0B") << r << QByteArray::fromHex("010600dc000b09f7") << true;
    QTest::newRow("R 0x0C") << r << QByteArray::fromHex("010600dc000c4835") << true;
    // The accepted codes have gaps: 0x01 and 0x0B are fine on this model, 0x02 is not.
    QTest::newRow("R 0x02") << r << QByteArray::fromHex("010600dc0002c9f1") << false;
    QTest::newRow("R K thermocouple") << r << QByteArray::fromHex("010600dc001049fc") << false;
    QTest::newRow("P PT1000") << p << QByteArray::fromHex("010600dc000189f0") << true;
    QTest::newRow("P 0x0B") << p << QByteArray::fromHex("010600dc000b09f7") << false;
    QTest::newRow("P 0x0C") << p << QByteArray::fromHex("010600dc000c4835") << false;
    QTest::newRow("K K thermocouple") << k << QByteArray::fromHex("010600dc001049fc") << true;
    QTest::newRow("K N thermocouple") << k << QByteArray::fromHex("010600dc0017083e") << true;
    QTest::newRow("K +-75 mV") << k << QByteArray::fromHex("010600dc000b09f7") << true;
    QTest::newRow("K +2 V") << k << QByteArray::fromHex("010600dc000c4835") << true;
    // 0x17 in the row above is accepted, 0x18 right after it is not.
    QTest::newRow("K 0x18") << k << QByteArray::fromHex("010600dc0018483a") << false;
    QTest::newRow("K PT100") << k << QByteArray::fromHex("010600dc00004830") << false;
}

void TestSlaveEngine::accepts_the_input_types_of_its_model_only() {
    QFETCH(int, model);
    QFETCH(QByteArray, request);
    QFETCH(bool, accepted);
    SimRig rig(TestSetup(static_cast<ModuleModel>(model)));
    // An accepted write is echoed. A refused one gives the same frame in each row, because the
    // exception reply contains neither address nor value.
    QCOMPARE(rig.ask(request).toHex(' '),
             (accepted ? request : QByteArray::fromHex("0186030261")).toHex(' '));
}

void TestSlaveEngine::answers_its_own_station_and_station_zero_only_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("own station 1")
        << QByteArray::fromHex("0103001e0001e40c") << QByteArray::fromHex("01030200017984");
    // The reply carries station 00 as in the request, and the data give the real station, 1.
    QTest::newRow("station 00, answered as 00")
        << QByteArray::fromHex("0003001e0001e5dd") << QByteArray::fromHex("00030200014444");
    QTest::newRow("station 2") << QByteArray::fromHex("0203001e0001e43f") << QByteArray();
    // 255 has no special meaning and is treated like any other foreign station.
    QTest::newRow("station 255") << QByteArray::fromHex("ff03001e0001f1d2") << QByteArray();
}

void TestSlaveEngine::answers_its_own_station_and_station_zero_only() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimRig rig;
    QCOMPARE(rig.ask(request).toHex(' '), reply.toHex(' '));
}

void TestSlaveEngine::ignores_frame_with_wrong_crc() {
    SimRig rig;
    // The last CRC byte is 0D instead of 0C, a single wrong bit. There is no exception reply
    // either: a frame with a wrong CRC gets no answer at all.
    QVERIFY(rig.ask(QByteArray::fromHex("0103001e0001e40d")).isEmpty());
    QVERIFY(rig.ask(QByteArray::fromHex("0103001e00010ce4")).isEmpty());  // CRC bytes swapped
    // A write is not carried out either.
    QVERIFY(rig.ask(QByteArray::fromHex("0106001f000cb808")).isEmpty());
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001f0001b5cc")).toHex(' '),
             QByteArray::fromHex("01030200057847").toHex(' '));
}

void TestSlaveEngine::joins_pieces_of_one_request_and_separates_back_to_back_requests() {
    SimRig rig;
    const QByteArray request = QByteArray::fromHex("0103001e0001e40c");
    // Pieces of 3, 4 and 1 bytes with 1 ms between them, less than the silence of about 3.6 ms
    // that ends a frame.
    rig.engine.receive(request.left(3));
    rig.clock.advance(1);
    rig.engine.receive(request.mid(3, 4));
    rig.clock.advance(1);
    // Seven of the eight bytes are in, and nothing may be answered yet.
    QVERIFY(rig.out.isEmpty());
    rig.engine.receive(request.mid(7));
    // The reply is there without any advance of the clock: the length of a read request is known,
    // so its last byte completes it.
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));

    // Two requests in one burst (the second a block write, whose length is in its byte count).
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001f0001b5cc") +
                     QByteArray::fromHex("01100258000810000000000000000000000000000000"
                                         "00173a"))
                 .toHex(' '),
             (QByteArray::fromHex("01030200057847") + QByteArray::fromHex("01100258000841a4"))
                 .toHex(' '));
}

void TestSlaveEngine::drops_a_request_broken_by_a_pause() {
    SimRig rig;
    const QByteArray request = QByteArray::fromHex("0103001e0001e40c");
    rig.engine.receive(request.left(4));
    rig.clock.advance(10);  // longer than 3.5 characters at 9600 baud
    // The second half arrives after the first has been dropped. Taken alone it is no valid
    // request; if the halves were still joined, a reply would come.
    rig.engine.receive(request.mid(4));
    // Clears the rest away as well, so that the whole request below starts a new frame.
    rig.clock.advance(10);
    QVERIFY(rig.out.isEmpty());
    QCOMPARE(rig.ask(request).toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::restart_echoes_then_stays_silent_for_about_a_second() {
    SimRig rig;
    const QByteArray restart = QByteArray::fromHex("010600255aa562da");
    // The echo is the last thing the module sends before it switches off.
    QCOMPARE(rig.ask(restart).toHex(' '), restart.toHex(' '));
    QVERIFY(!rig.module.isPoweredOn());
    const QByteArray read = QByteArray::fromHex("0103001e0001e40c");
    QVERIFY(rig.ask(read).isEmpty());  // 10 ms after
    rig.clock.advance(970);
    QVERIFY(rig.ask(read).isEmpty());  // 990 ms after
    // The request before this took the clock to 1000 ms, this step takes it to 1010. The test thus
    // allows a silence that ends anywhere after 990 and up to 1010 ms.
    rig.clock.advance(10);
    QVERIFY(rig.module.isPoweredOn());
    QCOMPARE(rig.ask(read).toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::serial_settings_take_effect_at_the_next_restart() {
    SimRig rig;
    rig.ask(QByteArray::fromHex("0106001e000529cf"));  // station 5
    rig.ask(QByteArray::fromHex("0106001f0006380e"));  // 19200
    rig.ask(QByteArray::fromHex("010600230001b9c0"));  // odd
    rig.ask(QByteArray::fromHex("010600220002a801"));  // 2 stop bits
    // All four values are stored, but the settings in force are still the defaults.
    QCOMPARE(rig.module.lineSettings(), SerialSettings{});
    // Read through the old station 1, the register already shows the stored 5.
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).toHex(' '),
             QByteArray::fromHex("01030200057847").toHex(' '));

    // Still sent to station 1, since the move to 5 happens only with this restart.
    rig.ask(QByteArray::fromHex("010600255aa562da"));  // restart
    rig.clock.advance(Module::RestartSilenceMs);
    // The order is station, baud code, parity, stop bits, so parity comes before stop bits, unlike
    // in the registers 0x0022 and 0x0023.
    QCOMPARE(rig.module.lineSettings(), (SerialSettings{5, 6, 1, 2}));
    QVERIFY(rig.ask(QByteArray::fromHex("0103001e0001e40c")).isEmpty());
    QCOMPARE(rig.ask(QByteArray::fromHex("0503001e0001e588")).toHex(' '),
             QByteArray::fromHex("05030200058987").toHex(' '));
}

void TestSlaveEngine::communication_reset_only_within_two_seconds_of_power_on_data() {
    QTest::addColumn<bool>("afterRestart");
    QTest::addColumn<int>("msAfterPowerOn");
    QTest::addColumn<bool>("honoured");
    QTest::newRow("at once after start") << false << 0 << true;
    // These two rows fix the limit: 1990 ms is in time, 2000 ms is not.
    QTest::newRow("1990 ms after start") << false << 1990 << true;
    QTest::newRow("2000 ms after start") << false << 2000 << false;
    QTest::newRow("a minute after start") << false << 60000 << false;
    QTest::newRow("1500 ms after a restart") << true << 1500 << true;
    QTest::newRow("2500 ms after a restart") << true << 2500 << false;
}

void TestSlaveEngine::communication_reset_only_within_two_seconds_of_power_on() {
    QFETCH(bool, afterRestart);
    QFETCH(int, msAfterPowerOn);
    QFETCH(bool, honoured);
    SimRig rig;
    if (afterRestart) {
        // Goes past the window of the first power-on, so that a reset honoured later can only be
        // due to the restart.
        rig.clock.advance(5000);
        rig.ask(QByteArray::fromHex("010600255aa562da"));
        // Ends exactly at the power-on, so msAfterPowerOn counts from there in both cases.
        rig.clock.advance(Module::RestartSilenceMs - 10);  // ask() moved on by 10 ms
        QVERIFY(rig.module.isPoweredOn());
    }
    rig.clock.advance(msAfterPowerOn);
    const QByteArray reset = QByteArray::fromHex("01060109a55aa35f");
    // A late reset is refused with exception 04, although its key is right.
    QCOMPARE(rig.ask(reset).toHex(' '),
             (honoured ? reset : QByteArray::fromHex("01860443a3")).toHex(' '));
}

void TestSlaveEngine::communication_reset_brings_back_the_defaults_at_once() {
    SimRig rig;
    rig.ask(QByteArray::fromHex("0106001e000529cf"));  // station 5, pending
    rig.ask(QByteArray::fromHex("0106001f0006380e"));  // 19200, pending
    // Sent 20 ms after power-on, well within the two seconds, and to station 1, because the stored
    // station 5 is not in force yet.
    rig.ask(QByteArray::fromHex("01060109a55aa35f"));
    // The stored values must go as well, otherwise the next restart would bring back station 5 and
    // 19200.
    QCOMPARE(rig.module.settings().serial, SerialSettings{});
    QCOMPARE(rig.module.lineSettings(), SerialSettings{});
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).toHex(' '),
             QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::drop_fault_leaves_requests_unanswered() {
    FaultOptions faults;
    // 100 percent leaves nothing to chance, so the test needs no particular random sequence.
    faults.dropPercent = 100;
    SimRig rig(TestSetup(), faults);
    for (int i = 0; i < 5; ++i) QVERIFY(rig.ask(QByteArray::fromHex("0103001e0001e40c")).isEmpty());
    // A dropped write is not carried out.
    rig.ask(QByteArray::fromHex("0106001e000529cf"));
    // Looks into the module directly, because with this fault a read would get no answer either.
    QCOMPARE(rig.module.settings().serial.station, 1);
}

void TestSlaveEngine::delay_fault_holds_the_reply_back() {
    FaultOptions faults;
    faults.delayMs = 50;
    SimRig rig(TestSetup(), faults);
    rig.engine.receive(QByteArray::fromHex("0103001e0001e40c"));
    // One millisecond short of the delay, then exactly on it. ask() is not used, as its own 10 ms
    // would blur the limit.
    rig.clock.advance(49);
    QVERIFY(rig.out.isEmpty());
    rig.clock.advance(1);
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::split_fault_sends_the_reply_in_two_bursts() {
    FaultOptions faults;
    faults.splitMs = 30;
    SimRig rig(TestSetup(), faults);
    rig.engine.receive(QByteArray::fromHex("0103001e0001e40c"));
    // The first three of the seven bytes leave at once; only the rest waits for splitMs. `out`
    // collects both bursts, so the last comparison sees the whole reply.
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("010302").toHex(' '));
    rig.clock.advance(29);
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("010302").toHex(' '));
    rig.clock.advance(1);
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::twice_fault_sends_the_reply_twice() {
    FaultOptions faults;
    faults.twice = true;
    SimRig rig(TestSetup(), faults);
    // Both copies are complete frames with their own CRC and arrive within the 10 ms of ask().
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).toHex(' '),
             QByteArray::fromHex("0103020001798401030200017984").toHex(' '));
}

void TestSlaveEngine::echo_fault_repeats_the_request_before_the_reply() {
    FaultOptions faults;
    faults.echo = true;
    SimRig rig(TestSetup(), faults);
    // The echo comes first and is the request unchanged, 8 bytes, followed by the 7 of the reply.
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).toHex(' '),
             QByteArray::fromHex("0103001e0001e40c01030200017984").toHex(' '));
    // The adapter echoes also what the module ignores.
    QCOMPARE(rig.ask(QByteArray::fromHex("0203001e0001e43f")).toHex(' '),
             QByteArray::fromHex("0203001e0001e43f").toHex(' '));
}

void TestSlaveEngine::paced_replies_leave_after_the_line_time_of_request_and_reply() {
    FaultOptions faults;
    faults.pace = true;
    SimRig rig(TestSetup(), faults);
    // 8 + 7 characters of 10 bits (8N1) at 9600 baud: 15.6 ms, so 16.
    rig.out.clear();
    rig.engine.receive(QByteArray::fromHex("0103001e0001e40c"));
    rig.clock.advance(10);  // the request ends at the pause
    // 10 ms are less than the line time of 15.6 ms, so the reply must not have left yet.
    QVERIFY(rig.out.isEmpty());
    // Takes the clock to 40 ms, far past the 16. The test checks that the reply is held back and
    // then comes, not the exact millisecond.
    rig.clock.advance(30);
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::faults_combine() {
    FaultOptions faults;
    faults.echo = true;
    faults.delayMs = 20;
    faults.splitMs = 5;
    SimRig rig(TestSetup(), faults);
    rig.engine.receive(QByteArray::fromHex("0103001e0001e40c"));
    // The echo belongs to the line and does not wait for delayMs, which holds back the reply
    // alone.
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("0103001e0001e40c").toHex(' '));
    rig.clock.advance(20);
    // After the 20 ms of delay comes the first burst of three bytes, and after 5 more the other
    // four. So the split counts from the first burst, not from the request.
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("0103001e0001e40c010302").toHex(' '));
    rig.clock.advance(5);
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("0103001e0001e40c01030200017984").toHex(' '));
}

void TestSlaveEngine::line_mismatch_gives_silence() {
    SimRig rig;
    bool mismatch = true;
    // An empty text means that the settings match, any other text is the reason for the silence.
    // `mismatch` is captured by reference, so changing it below changes the answer for the next
    // request.
    rig.engine.setLineCheck(
        [&] { return mismatch ? QStringLiteral("baud rate differs") : QString(); });
    QVERIFY(rig.ask(QByteArray::fromHex("0103001e0001e40c")).isEmpty());
    QVERIFY(rig.ask(QByteArray::fromHex("0106001e000529cf")).isEmpty());
    // The write that was not heard must not have changed the stored station.
    QCOMPARE(rig.module.settings().serial.station, 1);
    mismatch = false;
    QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).toHex(' '),
             QByteArray::fromHex("01030200017984").toHex(' '));
}

void TestSlaveEngine::line_mismatch_with_garbage_gives_noise_that_is_no_frame() {
    SimRig rig;
    // The second argument turns the silence into noise, as a receiver with wrong settings would
    // see it.
    rig.engine.setLineCheck([] { return QStringLiteral("parity differs"); }, true);
    // The noise need not be the same each time, so a single round would prove little.
    for (int i = 0; i < 20; ++i) {
        const QByteArray noise = rig.ask(QByteArray::fromHex("0103001e0001e40c"));
        QVERIFY(!noise.isEmpty());
        // Noise with a matching CRC would look like a valid frame to the client.
        QVERIFY(!tq::CheckFrameCrc(noise, static_cast<qint16>(noise.size())));
    }
}

void TestSlaveEngine::logs_every_request_and_reply_as_hex_text() {
    SimRig rig;
    rig.ask(QByteArray::fromHex("0103001e0001e40c"));
    // The same request with a wrong last CRC byte, 0D for 0C. It gets no answer but must still be
    // logged.
    rig.ask(QByteArray::fromHex("0103001e0001e40d"));
    // contains() on a string list compares whole entries, so these lines must match exactly.
    QVERIFY2(rig.log.contains(QStringLiteral("RX 01 03 00 1E 00 01 E4 0C")),
             qPrintable(rig.log.join('\n')));
    QVERIFY(rig.log.contains(QStringLiteral("TX 01 03 02 00 01 79 84")));
    // filter() finds the bytes anywhere in an entry, so the test does not depend on the words the
    // log puts around a bad frame.
    QVERIFY(!rig.log.filter(QStringLiteral("01 03 00 1E 00 01 E4 0D")).isEmpty());
}

QTEST_GUILESS_MAIN(TestSlaveEngine)
#include "tst_simengine.moc"
