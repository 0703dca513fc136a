// The module behind the registers: temperatures over virtual time, failed
// sensors, relay rules and relay switching.
#include <QtTest>

#include "simrig.h"

using namespace tq::sim;
using tq::ModbusException;
using tq::sim::test::SimRig;
using tq::sim::test::TestSetup;

namespace {

// Drives a simulated module over virtual time and checks what its registers, relays and log then
// show. The tests that need a module build their own rig, so no setting or relay state carries
// over between them. Requests reach the module either as a direct register write, through the
// helper below, or as a complete frame with CRC passed to the rig. Time moves when a test advances
// the rig's clock, so twenty minutes of drift take no real waiting. The relay rule itself is a
// plain function and is tested from a table without a module.
ModbusException WriteOne(Module& module, quint16 address, quint16 value) {
    return module.write(tq::FnWriteSingle, address, {value});
}

}  // namespace

class TestModule : public QObject {
    Q_OBJECT

private slots:
    void channel_temperatures_drift_slowly_around_the_room_value();
    void tenths_and_hundredths_agree_with_the_offset();
    void device_temperature_stays_about_25_degrees();
    void open_sensor_reports_the_sensor_error_values();
    void relay_rule_data();
    void relay_rule();
    void remote_relay_follows_the_manual_switch();
    void alarm_relay_switches_when_its_channel_leaves_the_limits();
    void relays_are_off_after_a_restart();
};

// Samples 1200 virtual seconds, or 20 minutes. Readings are in hundredths of a degree, so
// 2250..2350 means 23.00 give or take 0.50.
void TestModule::channel_temperatures_drift_slowly_around_the_room_value() {
    SimRig rig;
    std::array<qint32, tq::ChannelCount> first{};
    std::array<bool, tq::ChannelCount> moved{};
    for (int c = 0; c < tq::ChannelCount; ++c) first[c] = rig.module.channelHundredths(c);
    for (int second = 1; second <= 1200; ++second) {
        rig.clock.advance(1000);
        for (int c = 0; c < tq::ChannelCount; ++c) {
            const qint32 now = rig.module.channelHundredths(c);
            QVERIFY2(now >= 2250 && now <= 2350, qPrintable(QString::number(now)));
            // The flag sticks once set: a drifting reading may come back to its first value, so
            // comparing just the last sample could miss the movement.
            moved[c] = moved[c] || now != first[c];
        }
    }
    for (int c = 0; c < tq::ChannelCount; ++c)
        QVERIFY2(moved[c], qPrintable(QStringLiteral("CH%1 never moved").arg(c + 1)));
    // Slowly: one second changes a reading by far less than a tenth.
    const qint32 before = rig.module.channelHundredths(0);
    rig.clock.advance(1000);
    QVERIFY(qAbs(rig.module.channelHundredths(0) - before) <= 2);
}

void TestModule::tenths_and_hundredths_agree_with_the_offset() {
    SimRig rig;
    // 0x0019 is 25 tenths. It shifts the expected window from 2250..2350 to 2500..2600 hundredths.
    QCOMPARE(WriteOne(rig.module, 0x02F9, 0x0019), ModbusException::None);  // CH2 +2.5
    for (int step = 0; step < 50; ++step) {
        // A step that is no whole number of seconds samples the drift at changing points within a
        // second.
        rig.clock.advance(7777);
        const qint32 hundredths = rig.module.channelHundredths(1);
        QVERIFY(hundredths >= 2500 && hundredths <= 2600);
        // Five hundredths is the largest error of rounding to the nearest tenth. For example 2546
        // gives 255, which is 4 away; cutting off to 254 would be 6 away and fail.
        QVERIFY(qAbs(rig.module.channelTenths(1) * 10 - hundredths) <= 5);
    }
}

void TestModule::device_temperature_stays_about_25_degrees() {
    SimRig rig;
    for (int step = 0; step < 100; ++step) {
        rig.clock.advance(10000);
        QVERIFY(rig.module.deviceTenths() >= 247 && rig.module.deviceTenths() <= 253);
    }
}

void TestModule::open_sensor_reports_the_sensor_error_values() {
    auto setup = TestSetup();
    // The failed sensor has to be set before the rig is built, because the rig takes the setup in
    // its constructor.
    setup.openSensor[1] = true;  // CH2
    SimRig rig(setup);
    // An offset does not move the error value.
    QCOMPARE(WriteOne(rig.module, 0x02F9, 0xFFF6), ModbusException::None);
    QList<quint16> values;
    QCOMPARE(rig.module.read(0x0029, 1, &values), ModbusException::None);
    // Read as a signed 16-bit number, 0xF800 is -2048 tenths.
    QCOMPARE(values, QList<quint16>{0xF800});
    QCOMPARE(rig.module.read(0x02AA, 2, &values), ModbusException::None);
    // High word first, the two registers form 0xFFFFB000, or -20480 hundredths: the same -204.8
    // degrees as in the tenths register.
    QCOMPARE(values, (QList<quint16>{0xFFFF, 0xB000}));
    QCOMPARE(rig.module.read(0x0028, 1, &values), ModbusException::None);
    // CH1 next to it still reads 23.0. The exact value can be expected because the clock has not
    // moved since the rig was built.
    QCOMPARE(values, QList<quint16>{230});
}

void TestModule::relay_rule_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("reading");  // tenths; -9999 for none
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<bool>("on");
    // Limits 20.0 .. 30.0 throughout.
    QTest::newRow("remote: manual on") << 0 << 0 << true << 250 << false << true;
    // With source 0 the manual switch decides whatever the mode: in control mode 10.0 would
    // otherwise turn the relay on.
    QTest::newRow("remote: manual off") << 1 << 0 << false << 100 << true << false;
    QTest::newRow("alarm: inside") << 0 << 1 << true << 250 << true << false;
    // The limits belong to the allowed range: 300 is still inside, 301 in the next row is the
    // first value outside.
    QTest::newRow("alarm: at the upper limit") << 0 << 1 << false << 300 << false << false;
    QTest::newRow("alarm: above") << 0 << 1 << false << 301 << false << true;
    QTest::newRow("alarm: below") << 0 << 1 << false << 199 << false << true;
    // A lost reading raises an alarm relay but turns a control relay off, as the last row shows.
    QTest::newRow("alarm: no reading") << 0 << 3 << false << -9999 << false << true;
    QTest::newRow("control: below turns on") << 1 << 2 << false << 199 << false << true;
    QTest::newRow("control: above turns off") << 1 << 2 << false << 301 << true << false;
    // Between the limits the previous state decides, so this row and the next differ just in
    // wasOn.
    QTest::newRow("control: band keeps on") << 1 << 2 << false << 250 << true << true;
    QTest::newRow("control: band keeps off") << 1 << 2 << false << 250 << false << false;
    QTest::newRow("control: no reading is off") << 1 << 2 << true << -9999 << true << false;
}

void TestModule::relay_rule() {
    QFETCH(int, mode);
    QFETCH(int, source);
    QFETCH(bool, manual);
    QFETCH(int, reading);
    QFETCH(bool, wasOn);
    QFETCH(bool, on);
    // The upper limit comes before the lower one in this initializer.
    const RelaySettings relay{mode, source, 300, 200};
    const std::optional<qint16> value =
        reading == -9999 ? std::nullopt : std::optional<qint16>(static_cast<qint16>(reading));
    QCOMPARE(NextRelayState(relay, manual, value, wasOn), on);
}

void TestModule::remote_relay_follows_the_manual_switch() {
    SimRig rig;
    // Function 06 confirms a write by echoing the request, so success is the same eight bytes.
    // Comparing hex text keeps a failure readable.
    QCOMPARE(rig.ask(QByteArray::fromHex("010603d400010876")).toHex(' '),
             QByteArray::fromHex("010603d400010876").toHex(' '));
    QVERIFY(rig.module.relayOn(0));
    QVERIFY(rig.log.contains(QStringLiteral("RY1 on (remote control)")));
    QCOMPARE(WriteOne(rig.module, 0x03D4, 0), ModbusException::None);
    QVERIFY(!rig.module.relayOn(0));
}

void TestModule::alarm_relay_switches_when_its_channel_leaves_the_limits() {
    SimRig rig;
    rig.ask(
        QByteArray::fromHex("010603980001c9a1"));  // RY1 source CH1, alarm mode, limits 20.0..30.0
    QVERIFY(!rig.module.relayOn(0));
    rig.ask(QByteArray::fromHex("010603ac00dc4836"));  // upper limit 22.0, below the room's 23.0
    // The clock has not moved since the write, so the relay must react to the new limit itself.
    QVERIFY(rig.module.relayOn(0));
    QVERIFY(!rig.log.filter(QStringLiteral("RY1 on (alarm, CH1 23.0")).isEmpty());
    // A manual switch does not override a relay that follows a channel.
    QCOMPARE(WriteOne(rig.module, 0x03D4, 0), ModbusException::None);
    // A whole period passes before the check, so that a switch made late, and not at the write,
    // would show too.
    rig.clock.advance(Module::RelayPeriodMs);
    QVERIFY(rig.module.relayOn(0));
    // The offset carries the channel back inside the limits.
    QCOMPARE(WriteOne(rig.module, 0x02F8, static_cast<quint16>(-20)), ModbusException::None);
    QVERIFY(!rig.module.relayOn(0));
    QVERIFY(!rig.log.filter(QStringLiteral("RY1 off")).isEmpty());
}

void TestModule::relays_are_off_after_a_restart() {
    SimRig rig;
    QCOMPARE(WriteOne(rig.module, 0x03D5, 1), ModbusException::None);
    QVERIFY(rig.module.relayOn(1));
    rig.ask(QByteArray::fromHex("010600255aa562da"));
    rig.clock.advance(Module::RestartSilenceMs);
    // Checked first, so that the relay is seen off in a module that is running again and not in
    // one still silent.
    QVERIFY(rig.module.isPoweredOn());
    QVERIFY(!rig.module.relayOn(1));
}

QTEST_GUILESS_MAIN(TestModule)
#include "tst_simmodule.moc"
