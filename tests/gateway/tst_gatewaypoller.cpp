// The gateway's polling on virtual time: simulated modules answer on the
// fake serial library of each line, so that every frame, open and close can
// be seen and time only moves when the test says.
#include <QtTest>
#include <map>

#include "gateway/gatewaypoller.h"
#include "gateway/linepoller.h"
#include "gateway/metricspage.h"
#include "protocol/hextext.h"
#include "sim/module.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq;
using namespace tq::gateway;
using tq::test::FakeSerialLibrary;
using tq::test::SimulatedModules;
using tq::test::VirtualClock;

namespace {

// The same number serves every line, since each line has a fake library of its own.
constexpr int kPort = 1;
// With one retry, a request nobody answers costs two tries of 100 ms, which the times advanced
// below allow for.
constexpr int kTimeoutMs = 100;
constexpr int kRetries = 1;

// The modules at `stations` of one line, hardware ID 0x1200 + station.
QList<sim::ModuleSetup> Stations(const QList<int>& stations) {
    // Each station gets a hardware ID of its own, such as 0x1202 for station 2, so a test can tell
    // whose identity arrived.
    QList<sim::ModuleSetup> setups;
    for (int station : stations) {
        sim::ModuleSetup setup;
        setup.settings.serial.station = station;
        setup.hardwareId = quint16(0x1200 + station);
        setups << setup;
    }
    return setups;
}

// Frames to `station` are left unanswered.
std::function<bool(const QByteArray&)> SilentAt(int station) {
    // The first byte of a request is the station it is for, so the other modules on the bus still
    // hear and answer theirs.
    return [station](const QByteArray& frame) { return quint8(frame.at(0)) == station; };
}

// The frames of `refused` are answered with exception 02, illegal data address.
std::function<std::optional<QByteArray>(const QByteArray&)> Refusing(QSet<QByteArray> refused) {
    // The reply is the request's station byte, then 83 (function 03 with its top bit set) and 02,
    // then the CRC. It therefore fits refused reads only, not writes. Without a value the
    // simulated module answers as usual.
    return [refused](const QByteArray& frame) -> std::optional<QByteArray> {
        if (!refused.contains(frame)) return std::nullopt;
        return WithCrc(frame.left(1) + QByteArray::fromHex("8302"));
    };
}

// Without an interval the module takes its line's or else the gateway's. The name follows the
// station, so that log lines can be checked word for word.
ModuleConfig Module(int station, std::optional<int> intervalMs = {}, bool hires = false) {
    ModuleConfig m;
    m.station = station;
    m.name = QStringLiteral("boiler-%1").arg(station);
    m.intervalMs = intervalMs;
    m.hires = hires;
    return m;
}

LineConfig Line(const QString& name, QList<ModuleConfig> modules) {
    LineConfig line;
    line.name = name;
    // The path holds the line's name because the message for a port that does not open quotes it.
    line.port = QStringLiteral("/dev/tty-") + name;
    line.device = line.port;
    line.timeoutMs = kTimeoutMs;
    line.retries = kRetries;
    line.modules = std::move(modules);
    return line;
}

// The defaults give a round each second and slow values every five; tests that count frames pass a
// longer slow interval to keep those requests out.
GatewayConfig Gateway(QList<LineConfig> lines, int intervalMs = 1000, int slowMs = 5000) {
    GatewayConfig config;
    config.id = QStringLiteral("cabinet-1");
    config.intervalMs = intervalMs;
    config.slowIntervalMs = slowMs;
    config.lines = std::move(lines);
    return config;
}

// A gateway whose every line opens a fake library of its own on a bus of
// simulated modules that the test set up beforehand (stations 1..4 unless
// told).
struct Rig {
    Rig() {
        // Each log entry starts with its priority number. The tests below expect 3 for a lost
        // port, 4 for a module going down, 6 for its return and 7 for a traced frame.
        QObject::connect(&poller, &GatewayPoller::logLine,
                         [this](int priority, const QString& text) {
                             log << QStringLiteral("%1 %2").arg(priority).arg(text);
                         });
        QObject::connect(&poller, &GatewayPoller::moduleRead, [this](const ModuleState& m) {
            // Counts each time a reading is told, which is not the number of frames: a reading
            // takes several requests when slow values are due, and a finished write tells one too.
            ++reads[{m.line, m.station}];
        });
        QObject::connect(&poller, &GatewayPoller::identityRead,
                         [this](const ModuleState& m) { identities << m.station; });
        QObject::connect(&poller, &GatewayPoller::moduleRemoved,
                         [this](const QString& line, int station) {
                             removed << QStringLiteral("%1/%2").arg(line).arg(station);
                         });
        QObject::connect(&poller, &GatewayPoller::lineChanged, [this](const LineState& line) {
            lineChanges << QStringLiteral("%1 %2").arg(line.name, line.up ? "up" : "down");
        });
    }
    // The modules of a line, answering each request 10 ms after it.
    SimulatedModules& bus(const QString& line) {
        // Made at first use, so a test that wants other modules must put its own bus into `buses`
        // before apply() opens the line. Later openings get the same bus, with its modules and the
        // frames heard so far.
        auto& b = buses[line];
        if (!b) b = std::make_unique<SimulatedModules>(clock, Stations({1, 2, 3, 4}));
        return *b;
    }
    // The poller's factory calls this for each library it wants. The bus is attached even when the
    // port is absent, so that the modules answer once a test adds the port. The poller owns the
    // library; `libraries` only keeps a plain pointer to it, good for as long as the poller holds
    // that library.
    std::unique_ptr<SerialLibrary> open(const LineConfig& line) {
        auto serial = std::make_unique<FakeSerialLibrary>(clock);
        if (!absent.contains(line.name)) serial->addPort(kPort);
        bus(line.name).attach(*serial, kPort);
        libraries[line.name] = serial.get();
        // Counts libraries made, not openings of the port: a lost port that is opened again in the
        // same library leaves this at 1.
        ++opened[line.name];
        return serial;
    }
    // Null when the line or the station is not polled. The pointer leads into the poller's own
    // state, so the tests ask again after a reload and do not keep an old one.
    const ModuleState* module(const QString& line, int station) const {
        for (const LineState& l : poller.state().lines)
            if (l.name == line)
                for (const ModuleState& m : l.modules)
                    if (m.station == station) return &m;
        return nullptr;
    }
    const LineState* line(const QString& name) const {
        for (const LineState& l : poller.state().lines)
            if (l.name == name) return &l;
        return nullptr;
    }
    // A module never read is entered here with 0, so it can be asked about before its first
    // reading.
    int readsOf(const QString& line, int station) { return reads[{line, station}]; }
    QStringList logged(const QString& part) const { return log.filter(part); }

    VirtualClock clock;
    std::map<QString, std::unique_ptr<SimulatedModules>> buses;
    QMap<QString, FakeSerialLibrary*> libraries;  // the latest of each line
    QMap<QString, int> opened;
    QSet<QString> absent;  // lines whose device is not there at first
    // Declared after the clock, the buses and the maps that open() uses, so that they exist before
    // the poller and outlive it. Keep this order when adding members.
    GatewayPoller poller{clock, [this](const LineConfig& line) { return open(line); }};
    QStringList log;
    std::map<std::pair<QString, int>, int> reads;
    QList<int> identities;
    QStringList removed;
    QStringList lineChanges;
};

// The requests of a module's reading, as the module hears them.
const QByteArray kTemperaturesAt1 = QByteArray::fromHex("010300280008c404");
// A request is the station, function 03, the first register, the number of registers and the CRC.
// Here station 2 is asked for eight registers from 0x0028.
const QByteArray kTemperaturesAt2 = QByteArray::fromHex("020300280008c437");
const QByteArray kHighResAt1 = QByteArray::fromHex("010302a80008c454");
// One register, asked once in each slow reading, so the tests count this frame to learn how often
// the slow values were read.
const QByteArray kDeviceTemperatureAt1 = QByteArray::fromHex("01030020000185c0");
const QByteArray kDeviceTemperatureAt2 = QByteArray::fromHex("02030020000185f3");

}  // namespace

class GatewayPollerTest : public QObject {
    Q_OBJECT

private slots:
    void each_module_is_read_at_its_own_else_its_lines_else_the_gateways_interval_data() {
        // 0: none given.
        QTest::addColumn<int>("moduleMs");
        QTest::addColumn<int>("lineMs");
        QTest::addColumn<int>("gatewayMs");
        // Each interval divides the twelve seconds measured, giving 24, 48 and 6 readings, so the
        // counts can be compared exactly.
        QTest::newRow("the module's own") << 500 << 2000 << 1000;
        QTest::newRow("the line's") << 0 << 250 << 1000;
        QTest::newRow("the gateway's") << 0 << 0 << 2000;
    }
    void each_module_is_read_at_its_own_else_its_lines_else_the_gateways_interval() {
        QFETCH(int, moduleMs);
        QFETCH(int, lineMs);
        QFETCH(int, gatewayMs);
        Rig rig;
        const auto given = [](int ms) { return ms ? std::optional<int>(ms) : std::nullopt; };
        // Station 2 has an interval in every row, so a mix-up between neighbours on one line would
        // show in its count.
        LineConfig line = Line("bus1", {Module(1, given(moduleMs)), Module(2, 3000)});
        line.intervalMs = given(lineMs);
        // A slow interval of 60 s keeps the slow requests out of the fourteen seconds that this
        // test runs.
        rig.poller.apply(Gateway({line}, gatewayMs, 60000));
        // Twelve seconds once the first round, with both modules' slow
        // values, is over.
        rig.clock.advance(1999);
        const int heard1 = rig.bus("bus1").heardOf(kTemperaturesAt1);
        const int heard2 = rig.bus("bus1").heardOf(kTemperaturesAt2);
        const int reads1 = rig.readsOf("bus1", 1);
        rig.clock.advance(12000);
        // The same order of choice as the poller's: with 0, 250 and 1000 given, the line's 250
        // wins and 48 readings are expected.
        const int interval = moduleMs ? moduleMs : lineMs ? lineMs : gatewayMs;
        QCOMPARE(rig.bus("bus1").heardOf(kTemperaturesAt1) - heard1, 12000 / interval);
        // Station 2 at its own 3 s, whatever its neighbour's.
        QCOMPARE(rig.bus("bus1").heardOf(kTemperaturesAt2) - heard2, 4);
        QCOMPARE(rig.readsOf("bus1", 1) - reads1, 12000 / interval);
        // The state carries the interval that was worked out, not the one in the module's own
        // configuration, which may be missing.
        QCOMPARE(rig.module("bus1", 1)->intervalMs, interval);
    }

    void the_slow_values_come_at_the_first_reading_and_then_at_the_slow_interval() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}, 1000, 5000));
        // Just short of the second round at 1 s, so that all seen here comes from the first.
        rig.clock.advance(990);
        const ModuleState* m = rig.module("bus1", 2);
        QVERIFY(m->up);
        QCOMPARE(m->hardwareId, std::optional<quint16>(0x1202));
        QVERIFY(m->deviceTemperature.has_value());
        QCOMPARE(m->relayUpper[3], std::optional<double>(30.0));
        QCOMPARE(m->relayLower[0], std::optional<double>(20.0));
        QCOMPARE(m->temperature[7].has_value(), true);
        QCOMPARE(m->channelEnabled[0], std::optional<bool>(true));
        QCOMPARE(rig.identities, (QList<int>{1, 2}));
        QCOMPARE(m->relayMode[0], std::optional<int>(0));
        QCOMPARE(m->relaySource[0], std::optional<int>(0));
        // The slow values go before the temperatures, so that the reading is
        // told as soon as its reply is in: nineteen requests, the channels'
        // enables in one block among them, then the reading.
        const QList<QByteArray>& heard = rig.bus("bus1").heard;
        QCOMPARE(heard.first(), kDeviceTemperatureAt1);
        // Eight registers from 0x0258 in one request: the enables of all eight channels.
        QCOMPARE(heard.at(2), QByteArray::fromHex("010302580008c467"));
        // Positions 0 to 18 are the nineteen slow requests, so the temperatures come twentieth.
        QCOMPARE(heard.indexOf(kTemperaturesAt1), 19);
        rig.clock.advance(10510);  // to 11.5 s: slow readings at 0, 5 and 10 s
        QCOMPARE(rig.bus("bus1").heardOf(kDeviceTemperatureAt1), 3);
        QCOMPARE(rig.bus("bus1").heardOf(kDeviceTemperatureAt2), 3);
        // One round at the start and one at each full second up to 11 s make twelve.
        QCOMPARE(rig.bus("bus1").heardOf(kTemperaturesAt1), 12);
        // The same hardware ID again is no news.
        QCOMPARE(rig.identities, (QList<int>{1, 2}));
        const quint64 ok = rig.module("bus1", 1)->transactions[int(TransactionOutcome::Ok)];
        // Twelve temperature requests and three slow readings of nineteen make 69 answered
        // transactions, with none failed or repeated.
        QCOMPARE(ok, quint64(12 + 3 * 19));
        QCOMPARE(rig.line("bus1")->rounds.count, quint64(12));
    }

    void once_identities_are_known_one_module_a_round_reads_its_slow_values() {
        Rig rig;
        rig.poller.apply(
            Gateway({Line("bus1", {Module(1), Module(2), Module(3), Module(4)})}, 1000, 5000));
        // Tells by the device temperature requests how many slow readings each of the four
        // stations has had.
        const auto slowReads = [&rig] {
            QList<int> reads;
            for (const char* hex :
                 {"01030020000185c0", "02030020000185f3", "0303002000018422", "0403002000018595"})
                reads << rig.bus("bus1").heardOf(QByteArray::fromHex(hex));
            return reads;
        };
        // Without this burst at the start, the last module's identity would wait several rounds.
        rig.clock.advance(1300);  // the first round: every identity at once
        QCOMPARE(slowReads(), (QList<int>{1, 1, 1, 1}));
        // Only the round at 5 s has run since they fell due, and it served station 1 alone.
        // Stations 2, 3 and 4 follow at 6, 7 and 8 s, which spreads the nineteen extra requests of
        // each.
        rig.clock.advance(4100);  // 5.4 s: the slow values are due for all four
        QCOMPARE(slowReads(), (QList<int>{2, 1, 1, 1}));
        rig.clock.advance(3000);  // 8.4 s: one a round
        QCOMPARE(slowReads(), (QList<int>{2, 2, 2, 2}));
    }

    void a_sensor_error_leaves_its_channel_empty_and_flagged_data() {
        QTest::addColumn<bool>("hires");
        QTest::addColumn<int>("channel");
        // Channels count from 0 here. With hundredths on, index 2 comes from the high-resolution
        // block, while index 6 still comes from the tenths; the error must be seen in both.
        QTest::newRow("tenths") << false << 2;
        QTest::newRow("hundredths") << true << 2;
        QTest::newRow("tenths beside hundredths") << true << 6;
    }
    void a_sensor_error_leaves_its_channel_empty_and_flagged() {
        QFETCH(bool, hires);
        QFETCH(int, channel);
        Rig rig;
        QList<sim::ModuleSetup> one = Stations({1});
        one[0].openSensor[channel] = true;
        // Put in place before apply(), or the line would open on the default four modules with
        // sound sensors.
        rig.buses["bus1"] = std::make_unique<SimulatedModules>(rig.clock, one);
        rig.poller.apply(Gateway({Line("bus1", {Module(1, {}, hires)})}));
        // Less than one interval, so the high-resolution block is asked exactly once when it is
        // wanted.
        rig.clock.advance(900);
        const ModuleState* m = rig.module("bus1", 1);
        QVERIFY(m->up);
        QCOMPARE(rig.bus("bus1").heardOf(kHighResAt1), hires ? 1 : 0);
        for (int c = 0; c < 8; ++c) {
            // Checked for all eight channels, so that an error that spills over to a neighbour is
            // noticed as well.
            QCOMPARE(m->sensorError[c], c == channel);
            QCOMPARE(m->temperature[c].has_value(), c != channel);
        }
    }

    void a_channel_the_module_has_disabled_is_left_out_and_not_published_as_0() {
        Rig rig;
        QList<sim::ModuleSetup> one = Stations({1});
        // Index 2 is the third channel: `enable3` among the parameters and `channel="3"` on the
        // metrics page.
        one[0].settings.enabled[2] = false;
        rig.buses["bus1"] = std::make_unique<SimulatedModules>(rig.clock, one);
        rig.poller.apply(Gateway({Line("bus1", {Module(1)})}));
        rig.clock.advance(900);
        const ModuleState* m = rig.module("bus1", 1);
        QVERIFY(m->up);
        QCOMPARE(m->channelEnabled[2], std::optional<bool>(false));
        QCOMPARE(m->channelEnabled[3], std::optional<bool>(true));
        QVERIFY(!m->channelShown(2));
        const QByteArray page = MetricsPage(rig.poller.state(), rig.clock.tickCount(), {});
        // The neighbour is looked for first: on a page with no channels at all, the check for the
        // missing one would prove nothing.
        QVERIFY(page.contains("channel=\"2\"} "));
        QVERIFY2(!page.contains("channel=\"3\"} "), page.constData());
        // Turned on in the module, it is there at the next slow reading.
        rig.identities.clear();
        // The slow values are not due until about 5 s, so the 300 ms that follow show the write's
        // own read-back reaching the state.
        rig.poller.write("bus1", 1, *ParameterNamed("enable3"), 1, [](bool, const QString&) {});
        rig.clock.advance(300);
        QVERIFY(rig.module("bus1", 1)->channelShown(2));
        // The hardware ID is the same as before, yet the identity is told again because the
        // channels shown have changed.
        QCOMPARE(rig.identities, QList<int>{1});
    }

    void the_identities_not_known_yet_are_read_at_once_when_an_output_asks() {
        Rig rig;
        // Station 2 stays silent through its first round, so its slow values and with them its
        // identity are still missing.
        rig.bus("bus1").silent = SilentAt(2);
        // With ten seconds between rounds, what is heard in the 600 ms after the call can only
        // come from the call.
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}, 10000, 60000));
        rig.clock.advance(1000);
        QVERIFY(!rig.module("bus1", 2)->hardwareId);
        rig.bus("bus1").silent = nullptr;
        const int heard = rig.bus("bus1").heardOf(kDeviceTemperatureAt1);
        rig.poller.readIdentitiesNow();
        rig.clock.advance(600);  // not the ten seconds of its interval
        QCOMPARE(rig.module("bus1", 2)->hardwareId, std::optional<quint16>(0x1202));
        QCOMPARE(rig.identities, (QList<int>{1, 2}));
        // A module whose identity is known waits for its interval.
        QCOMPARE(rig.bus("bus1").heardOf(kDeviceTemperatureAt1), heard);
    }

    void a_written_limit_is_read_back_into_the_state_and_told_with_a_reading_at_once() {
        Rig rig;
        // A slow interval of 60 s means that the new limit cannot come from an ordinary slow
        // reading.
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}, 1000, 60000));
        rig.clock.advance(2500);
        QCOMPARE(rig.module("bus1", 2)->relayUpper[0], std::optional<double>(30.0));
        const int reads = rig.readsOf("bus1", 2);
        // Limits are written as tenths of a degree: 355 shows as 35.5 in the state.
        rig.poller.write("bus1", 2, *ParameterNamed("relay1.upper"), 355,
                         [](bool, const QString&) {});
        rig.clock.advance(150);  // the write, its read-back and a reading; no round was due
        QCOMPARE(rig.module("bus1", 2)->relayUpper[0], std::optional<double>(35.5));
        QCOMPARE(rig.readsOf("bus1", 2), reads + 1);
    }

    void a_refused_slow_value_is_missing_the_others_are_read_and_it_is_asked_again() {
        Rig rig;
        // One register at 0x03AD, the upper limit of the second relay; the first relay's is at
        // 0x03AC.
        const QByteArray upper2 = QByteArray::fromHex("010303ad000115af");
        rig.bus("bus1").instead = Refusing({upper2});
        rig.poller.apply(Gateway({Line("bus1", {Module(1)})}, 1000, 5000));
        rig.clock.advance(500);
        const ModuleState* m = rig.module("bus1", 1);
        QVERIFY(m->up);
        // The refused value stays without a value, not 0, while those asked after it are still
        // filled in.
        QCOMPARE(m->relayUpper[1], std::nullopt);
        QCOMPARE(m->relayLower[1], std::optional<double>(20.0));
        QCOMPARE(m->relayUpper[3], std::optional<double>(30.0));
        QVERIFY(m->temperature[0].has_value());
        // A refusal is an answer: it counts as one exception, and the module stays up.
        QCOMPARE(m->transactions[int(TransactionOutcome::Exception)], quint64(1));
        // The slow values wait for their interval only once they all came.
        rig.clock.advance(1000);
        // The round at 1 s asked for all slow values again, long before the 5 s were over.
        QCOMPARE(rig.bus("bus1").heardOf(kDeviceTemperatureAt1), 2);
        rig.bus("bus1").instead = nullptr;
        rig.clock.advance(1000);
        QCOMPARE(rig.module("bus1", 1)->relayUpper[1], std::optional<double>(30.0));
        rig.clock.advance(2000);
        // The round at 2 s got every value, so the wait of 5 s counts from there and the rounds at
        // 3 and 4 s ask for none.
        QCOMPARE(rig.bus("bus1").heardOf(kDeviceTemperatureAt1), 3);
    }

    void a_refused_temperature_block_takes_the_module_down_with_the_exception_named() {
        Rig rig;
        // Only the high-resolution block is refused. Unlike a slow value, a temperature block is
        // needed for a reading to count.
        rig.bus("bus1").instead = Refusing({kHighResAt1});
        rig.poller.apply(Gateway({Line("bus1", {Module(1, {}, true)})}));
        rig.clock.advance(500);
        const ModuleState* m = rig.module("bus1", 1);
        QVERIFY(!m->up);
        // No complete reading was ever made, so there is no time to show, even though some
        // temperatures are in.
        QVERIFY(!m->readAtMs);
        // The tenths that came are kept; CH1 to CH4 never came.
        QVERIFY(m->temperature[4].has_value());
        QVERIFY(!m->temperature[0].has_value());
        QCOMPARE(rig.logged("station 1").value(0),
                 QStringLiteral("4 bus1 station 1 (boiler-1): exception 02 (illegal data "
                                "address); marked down until it answers"));
    }

    void a_silent_module_is_down_within_an_interval_and_its_time_outs_and_the_others_go_on() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2), Module(3)})}));
        rig.clock.advance(2500);
        QVERIFY(rig.module("bus1", 2)->up);
        rig.bus("bus1").silent = SilentAt(2);
        // Station 1 shares the bus, so its count shows whether the waits for station 2 hold up the
        // others.
        const int before = rig.readsOf("bus1", 1);
        // Within one interval plus its time-outs (and the line's own times).
        rig.clock.advance(1000 + kTimeoutMs * (kRetries + 1) + 100);
        QVERIFY(!rig.module("bus1", 2)->up);
        QVERIFY(rig.module("bus1", 1)->up);
        QVERIFY(rig.module("bus1", 3)->up);
        rig.clock.advance(5000);
        // From 2.5 s to 8.8 s there are rounds at each second from 3 to 8, which makes at least
        // six more readings.
        QVERIFY(rig.readsOf("bus1", 1) >= before + 6);
        // Time-outs go on being counted in every round although the log tells of the silence once.
        QVERIFY(rig.module("bus1", 2)->transactions[int(TransactionOutcome::Timeout)] >= 6);
        // Told once, not every round.
        QCOMPARE(rig.logged("station 2").size(), 1);
        QCOMPARE(
            rig.logged("station 2").first(),
            QStringLiteral("4 bus1 station 2 (boiler-2): no reply; marked down until it answers"));
        // Nothing else is needed for its return: a module that is down is still asked in each
        // round.
        rig.bus("bus1").silent = nullptr;
        rig.clock.advance(1100);
        QVERIFY(rig.module("bus1", 2)->up);
        QCOMPARE(rig.logged("station 2").size(), 2);
        // Only the start of the message is compared; what follows it is left open.
        QVERIFY(rig.logged("station 2")
                    .last()
                    .startsWith("6 bus1 station 2 (boiler-2): answering again"));
    }

    void a_lost_port_takes_its_line_down_and_the_line_comes_back_by_itself_data() {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("told");
        // The priority and the wording are compared in full. The two rows differ in the cause: a
        // device that goes away in use, and a port that fails to open.
        QTest::newRow("lost under a transaction")
            << false
            << "3 bus1: port lost: the device went away; trying again after 1 s, then at most "
               "every 30 s";
        QTest::newRow("not there at the start")
            << true
            << "3 bus1: port /dev/tty-bus1 does not open: no such device; trying again after 1 "
               "s, then at most every 30 s";
    }
    void a_lost_port_takes_its_line_down_and_the_line_comes_back_by_itself() {
        QFETCH(bool, atStart);
        QFETCH(QString, told);
        Rig rig;
        // Must come before apply(), since open() looks at `absent` when it makes the library.
        if (atStart) rig.absent.insert("bus1");
        rig.poller.apply(
            Gateway({Line("bus1", {Module(1), Module(2)}), Line("bus2", {Module(1)})}));
        rig.clock.advance(1500);
        // This reference stays good through the loss, because the poller opens the port again in
        // the same library.
        FakeSerialLibrary& serial = *rig.libraries["bus1"];
        if (!atStart) {
            QVERIFY(rig.module("bus1", 1)->up);
            serial.unplug(kPort);
            // The next request, in the round at 2 s, then fails while it is being written, which
            // is how the poller learns of the loss.
            serial.failOn(QStringLiteral("write"));
            rig.clock.advance(1000);
        }
        QVERIFY(!rig.line("bus1")->up);
        QVERIFY(!rig.module("bus1", 1)->up);
        QVERIFY(!rig.module("bus1", 2)->up);
        // The second line has its own port and library, so its module must not notice.
        QVERIFY(rig.module("bus2", 1)->up);
        // Exactly one entry: the failed tries that follow are not logged again.
        QCOMPARE(rig.logged("trying again"), QStringList{told});
        QCOMPARE(rig.lineChanges.filter("bus1").last(), QStringLiteral("bus1 down"));
        serial.clearFailures();
        // The port is back at 1.5 s in the row that starts without it. The try at about 1 s has
        // failed by then, and the next, 2 s later, succeeds at about 3 s. In the other row the
        // port is back at 2.5 s, before the first try at about 3 s.
        serial.addPort(kPort);
        rig.clock.advance(3100);  // the tries after 1 s and then 2 s more
        QVERIFY(rig.line("bus1")->up);
        QVERIFY(rig.module("bus1", 1)->up);
        QVERIFY(rig.module("bus1", 2)->up);
        QCOMPARE(rig.lineChanges.filter("bus1").last(), QStringLiteral("bus1 up"));
        QCOMPARE(rig.logged("port back").size(), 1);
        QCOMPARE(rig.opened["bus1"], 1);  // the same library, reopened
    }

    void a_reload_adds_and_removes_modules_without_touching_the_port() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        rig.clock.advance(1500);
        FakeSerialLibrary& serial = *rig.libraries["bus1"];
        const quint64 kept = rig.module("bus1", 1)->transactions[0];
        // Forgets the opening made at the start, so that any open or close found later belongs to
        // the reload.
        serial.clearCalls();
        ModuleConfig renamed = Module(1);
        renamed.name = QStringLiteral("boiler-east");
        // A module is known by its line and station, not by its name: station 1 keeps its counts
        // under the new name, station 2 goes and station 3 is new.
        rig.poller.apply(Gateway({Line("bus1", {renamed, Module(3)})}));
        // Checked before the clock moves: the removal is told within apply() itself.
        QCOMPARE(rig.removed, QStringList{"bus1/2"});
        rig.clock.advance(2000);
        QVERIFY(serial.callsNamed("open").isEmpty());
        QVERIFY(serial.callsNamed("close").isEmpty());
        QCOMPARE(rig.line("bus1")->modules.size(), size_t(2));
        QCOMPARE(rig.module("bus1", 1)->name, QStringLiteral("boiler-east"));
        QVERIFY(rig.module("bus1", 1)->transactions[0] > kept);  // its counts go on
        QVERIFY(rig.module("bus1", 3)->up);
        QVERIFY(!rig.module("bus1", 2));
    }

    void a_reload_adds_and_removes_lines_without_touching_the_others() {
        Rig rig;
        rig.poller.apply(
            Gateway({Line("bus1", {Module(1)}), Line("bus2", {Module(1), Module(2)})}));
        rig.clock.advance(1500);
        FakeSerialLibrary& bus1 = *rig.libraries["bus1"];
        bus1.clearCalls();
        // Drops bus2, adds bus3 and moves bus1 to second place, so a line must be found by its
        // name and not by its position.
        rig.poller.apply(Gateway({Line("bus3", {Module(4)}), Line("bus1", {Module(1)})}));
        // Taken right after the reload: from here on nothing more may be heard on the dropped
        // line.
        const qsizetype heardOnBus2 = rig.bus("bus2").heard.size();
        rig.clock.advance(3000);
        QCOMPARE(rig.bus("bus2").heard.size(), heardOnBus2);
        QVERIFY(bus1.callsNamed("open").isEmpty());
        QVERIFY(bus1.callsNamed("close").isEmpty());
        // A line that goes tells of each of its modules, in their order.
        QCOMPARE(rig.removed, (QStringList{"bus2/1", "bus2/2"}));
        QCOMPARE(rig.poller.state().lines.size(), size_t(2));
        QCOMPARE(rig.poller.state().lines[0].name, QStringLiteral("bus3"));  // the file's order
        QVERIFY(rig.module("bus3", 4)->up);
        QVERIFY(rig.module("bus1", 1)->up);
    }

    void a_reload_reopens_a_line_whose_baud_changed_and_keeps_its_modules_counts() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1)}), Line("bus2", {Module(1)})}));
        rig.clock.advance(1500);
        const quint64 kept = rig.module("bus1", 1)->transactions[0];
        FakeSerialLibrary& bus2 = *rig.libraries["bus2"];
        bus2.clearCalls();
        LineConfig faster = Line("bus1", {Module(1)});
        // The baud rate belongs to the open port, so unlike a module's name it cannot change
        // without closing and opening.
        faster.settings.baud = 19200;
        rig.poller.apply(Gateway({faster, Line("bus2", {Module(1)})}));
        rig.clock.advance(1500);
        // A second library was made for the new settings, whereas a lost port is opened again in
        // the one it had.
        QCOMPARE(rig.opened["bus1"], 2);
        QVERIFY(rig.libraries["bus1"]->isOpen(kPort));
        QVERIFY(rig.module("bus1", 1)->up);
        // The count goes on from its old value, so reopening a line does not start its modules
        // afresh.
        QVERIFY(rig.module("bus1", 1)->transactions[0] > kept);
        // The line and station are the same as before, so nobody may be told that the module went.
        QVERIFY(rig.removed.isEmpty());
        QVERIFY(bus2.callsNamed("open").isEmpty());
        QVERIFY(bus2.callsNamed("close").isEmpty());
    }

    void stop_cuts_a_reading_in_flight_short_and_closes_the_port_at_once() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        // The first request is on the line, after 100 ms (its time-out) of
        // quiet from the port's opening.
        rig.clock.advance(105);
        FakeSerialLibrary& serial = *rig.libraries["bus1"];
        // The bus answers 10 ms after a request, so at 105 ms the first one is still waiting for
        // its reply.
        QCOMPARE(rig.bus("bus1").heard.size(), 1);
        bool done = false;
        rig.poller.stop([&done] { done = true; });
        // The callback has run before stop() returns, without the clock moving, since a reading
        // can be dropped halfway.
        QVERIFY(done);
        QVERIFY(!serial.isOpen(kPort));
        // Far longer than the time-out, the retry and the interval, so a timer left running would
        // send something here.
        rig.clock.advance(5000);
        QCOMPARE(rig.bus("bus1").heard.size(), 1);  // nothing after it
    }

    void stop_lets_a_write_in_flight_end_then_closes_the_port() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        // Stops 5 ms before the round at 2 s, so that the next step lands inside station 1's
        // reading.
        rig.clock.advance(1995);
        rig.clock.advance(10);  // station 1's reading is on the line
        std::optional<bool> written;
        rig.poller.write("bus1", 2, *ParameterNamed(QStringLiteral("relay1.upper")), 350,
                         [&written](bool ok, const QString&) { written = ok; });
        // Station 2, function 06, register 0x03AC, value 0x015E, which is 350 or 35.0 degrees. The
        // clock then moves one millisecond at a time, so that stop() is called just as this frame
        // has been heard and not yet answered.
        const QByteArray write = QByteArray::fromHex("020603ac015ec9f4");
        while (rig.bus("bus1").heardOf(write) == 0) rig.clock.advance(1);
        FakeSerialLibrary& serial = *rig.libraries["bus1"];
        bool done = false;
        rig.poller.stop([&done] { done = true; });
        // Unlike a reading, a write is not cut short: the caller is owed an answer on whether the
        // value was taken.
        QVERIFY(!done);
        QVERIFY(serial.isOpen(kPort));
        rig.clock.advance(300);
        // The answer to the write comes before the stop is over, so its caller is not left
        // waiting.
        QCOMPARE(written, std::optional<bool>(true));  // with its read-back
        QVERIFY(done);
        QVERIFY(!serial.isOpen(kPort));
    }

    void a_write_takes_its_turn_between_two_readings_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("station");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("answer");
        // The answer of a good write is the value read back, as text with one decimal.
        QTest::newRow("written and read back")
            << "bus1" << 2 << "relay1.upper" << 35.0 << true << "35.0";
        // A target that is not there is answered too, with a text that names what is missing.
        QTest::newRow("no such station")
            << "bus1" << 9 << "relay1.upper" << 35.0 << false << "bus1: no module at station 9";
        QTest::newRow("no such line")
            << "bus7" << 2 << "relay1.upper" << 35.0 << false << "no line named bus7";
    }
    void a_write_takes_its_turn_between_two_readings() {
        QFETCH(QString, line);
        QFETCH(int, station);
        QFETCH(QString, parameter);
        QFETCH(double, value);
        QFETCH(bool, ok);
        QFETCH(QString, answer);
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        rig.clock.advance(1995);
        // Empties the list between two rounds, so that it begins with the next round's first
        // request.
        rig.bus("bus1").heard.clear();
        rig.clock.advance(10);  // station 1's reading is on the line
        const ModuleParameter p = *ParameterNamed(parameter);
        std::optional<std::pair<bool, QString>> result;
        // The value goes out in tenths, so 35.0 is sent as 350.
        rig.poller.write(line, station, p, RawValue(value * 10),
                         [&result](bool ok, const QString& text) {
                             result = {ok, text};
                         });
        rig.clock.advance(300);
        QVERIFY(result);
        QCOMPARE(result->first, ok);
        QCOMPARE(result->second, answer);
        // The other rows have no frame of their own to look for.
        if (!ok) return;
        // The write waits for station 1's reply, then goes out with its read-back before station
        // 2's reading, so it need not wait for the round to end.
        const QList<QByteArray> heard = rig.bus("bus1").heard.mid(0, 4);
        QCOMPARE(heard,
                 (QList<QByteArray>{kTemperaturesAt1, QByteArray::fromHex("020603ac015ec9f4"),
                                    QByteArray::fromHex("020303ac0001445c"), kTemperaturesAt2}));
    }

    void a_value_written_and_read_back_shows_in_the_state_at_once() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        rig.clock.advance(800);  // the first round, the slow values and all
        QCOMPARE(rig.module("bus1", 2)->relayUpper[0], std::optional<double>(30.0));
        const int reads = rig.readsOf("bus1", 2);
        bool written = false;
        rig.poller.write("bus1", 2, *ParameterNamed(QStringLiteral("relay1.upper")), 355,
                         [&written](bool ok, const QString&) { written = ok; });
        // A second write is queued while the first is under way; both must be done within the 200
        // ms.
        rig.poller.write("bus1", 2, *ParameterNamed(QStringLiteral("enable3")), 0,
                         [](bool, const QString&) {});
        rig.clock.advance(200);
        QVERIFY(written);
        QCOMPARE(rig.module("bus1", 2)->relayUpper[0], std::optional<double>(35.5));
        QCOMPARE(rig.module("bus1", 2)->channelEnabled[2], std::optional<bool>(false));
        // Told as a reading, so that the outputs show it too.
        QCOMPARE(rig.readsOf("bus1", 2), reads + 2);
    }

    void a_polled_word_is_fresh_until_its_interval_and_time_outs_have_passed() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1)})}));
        rig.clock.advance(500);
        const LinePoller& line = *rig.poller.line(QStringLiteral("bus1"));
        // Asks for the eight registers from 0x0028, the block that the temperatures are read from.
        const auto words = [&line](bool fresh) { return line.polledWords(1, 0x28, 8, fresh); };
        QVERIFY(words(true));
        QCOMPARE(words(true)->size(), 8);
        // One register outside the polled block is enough to refuse the whole range, although
        // 0x0028 itself is known.
        QVERIFY(!line.polledWords(1, 0x27, 2, false));  // 0x0027 is not polled
        // The four limits from 0x03AC are polled with the slow values; the high-resolution block
        // is not, as this module has `hires` off.
        QVERIFY(line.polls(1, 0x3AC, 4) && !line.polls(1, 0x2A8, 1));
        // Silent from now: the last words stay, fresh for an interval and the
        // reading's two tries of its time-out and reply gap.
        rig.bus("bus1").silent = SilentAt(1);
        const quint32 readAt = rig.module("bus1", 1)->readAtTick;
        // 1000 ms and two tries of 100 + 50 ms make 1300 ms.
        const int fresh = 1000 + (kRetries + 1) * (kTimeoutMs + 50);
        // Goes to the last millisecond that still counts as fresh, reckoned from the reading and
        // not from now; one more makes the words stale.
        rig.clock.advance(readAt + fresh - rig.clock.tickCount());
        QVERIFY(words(true));
        rig.clock.advance(1);
        QVERIFY(!words(true));
        // Whoever does not ask for fresh words still gets the old ones.
        QVERIFY(words(false));
    }

    void a_lines_failed_transactions_count_for_an_hour() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        rig.clock.advance(1500);
        // The total takes the present tick, because what it counts depends on how old each failure
        // is.
        QCOMPARE(rig.line("bus1")->failures.total(rig.clock.tickCount()), quint64(0));
        QVERIFY(rig.line("bus1")->lastRoundS.has_value());
        rig.bus("bus1").silent = SilentAt(2);
        rig.clock.advance(10 * 1000);  // ten rounds, each with station 2's reading failed
        const quint64 failed = rig.line("bus1")->failures.total(rig.clock.tickCount());
        QVERIFY2(failed >= 10, qPrintable(QString::number(failed)));
        rig.bus("bus1").silent = nullptr;
        // Half an hour of good rounds neither adds to the failures nor takes any away.
        rig.clock.advance(30 * 60 * 1000);
        QCOMPARE(rig.line("bus1")->failures.total(rig.clock.tickCount()), failed);
        // With the 30 minutes before, the youngest failure is now 61 minutes old.
        rig.clock.advance(31 * 60 * 1000);  // the failures are more than an hour old
        QCOMPARE(rig.line("bus1")->failures.total(rig.clock.tickCount()), quint64(0));
    }

    void a_restart_takes_its_turn_like_a_write_and_is_sent_once() {
        Rig rig;
        rig.poller.apply(Gateway({Line("bus1", {Module(1), Module(2)})}));
        rig.clock.advance(1995);
        rig.bus("bus1").heard.clear();
        rig.clock.advance(10);  // station 1's reading is on the line
        std::optional<std::pair<bool, QString>> result;
        // Given while station 1 still owes its reply, so the command has to wait for that reading
        // to end.
        rig.poller.run("bus1", 2, FixedCommand::Restart, [&result](bool ok, const QString& text) {
            result = {ok, text};
        });
        rig.clock.advance(300);
        QVERIFY(result);
        // There is no value to read back, so the answer is a plain word.
        QCOMPARE(*result, std::make_pair(true, QStringLiteral("done")));
        // A single-register write of 0x5AA5 to register 0x0025 of station 2.
        const QByteArray restart = QByteArray::fromHex("020600255aa562e9");
        QCOMPARE(rig.bus("bus1").heard.mid(0, 2), (QList<QByteArray>{kTemperaturesAt1, restart}));
        rig.clock.advance(3000);
        // Three more rounds pass without the frame going out again; a second one would restart the
        // module once more.
        QCOMPARE(rig.bus("bus1").heardOf(restart), 1);
    }

    void frames_go_to_the_log_as_hex_only_when_tracing_data() {
        QTest::addColumn<bool>("trace");
        QTest::newRow("tracing") << true;
        QTest::newRow("not tracing") << false;
    }
    void frames_go_to_the_log_as_hex_only_when_tracing() {
        QFETCH(bool, trace);
        Rig rig;
        // Set before apply(), so that the very first frame is traced.
        rig.poller.setTrace(trace);
        rig.poller.apply(Gateway({Line("bus1", {Module(1)})}));
        rig.clock.advance(150);  // the quiet after the opening, the first frames
        // Picks the entries by their priority, 7, so that other messages do not count as frames.
        const QStringList frames = rig.log.filter(QRegularExpression("^7 "));
        QCOMPARE(frames.isEmpty(), !trace);
        // The first turn reads the slow values first: the device temperature.
        if (trace) QCOMPARE(frames.first(), QStringLiteral("7 bus1: > 01 03 00 20 00 01 85 C0"));
    }
};

QTEST_GUILESS_MAIN(GatewayPollerTest)
#include "tst_gatewaypoller.moc"
