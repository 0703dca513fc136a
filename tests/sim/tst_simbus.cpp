// Several modules on one line, on virtual time: each station answered by its
// own module, station 00 answered by colliding replies, restarts, resets and
// station changes that touch one module, faults of the line as a whole, and
// the memory of the whole bus in one state file. Frames are written out by
// hand, CRC included.
#include <QTemporaryDir>
#include <QtTest>

#include "protocol/hextext.h"
#include "sim/modulebus.h"
#include "sim/peerline.h"
#include "sim/slaveengine.h"
#include "sim/statefile.h"
#include "support/virtualclock.h"

using namespace tq::sim;

namespace {

// Shorter input counts as failed without a CRC check: station, function and two CRC bytes are the
// least a frame can have. An empty answer therefore never passes as a valid one.
bool CrcHolds(const QByteArray& frame) {
    return frame.size() >= 4 && tq::CheckFrameCrc(frame, static_cast<qint16>(frame.size()));
}

// ID of the first module; the others count up in list order, so a bus of three has 1001, 1002 and
// 1003. The replies written out below depend on it, as does the decimal 4099 (0x1003) in a log
// line.
constexpr quint16 kFirstId = 0x1001;

// Pass std::nullopt as `firstId` to leave the ID out. The modules then take their IDs from the
// state file or, without one, draw random ones.
SimOptions BusOptions(const QList<int>& stations, const QString& statePath = {},
                      std::optional<quint16> firstId = kFirstId) {
    SimOptions options;
    options.stations = stations;
    options.hardwareId = firstId;
    options.statePath = statePath;
    return options;
}

// The modules as the simulator builds them, and the engine of their line;
// what goes out collects in `out`, the log of bus and engine in `log`.
struct BusRig {
    explicit BusRig(const SimOptions& options, const FaultOptions& faults = {})
        : bus(clock, options, [this](const QString& line) { log << line; }),
          engine(
              bus.modules(), clock, [this](const QByteArray& bytes) { out += bytes; }, faults, 7) {
        // Bus and engine write to the same list, so a test can look for a line without knowing
        // which of them logged it.
        engine.setLogSink([this](const QString& line) { log << line; });
    }
    // Shortcut for a bus with IDs from kFirstId.
    explicit BusRig(const QList<int>& stations, const FaultOptions& faults = {})
        : BusRig(BusOptions(stations), faults) {}

    // Sends one request, lets the line fall silent and returns what came back.
    QByteArray ask(const QByteArray& request) {
        // Drops what earlier requests left, so that the result holds the bytes of this exchange
        // alone.
        out.clear();
        engine.receive(request);
        // 10 ms is longer than the 3.5 characters of silence that end a frame (about 3.6 ms at
        // 9600 baud). The time counts: tests that measure a restart must allow for 10 ms per
        // ask().
        clock.advance(10);
        return out;
    }
    // The index is the position in the station list, not the station: on a bus of {1, 2, 3},
    // module(1) is the one at station 2. It stays the same when a module changes its station.
    Module& module(int index) const { return *bus.modules().at(index); }

    // Members are built in this order, and it matters. The bus needs the clock and may log while
    // it is being built, so both must exist before it; the engine comes last because it takes the
    // modules of the bus.
    tq::test::VirtualClock clock;
    QStringList log;
    QByteArray out;
    ModuleBus bus;
    SlaveEngine engine;
};

// Function 06 to station 2 with the key each command needs: 5AA5 in register 0x0025 restarts, A55A
// in 0x0109 resets the communication settings.
const QByteArray kRestartStation2 = QByteArray::fromHex("020600255aa562e9");
const QByteArray kResetStation2 = QByteArray::fromHex("02060109a55aa36c");

}  // namespace

// Each test builds its own bus at virtual time 0, so neither settings nor elapsed time pass from
// one test to the next. Module and station are told apart by the hardware ID at 0x0021, which
// stays with a module when its station changes.
class TestSimBus : public QObject {
    Q_OBJECT

private slots:
    void each_station_is_answered_by_its_own_module_only_data();
    void each_station_is_answered_by_its_own_module_only();
    void readings_differ_by_a_tenth_of_a_degree_from_module_to_module();
    void a_write_changes_only_the_module_addressed();
    void station_00_on_a_bus_of_three_gets_colliding_replies_that_fail_their_crc_data();
    void station_00_on_a_bus_of_three_gets_colliding_replies_that_fail_their_crc();
    void a_write_to_station_00_is_carried_out_by_every_module();
    void station_00_is_answered_as_its_own_by_the_one_module_of_a_bus();
    void a_restart_silences_only_the_module_addressed();
    void a_communication_reset_brings_only_its_module_to_station_1_at_once();
    void a_station_write_moves_the_module_at_its_restart();
    void a_station_another_module_has_is_reported_and_collides_after_the_restart();
    void a_module_at_other_line_settings_than_the_line_no_longer_hears_it();
    void a_module_that_powers_on_in_the_middle_of_a_request_does_not_answer_it();
    void a_silent_station_never_answers_while_the_others_do();
    void echo_and_doubled_replies_act_on_the_line_as_a_whole();
    void the_state_file_keeps_every_module_of_the_bus();
    void a_file_of_one_module_still_loads_for_a_bus_of_one();
    void a_file_for_another_number_of_modules_is_reported_and_not_used();
    void without_an_id_each_module_gets_its_own();
};

void TestSimBus::each_station_is_answered_by_its_own_module_only_data() {
    // An empty reply column means that the line must stay silent.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("hardware ID at station 1")
        << QByteArray::fromHex("010300210001d400") << QByteArray::fromHex("01030210017444");
    QTest::newRow("hardware ID at station 2")
        << QByteArray::fromHex("020300210001d433") << QByteArray::fromHex("02030210027045");
    QTest::newRow("hardware ID at station 3")
        << QByteArray::fromHex("030300210001d5e2") << QByteArray::fromHex("03030210038c45");
    QTest::newRow("station address at 2")
        << QByteArray::fromHex("0203001e0001e43f") << QByteArray::fromHex("02030200027d85");
    QTest::newRow("station 4: nobody") << QByteArray::fromHex("040300210001d455") << QByteArray();
}

void TestSimBus::each_station_is_answered_by_its_own_module_only() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    BusRig rig({1, 2, 3});
    QCOMPARE(rig.ask(request).toHex(' '), reply.toHex(' '));
}

void TestSimBus::readings_differ_by_a_tenth_of_a_degree_from_module_to_module() {
    // The three requests go out at 0, 10 and 20 ms, too close together for a drift of the
    // simulated temperature to show. The values are 00E6, 00E7 and 00E8, that is 230, 231 and 232
    // tenths.
    BusRig rig({1, 2, 3});
    // CH1 at 23.0, 23.1 and 23.2 degrees at time 0.
    QCOMPARE(rig.ask(QByteArray::fromHex("0103002800010402")).toHex(' '),
             QByteArray::fromHex("01030200e639ce").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("0203002800010431")).toHex(' '),
             QByteArray::fromHex("02030200e7bc0e").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("03030028000105e0")).toHex(' '),
             QByteArray::fromHex("03030200e8c1ca").toHex(' '));
}

void TestSimBus::a_write_changes_only_the_module_addressed() {
    BusRig rig({1, 2, 3});
    const QByteArray offset =
        QByteArray::fromHex("020602f8fff6c806");  // station 2: CH1 offset -1.0
    // A single write is answered with the request itself. FFF6 is -10 as a signed 16-bit number,
    // in tenths of a degree -1.0.
    QCOMPARE(rig.ask(offset).toHex(' '), offset.toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("020302f800010470")).toHex(' '),
             QByteArray::fromHex("020302fff63df2").toHex(' '));
    // Stations 1 and 3 must still hold offset 0.
    QCOMPARE(rig.ask(QByteArray::fromHex("010302f800010443")).toHex(' '),
             QByteArray::fromHex("0103020000b844").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("030302f8000105a1")).toHex(' '),
             QByteArray::fromHex("0303020000c184").toHex(' '));
}

void TestSimBus::station_00_on_a_bus_of_three_gets_colliding_replies_that_fail_their_crc_data() {
    QTest::addColumn<QByteArray>("request");
    // Colliding replies are laid over one another by a bitwise OR. For the station address, 01, 02
    // and 03 give 03, and the CRC bytes 44, 04, C5 and 44, 45, 85 give C5 C5.
    QTest::addColumn<QByteArray>("line");
    // 00 03 02 00 01 44 44, 00 03 02 00 02 04 45 and 00 03 02 00 03 C5 85 laid over one another.
    QTest::newRow("station address")
        << QByteArray::fromHex("0003001e0001e5dd") << QByteArray::fromHex("0003020003c5c5");
    // 00 03 02 10 01 49 84, 00 03 02 10 02 09 85 and 00 03 02 10 03 C8 45.
    QTest::newRow("hardware ID") << QByteArray::fromHex("000300210001d5d1")
                                 << QByteArray::fromHex("0003021003c9c5");
    // Three alike replies (00 03 0A 74 20 00 52 01 00 00 00 00 00 8E 1C) still collide.
    QTest::newRow("probe block, alike in every module")
        << QByteArray::fromHex("0003000000058418")
        << QByteArray::fromHex("00030a742000520100000000008e49");
}

void TestSimBus::station_00_on_a_bus_of_three_gets_colliding_replies_that_fail_their_crc() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, line);
    BusRig rig({1, 2, 3});
    const QByteArray got = rig.ask(request);
    QCOMPARE(got.toHex(' '), line.toHex(' '));
    // Matters most for the alike replies: their OR is the reply itself, with a CRC that holds. The
    // expected line therefore ends in 49 where the replies end in 1C.
    QVERIFY(!CrcHolds(got));
    QVERIFY2(rig.log.contains(QStringLiteral("-- 3 modules answer at once: their replies collide")),
             qPrintable(rig.log.join('\n')));
}

void TestSimBus::a_write_to_station_00_is_carried_out_by_every_module() {
    BusRig rig({1, 2, 3});
    // The three echoes collide, so the answer says nothing and is not looked at. The reads that
    // follow show whether the write was carried out.
    rig.ask(QByteArray::fromHex("000602f8fff6c9e4"));  // CH1 offset -1.0 to everybody
    QCOMPARE(rig.ask(QByteArray::fromHex("010302f800010443")).toHex(' '),
             QByteArray::fromHex("010302fff679f2").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("020302f800010470")).toHex(' '),
             QByteArray::fromHex("020302fff63df2").toHex(' '));
}

void TestSimBus::station_00_is_answered_as_its_own_by_the_one_module_of_a_bus() {
    BusRig rig({5});
    // The reply repeats the 00 of the request as its station, while the register holds the real
    // station, 5. With a single module there is nothing to collide with.
    QCOMPARE(rig.ask(QByteArray::fromHex("0003001e0001e5dd")).toHex(' '),
             QByteArray::fromHex("00030200054587").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("0503001e0001e588")).toHex(' '),
             QByteArray::fromHex("05030200058987").toHex(' '));
}

void TestSimBus::a_restart_silences_only_the_module_addressed() {
    BusRig rig({1, 2, 3});
    // The echo still goes out; the silence begins after it.
    QCOMPARE(rig.ask(kRestartStation2).toHex(' '), kRestartStation2.toHex(' '));
    QVERIFY(rig.ask(QByteArray::fromHex("020300210001d433")).isEmpty());
    QCOMPARE(rig.ask(QByteArray::fromHex("010300210001d400")).toHex(' '),
             QByteArray::fromHex("01030210017444").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210038c45").toHex(' '));
    QVERIFY(rig.module(0).isPoweredOn() && rig.module(2).isPoweredOn());
    // The four requests since the restart have already taken 40 ms, so this is certainly past the
    // end of the silence.
    rig.clock.advance(Module::RestartSilenceMs);
    QCOMPARE(rig.ask(QByteArray::fromHex("020300210001d433")).toHex(' '),
             QByteArray::fromHex("02030210027045").toHex(' '));
}

void TestSimBus::a_communication_reset_brings_only_its_module_to_station_1_at_once() {
    // No module starts at station 1, so the one that is reset can move there without a collision.
    BusRig rig({2, 3, 4});
    // Stores baud code 6, which would count only from the next restart. The reset has to clear
    // this stored value too, not just the settings in force.
    rig.ask(QByteArray::fromHex("0206001f0006383d"));  // station 2: 19200, stored
    QCOMPARE(rig.ask(kResetStation2).toHex(' '), kResetStation2.toHex(' '));
    // Checks both sets: lineSettings() is what the module uses now, settings().serial what it will
    // use after a restart.
    QCOMPARE(rig.module(0).lineSettings(), SerialSettings{});
    QCOMPARE(rig.module(0).settings().serial, SerialSettings{});
    QVERIFY(rig.ask(QByteArray::fromHex("020300210001d433")).isEmpty());
    QCOMPARE(rig.ask(QByteArray::fromHex("010300210001d400")).toHex(' '),
             QByteArray::fromHex("01030210017444").toHex(' '));
    // The fields are station, baud code, parity and stop bits. This module stays at station 3 and
    // 9600 baud.
    QCOMPARE(rig.module(1).lineSettings(), (SerialSettings{3, 5, 0, 0}));
    // ID 1002 and not 1003: IDs follow the position in the list, and station 3 is the second entry
    // here.
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210024d85").toHex(' '));
}

void TestSimBus::a_station_write_moves_the_module_at_its_restart() {
    BusRig rig({1, 2, 3});
    const QByteArray toStation9 = QByteArray::fromHex("0206001e000929f9");
    QCOMPARE(rig.ask(toStation9).toHex(' '), toStation9.toHex(' '));
    // The new station is only stored so far, so the module still answers at station 2. That is
    // also why the restart below is addressed to 2.
    QCOMPARE(rig.ask(QByteArray::fromHex("020300210001d433")).toHex(' '),
             QByteArray::fromHex("02030210027045").toHex(' '));
    rig.ask(kRestartStation2);
    rig.clock.advance(Module::RestartSilenceMs);
    QVERIFY(rig.ask(QByteArray::fromHex("020300210001d433")).isEmpty());
    // ID 1002 at station 9 proves that it is the same module that has moved.
    QCOMPARE(rig.ask(QByteArray::fromHex("090300210001d548")).toHex(' '),
             QByteArray::fromHex("0903021002d584").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210038c45").toHex(' '));
}

void TestSimBus::a_station_another_module_has_is_reported_and_collides_after_the_restart() {
    BusRig rig({1, 2, 3});
    const QByteArray toStation3 = QByteArray::fromHex("0206001e0003a9fe");
    QCOMPARE(rig.ask(toStation3).toHex(' '), toStation3.toHex(' '));
    // The warning comes with the write, although the collision starts only at the restart. ID 4099
    // is 0x1003, the module that has station 3 already.
    QVERIFY2(rig.log.contains(QStringLiteral("station 2: keeps station 3, as the module with "
                                             "hardware ID 4099 does: at one station both answer, "
                                             "and their replies collide")),
             qPrintable(rig.log.join('\n')));
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210038c45").toHex(' '));
    rig.ask(kRestartStation2);
    rig.clock.advance(Module::RestartSilenceMs);
    // 03 03 02 10 02 4D 85 over 03 03 02 10 03 8C 45.
    const QByteArray got = rig.ask(QByteArray::fromHex("030300210001d5e2"));
    // The OR of the two replies: 02 and 03 give 03, 4D and 8C give CD, 85 and 45 give C5.
    QCOMPARE(got.toHex(' '), QByteArray::fromHex("0303021003cdc5").toHex(' '));
    QVERIFY(!CrcHolds(got));
}

void TestSimBus::a_module_at_other_line_settings_than_the_line_no_longer_hears_it() {
    BusRig rig({1, 2, 3});
    const PeerLine master = PeerLineOf(SerialSettings{});  // the master at 9600 8N1
    // Returns the reason why a module cannot hear the master, or an empty text if it can. It reads
    // lineSettings() at each call, so station 2 is cut off only when its restart brings 19200 into
    // force, and still hears the two writes before that.
    rig.engine.setModuleLineCheck(
        [&](const Module& module) { return LineMismatch(master, module.lineSettings()); });
    rig.ask(QByteArray::fromHex("0206001f0006383d"));  // station 2: 19200 from the next restart
    rig.ask(kRestartStation2);
    rig.clock.advance(Module::RestartSilenceMs);
    QVERIFY(rig.ask(QByteArray::fromHex("020300210001d433")).isEmpty());
    // The log names the module and the reason, so this silence can be told from that of a module
    // that is restarting.
    QVERIFY2(!rig.log
                  .filter(QStringLiteral("station 2: 02 03 00 21 00 01 D4 33: not understood, "
                                         "baud rate differs"))
                  .isEmpty(),
             qPrintable(rig.log.join('\n')));
    QCOMPARE(rig.ask(QByteArray::fromHex("010300210001d400")).toHex(' '),
             QByteArray::fromHex("01030210017444").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210038c45").toHex(' '));
    // Station 00 now reaches the two that hear the line: 00 03 02 10 01 49 84 over 00 03 02 10 03
    // C8 45.
    QCOMPARE(rig.ask(QByteArray::fromHex("000300210001d5d1")).toHex(' '),
             QByteArray::fromHex("0003021003c9c5").toHex(' '));
}

void TestSimBus::a_module_that_powers_on_in_the_middle_of_a_request_does_not_answer_it() {
    BusRig rig({1, 2});
    rig.ask(kRestartStation2);                         // 10 ms pass
    rig.clock.advance(Module::RestartSilenceMs - 12);  // 2 ms before station 2 is back
    // Addressed to station 00, so that both modules would answer if both had heard all of it.
    const QByteArray request = QByteArray::fromHex("0003001e0001e5dd");
    rig.out.clear();
    // Sent piece by piece and not with ask(), whose 10 ms would end the request after its first
    // half.
    rig.engine.receive(request.left(4));
    // Brings the clock to exactly RestartSilenceMs after the restart. The gap of 2 ms is shorter
    // than the silence that ends a frame, so for station 1 the request is still whole.
    rig.clock.advance(2);
    QVERIFY(rig.module(1).isPoweredOn());
    rig.engine.receive(request.mid(4));
    rig.clock.advance(10);
    // Station 1 alone heard the whole request, and answers it as its own.
    QCOMPARE(rig.out.toHex(' '), QByteArray::fromHex("00030200014444").toHex(' '));
}

void TestSimBus::a_silent_station_never_answers_while_the_others_do() {
    FaultOptions faults;
    faults.silentStations = {2};
    BusRig rig({1, 2, 3}, faults);
    QVERIFY(rig.ask(QByteArray::fromHex("020300210001d433")).isEmpty());
    QVERIFY(rig.ask(QByteArray::fromHex("020602f8fff6c806")).isEmpty());
    // Read directly from the module, since a silent station cannot be asked. Index 0 is CH1.
    QCOMPARE(rig.module(1).settings().offsetTenths[0], qint16(0));  // the write never arrived
    QCOMPARE(rig.ask(QByteArray::fromHex("010300210001d400")).toHex(' '),
             QByteArray::fromHex("01030210017444").toHex(' '));
    QCOMPARE(rig.ask(QByteArray::fromHex("030300210001d5e2")).toHex(' '),
             QByteArray::fromHex("03030210038c45").toHex(' '));
    QVERIFY(rig.log.contains(QStringLiteral("-- station 2 silent (fault): no reply")));
}

void TestSimBus::echo_and_doubled_replies_act_on_the_line_as_a_whole() {
    FaultOptions faults;
    faults.echo = true;
    faults.twice = true;
    BusRig rig({1, 2, 3}, faults);
    // One echo of the request, then the reply twice: 8 + 7 + 7 bytes.
    QCOMPARE(rig.ask(QByteArray::fromHex("0203001e0001e43f")).toHex(' '),
             QByteArray::fromHex("0203001e0001e43f"
                                 "02030200027d85"
                                 "02030200027d85")
                 .toHex(' '));
    // No module has station 4, yet the echo comes back, because the line makes it and not a
    // module.
    QCOMPARE(rig.ask(QByteArray::fromHex("0403001e0001e459")).toHex(' '),
             QByteArray::fromHex("0403001e0001e459").toHex(' '));
}

void TestSimBus::the_state_file_keeps_every_module_of_the_bus() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bus.json"));
    {
        // This rig is gone before the file is loaded, so the second one can know of the changes
        // only from the file.
        BusRig rig(BusOptions({1, 2, 3}, path));
        rig.ask(QByteArray::fromHex("020602fb000539b3"));  // station 2: CH4 offset +0.5
        // Station 3: station 7 from the next power-on.
        rig.ask(QByteArray::fromHex("0306001e0007a9ec"));
    }
    const StateFile::Loaded kept = StateFile(path).load(ModuleModel::R);
    QCOMPARE(kept.status, StateFile::Status::Loaded);
    QCOMPARE(kept.modules.size(), 3);

    // Without an ID in the options, the hardware IDs have to come from the file as well; the last
    // check finds 1003 again.
    BusRig again(BusOptions({1, 2, 3}, path, std::nullopt));
    QVERIFY(again.log.contains(QStringLiteral("settings from %1").arg(path)));
    QCOMPARE(again.ask(QByteArray::fromHex("020302fb0001f470")).toHex(' '),
             QByteArray::fromHex("02030200053c47").toHex(' '));
    QCOMPARE(again.ask(QByteArray::fromHex("010302fb0001f443")).toHex(' '),
             QByteArray::fromHex("0103020000b844").toHex(' '));
    // A new rig is a power-on, so the stored station 7 is now in force and nobody is left at 3.
    QVERIFY(again.ask(QByteArray::fromHex("030300210001d5e2")).isEmpty());
    QCOMPARE(again.ask(QByteArray::fromHex("070300210001d466")).toHex(' '),
             QByteArray::fromHex("07030210037d85").toHex(' '));
}

void TestSimBus::a_file_of_one_module_still_loads_for_a_bus_of_one() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.json"));
    ModuleSettings settings = ModuleSettings::Defaults(ModuleModel::R);
    settings.serial.station = 9;
    // Saves the settings and ID of one module, without a list.
    QVERIFY(StateFile(path).save(settings, 0x2222));
    // An empty station list also gives a bus of one. In both cases the station from the file, 9,
    // wins over the options, even over the 4.
    for (const QList<int>& stations : {QList<int>{}, QList<int>{4}}) {
        BusRig rig(BusOptions(stations, path, std::nullopt));
        QCOMPARE(rig.bus.size(), 1);
        QCOMPARE(rig.module(0).lineSettings().station, 9);
        QCOMPARE(rig.module(0).hardwareId(), quint16(0x2222));
    }
}

void TestSimBus::a_file_for_another_number_of_modules_is_reported_and_not_used() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.json"));
    ModuleSettings settings = ModuleSettings::Defaults(ModuleModel::R);
    settings.serial.station = 9;
    QVERIFY(StateFile(path).save(settings, 0x2222));
    BusRig rig(BusOptions({1, 2, 3}, path));
    // The count in the file must match the bus. Otherwise its settings are left alone, and the
    // options apply: module 0 has station 1, not the 9 from the file.
    QVERIFY2(!rig.log.filter(QStringLiteral("holds 1 module, the line 3")).isEmpty(),
             qPrintable(rig.log.join('\n')));
    QCOMPARE(rig.module(0).lineSettings().station, 1);
    // Kept until a setting changes.
    QCOMPARE(StateFile(path).load(ModuleModel::R).modules.size(), 1);
    rig.ask(QByteArray::fromHex("020602fb000539b3"));
    // The first changed setting has replaced the file by one that holds all three modules.
    QCOMPARE(StateFile(path).load(ModuleModel::R).modules.size(), 3);
}

void TestSimBus::without_an_id_each_module_gets_its_own() {
    // Random IDs: eight modules get at least two different ones (all alike
    // would take a chance of one in 65536^7).
    tq::test::VirtualClock clock;
    // With kFirstId the IDs would simply count up from 1001, and the test would pass without any
    // having been drawn.
    ModuleBus bus(clock, BusOptions({1, 2, 3, 4, 5, 6, 7, 8}, {}, std::nullopt), {});
    QSet<quint16> ids;
    for (const Module* module : bus.modules()) ids.insert(module->hardwareId());
    QVERIFY(ids.size() > 1);
}

QTEST_GUILESS_MAIN(TestSimBus)
#include "tst_simbus.moc"
