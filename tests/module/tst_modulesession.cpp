// The module session against the simulator's module and slave engine, in
// process over the fake serial library on virtual time: the frames it puts on
// the line and the values it makes of the replies.
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "module/modulesession.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::SimulatedModules;
using tq::test::VirtualClock;
using Status = TransactionResult::Status;

Q_DECLARE_METATYPE(tq::TransactionResult::Status)

namespace {

// The rig uses this one number to add the port to the fake library, open the transport and attach
// the simulator. Tests that call arriveAt must pass it too, so their bytes reach the port the
// session listens on.
constexpr int kPort = 1;
// The longest any call here may take on virtual time.
constexpr int kCallLimitMs = 10000;

// Turns the hex of the tables into whole Modbus RTU frames, CRC included with its low byte first.
// For example, 0103001E0001E40C is station 01, function 03, register 0x001E, one register, then
// the CRC bytes E4 0C.
QList<QByteArray> Frames(const QStringList& hex) {
    QList<QByteArray> frames;
    for (const QString& h : hex) frames << QByteArray::fromHex(h.toLatin1());
    return frames;
}

// Looks names up in the order given, which matters because the session asks in list order and the
// tables compare frames in that order. The lookup result is dereferenced unchecked, so a name must
// be one that ParameterNamed knows.
QList<ModuleParameter> Parameters(const QStringList& names) {
    QList<ModuleParameter> list;
    for (const QString& name : names) list << *ParameterNamed(name);
    return list;
}

// A TQ7420K with a value of its own in each group a table below reads: CH3's
// sensor open, CH5 switched off, an input type of its own on every channel.
sim::ModuleSetup Setup() {
    // The expected values in the tables come from these settings, so changing one here means
    // changing the rows that read it. Whatever is not set below keeps the model's default, such as
    // the 300 read for relay1.upper.
    sim::ModuleSetup setup;
    setup.model = sim::ModuleModel::K;
    setup.hardwareId = 0x1234;
    setup.settings = sim::ModuleSettings::Defaults(sim::ModuleModel::K);
    // Types run from 0x10 for CH1 to 0x17 for CH8. As no two channels share a type, a value taken
    // from the wrong position in the block shows up: type5 must read 0x14.
    for (int c = 0; c < ChannelCount; ++c)
        setup.settings.inputType[c] = static_cast<quint8>(0x10 + c);
    // Arrays count from 0 and parameter names from 1, so enabled[4] is enable5, offsetTenths[2] is
    // offset3 and relays[1] is relay2.
    setup.settings.enabled[4] = false;
    setup.settings.offsetTenths[2] = -15;
    setup.settings.relays[1].lowerTenths = -55;
    setup.settings.relays[2].source = 3;
    setup.openSensor[2] = true;
    // Channels that are on and have a sensor read this as 230 in tenths and 2300 in high
    // resolution. The open CH3 reads -2048 or -20480 instead, and the switched-off CH5 reads 0.
    setup.roomCelsius = 23.0;
    return setup;
}

// The simulator's module on the fake line at 9600 baud: its slave engine hears
// every frame the session writes and answers as a paced line would, its reply
// leaving once request and reply would have crossed the line.
sim::FaultOptions PacedFaults() {
    sim::FaultOptions faults;
    faults.pace = true;
    return faults;
}

// Joins a real session, engine and transport to the simulated module and turns their callbacks
// into calls that return a result. Members are built in declaration order and destroyed in
// reverse; the later ones hold references to the earlier ones, so clock, serial, transport, line,
// engine and session must stay in this order.
struct SessionRig {
    // The options are the time-out in milliseconds and the number of retries. A time-out of 0
    // leaves the engine to work one out from the frame lengths, and one retry means at most two
    // attempts at a request.
    explicit SessionRig(const sim::ModuleSetup& setup = Setup(),
                        TransactionOptions options = TransactionOptions{0, 1})
        : serial(clock),
          transport(serial, kPort),
          line(clock, {setup}, PacedFaults(), 1),
          module(line.module()) {
        serial.addPort(kPort);
        transport.open(LineSettings{});
        line.attach(serial, kPort);
        // The hook looks up onFrame when a frame arrives, so a test can set it after the rig is
        // built. The check is needed because calling an empty std::function throws. Both lambdas
        // capture this, so the rig must stay where it was constructed.
        line.onFrame = [this](const QByteArray& frame) {
            if (onFrame) onFrame(frame);
        };
        // True keeps the simulated module quiet for that frame. The test then either puts its own
        // bytes on the line with arriveAt or leaves the request to time out. With no answer set,
        // the module replies to everything addressed to it.
        line.silent = [this](const QByteArray& frame) { return answer && answer(frame); };
        engine = std::make_unique<TransactionEngine>(transport, clock, 9600);
        session = std::make_unique<ModuleSession>(*engine, 1, options);
    }

    // Returns nothing when the session reports a failed read; the reason is then in
    // session->failure(). An empty but present map is a success, as when no value asked for can be
    // read.
    std::optional<ModuleSession::Values> read(const QStringList& names) {
        std::optional<ModuleSession::Values> values;
        bool done = false;
        // The callback writes into locals of this function, so the call has to end before the
        // function returns. runUntil sees to that by moving the clock until done is set.
        session->read(Parameters(names), [&](const std::optional<ModuleSession::Values>& v) {
            values = v;
            done = true;
        });
        runUntil(done);
        return values;
    }
    // With verify left true, a write of a readable value also puts its read-back on the line, and
    // a differing value makes the result false. Tests that count only the write pass false.
    bool write(const QString& name, RawValue raw, bool verify = true) {
        return waited([&](ModuleSession::Done d) {
            session->write(*ParameterNamed(name), raw, verify, std::move(d));
        });
    }
    bool restart() {
        return waited([&](ModuleSession::Done d) { session->restart(std::move(d)); });
    }
    bool resetComm() {
        return waited([&](ModuleSession::Done d) { session->resetComm(std::move(d)); });
    }
    // One request, as bytes without its CRC.
    TransactionResult send(const QByteArray& request) {
        // The result is handed back whole, so a test can look at its status directly. The CRC is
        // added further down: 010300050001 goes out as 010300050001940B.
        TransactionResult result;
        bool done = false;
        session->send(request, SessionStep::Probe(), true, [&](const TransactionResult& r) {
            result = r;
            done = true;
        });
        runUntil(done);
        return result;
    }

    // Shared by the session calls that end in a plain bool. The caller passes a function that
    // starts the call with the given callback; this one then runs the clock until the callback has
    // fired and returns what it was told.
    bool waited(const std::function<void(ModuleSession::Done)>& call) {
        bool ok = false;
        bool done = false;
        call([&](bool result) {
            ok = result;
            done = true;
        });
        runUntil(done);
        return ok;
    }
    // Takes done by reference, because the callback sets it while the clock is moving. Steps of 1
    // ms make endedAt exact to the millisecond, and a call that finishes at once uses no time at
    // all.
    void runUntil(const bool& done) {
        for (int ms = 0; ms < kCallLimitMs && !done; ++ms) clock.advance(1);
        // QVERIFY2 returns from this helper alone when it fails. The test is marked as failed, but
        // its function runs on with endedAt still holding the end of the previous call.
        QVERIFY2(done, "the call did not end");
        endedAt = clock.now();
    }
    // Reads the register inside the simulator without putting a frame on the line, so it can check
    // what a write stored and leave the recorded frames as they are.
    quint16 word(quint16 address) const { return line.word(address); }
    // Everything written to the port since the rig was built or clearWritten was last called.
    // Repeated attempts are in it too, which is how the tests count retries.
    QList<QByteArray> frames() const { return serial.written(); }

    VirtualClock clock;
    FakeSerialLibrary serial;
    SerialTransport transport;
    SimulatedModules line;
    sim::Module& module;
    std::unique_ptr<TransactionEngine> engine;
    std::unique_ptr<ModuleSession> session;
    // Sees each frame as it is written, before the module hears it.
    std::function<void(const QByteArray&)> onFrame;
    // Answers a frame in the module's place when it returns true.
    std::function<bool(const QByteArray&)> answer;
    // Virtual time at which the last waited call ended. The next call overwrites it, so a test
    // that needs it later has to copy it first.
    qint64 endedAt = 0;
};

}  // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus _data, so the two must be renamed together. Each test builds its own rig, so
// recorded frames, module settings and virtual time start afresh for every row.
class ModuleSessionTest : public QObject {
    Q_OBJECT

private slots:
    void a_read_asks_each_value_in_its_own_register_and_decodes_the_reply_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QList<qint64>>("values");  // in the order of the names
        QTest::newRow("station") << QStringList{"station"} << QStringList{"0103001E0001E40C"}
                                 << QList<qint64>{1};
        QTest::newRow("baud code")
            << QStringList{"baud"} << QStringList{"0103001F0001B5CC"} << QList<qint64>{5};
        QTest::newRow("hardware ID")
            << QStringList{"id"} << QStringList{"010300210001D400"} << QList<qint64>{0x1234};
        QTest::newRow("device temperature in tenths")
            << QStringList{"device-temp"} << QStringList{"01030020000185C0"} << QList<qint64>{250};
        QTest::newRow("relay upper limit in tenths")
            << QStringList{"relay1.upper"} << QStringList{"010303AC0001446F"} << QList<qint64>{300};
        // The limit of -5.5 is the word 0xFFC9 on the line. The value has to be sign-extended from
        // 16 bits to come out as -55; taken as unsigned it would be 65481.
        QTest::newRow("a negative relay limit")
            << QStringList{"relay2.lower"} << QStringList{"010303C10001D5B2"} << QList<qint64>{-55};
        QTest::newRow("a negative offset")
            << QStringList{"offset3"} << QStringList{"010302FA0001A583"} << QList<qint64>{-15};
        QTest::newRow("relay source")
            << QStringList{"relay3.source"} << QStringList{"0103039A0001A461"} << QList<qint64>{3};
        QTest::newRow("a channel switched off")
            << QStringList{"enable5"} << QStringList{"0103025C000145A0"} << QList<qint64>{0};
        QTest::newRow("one channel's sensor error")
            << QStringList{"temp3"} << QStringList{"0103002A0001A5C2"} << QList<qint64>{-2048};
        // Each high-resolution value takes two registers, counted from 0x02A8. CH3 therefore
        // starts at 0x02A8 + 2 x 2 = 0x02AC, and the request asks for a count of 2.
        QTest::newRow("one high-resolution value over two registers")
            << QStringList{"temp3.hires"} << QStringList{"010302AC00020592"}
            << QList<qint64>{-20480};
        QTest::newRow("an input type from the block, the single read reaching only CH1")
            << QStringList{"type5"} << QStringList{"010300DC000885F6"} << QList<qint64>{0x14};
        QTest::newRow("one request each, in the order asked")
            << QStringList{"relay1.upper", "station"}
            << QStringList{"010303AC0001446F", "0103001E0001E40C"} << QList<qint64>{300, 1};
        // The read must still succeed and call back, with no frame sent and an empty map. A caller
        // can therefore not take a successful read to mean that every name has a value.
        QTest::newRow("nothing for a value that cannot be read")
            << QStringList{"relay1.switch"} << QStringList{} << QList<qint64>{};
    }
    void a_read_asks_each_value_in_its_own_register_and_decodes_the_reply() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, frames);
        QFETCH(QList<qint64>, values);
        SessionRig rig;
        QSignalSpy replied(rig.session.get(), &ModuleSession::replied);
        const auto read = rig.read(names);
        QVERIFY(read.has_value());
        QCOMPARE(rig.frames(), Frames(frames));
        // The planned count has to match the frames really sent, which holds here because no reply
        // is lost; a retry would add frames the plan does not count. The replied signal must
        // likewise come once per answered request.
        QCOMPARE(ModuleSession::PlannedReadRequests(Parameters(names)), frames.size());
        QCOMPARE(replied.count(), frames.size());
        QCOMPARE(read->size(), values.size());
        for (int i = 0; i < values.size(); ++i) QCOMPARE(read->value(names[i]), values[i]);
    }

    // The first rows ask for whole groups and the last two for parts of one. Even two values bring
    // the full block of eight registers, from which the session picks those asked for.
    void values_of_one_group_read_together_go_in_one_block_read_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QList<qint64>>("values");
        QTest::newRow("eight temperatures")
            << QStringList{"temp1", "temp2", "temp3", "temp4", "temp5", "temp6", "temp7", "temp8"}
            << QStringList{"010300280008C404"}
            << QList<qint64>{230, 230, -2048, 230, 0, 230, 230, 230};
        // Four values need a count of 8, since each one fills two registers.
        QTest::newRow("four high-resolution temperatures")
            << QStringList{"temp1.hires", "temp2.hires", "temp3.hires", "temp4.hires"}
            << QStringList{"010302A80008C454"} << QList<qint64>{2300, 2300, -20480, 2300};
        QTest::newRow("eight enables")
            << QStringList{"enable1", "enable2", "enable3", "enable4",
                           "enable5", "enable6", "enable7", "enable8"}
            << QStringList{"010302580008C467"} << QList<qint64>{1, 1, 1, 1, 0, 1, 1, 1};
        // Asked in reverse order to show that values go by name and not by position in the
        // request: type8 is the eighth word, 0x17, and type2 the second, 0x11.
        QTest::newRow("two input types")
            << QStringList{"type8", "type2"} << QStringList{"010300DC000885F6"}
            << QList<qint64>{0x17, 0x11};
        // The temperature block takes the place of temp4, the first of its group in the list, and
        // also serves temp2. It therefore goes after station and before relay1.mode.
        QTest::newRow("a block among single reads, from the group's first item")
            << QStringList{"station", "temp4", "temp2", "relay1.mode"}
            << QStringList{"0103001E0001E40C", "010300280008C404", "010303840001C467"}
            << QList<qint64>{1, 230, 230, 0};
    }
    void values_of_one_group_read_together_go_in_one_block_read() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, frames);
        QFETCH(QList<qint64>, values);
        SessionRig rig;
        const auto read = rig.read(names);
        QVERIFY(read.has_value());
        QCOMPARE(rig.frames(), Frames(frames));
        QCOMPARE(ModuleSession::PlannedReadRequests(Parameters(names)), frames.size());
        for (int i = 0; i < values.size(); ++i) QCOMPARE(read->value(names[i]), values[i]);
    }

    void every_parameter_takes_thirty_four_requests() {
        SessionRig rig;
        const QStringList all = ExpandParameterNames(QStringLiteral("all"));
        const auto read = rig.read(all);
        QVERIFY(read.has_value());
        // Six serial and identity values, four blocks, eight offsets, sixteen relay values.
        QCOMPARE(rig.frames().size(), 6 + 4 + 8 + 16);
        QCOMPARE(ModuleSession::PlannedReadRequests(Parameters(all)), 34);
        // Equal sizes mean that every name in "all" produced a value. A name that cannot be read,
        // such as relay1.switch, would leave a gap and fail this check.
        QCOMPARE(read->size(), all.size());
        QCOMPARE(read->value(QStringLiteral("type8")), 0x17);
        QCOMPARE(read->value(QStringLiteral("relay4.lower")), 200);
    }

    // The stored column is the register word the module must hold afterwards, with negative values
    // in two's complement. For example, 31.5 is written as 315 = 0x013B and an offset of -1.0 as
    // -10 = 0xFFF6.
    void a_write_sends_the_register_word_and_reads_it_back_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QStringList>("frames");  // the write, then its read-back
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("stored");
        QTest::newRow("relay upper limit in tenths")
            << "relay1.upper" << qint64(315) << QStringList{"010603AC013B09EC", "010303AC0001446F"}
            << 0x03AC << 0x013B;
        QTest::newRow("the lowest relay limit")
            << "relay4.lower" << qint64(-32768)
            << QStringList{"010603C380001872", "010303C300017472"} << 0x03C3 << 0x8000;
        QTest::newRow("a negative offset to the station named")
            << "offset3" << qint64(-10) << QStringList{"010602FAFFF669F5", "010302FA0001A583"}
            << 0x02FA << 0xFFF6;
        QTest::newRow("an enable")
            << "enable2" << qint64(0) << QStringList{"0106025900005861", "01030259000155A1"}
            << 0x0259 << 0;
        QTest::newRow("a relay mode")
            << "relay2.mode" << qint64(1) << QStringList{"01060385000159A7", "01030385000195A7"}
            << 0x0385 << 1;
        QTest::newRow("a relay source")
            << "relay3.source" << qint64(3) << QStringList{"0106039A0003E9A0", "0103039A0001A461"}
            << 0x039A << 3;
        QTest::newRow("the baud code, stored for the next restart")
            << "baud" << qint64(6) << QStringList{"0106001F0006380E", "0103001F0001B5CC"} << 0x001F
            << 6;
        // The module stores 17 but goes on answering at station 1, so the read-back must still go
        // to 1. A session that moved to the new station straight after the write would get no
        // reply.
        QTest::newRow("the station, read back at the station still in force")
            << "station" << qint64(17) << QStringList{"0106001E001129C0", "0103001E0001E40C"}
            << 0x001E << 17;
    }
    void a_write_sends_the_register_word_and_reads_it_back() {
        QFETCH(QString, name);
        QFETCH(qint64, raw);
        QFETCH(QStringList, frames);
        QFETCH(int, address);
        QFETCH(int, stored);
        SessionRig rig;
        QVERIFY(rig.write(name, raw));
        QCOMPARE(rig.frames(), Frames(frames));
        // Looks in the module itself, since a correct frame and read-back on the line do not by
        // themselves prove which register was changed.
        QCOMPARE(rig.word(static_cast<quint16>(address)), static_cast<quint16>(stored));
        QVERIFY(!rig.session->mismatch().has_value());
    }

    void without_a_check_a_write_is_one_request() {
        SessionRig rig;
        QVERIFY(rig.write(QStringLiteral("relay1.upper"), 315, false));
        QCOMPARE(rig.frames(), Frames({"010603AC013B09EC"}));
        QCOMPARE(rig.word(0x03AC), quint16(0x013B));
    }

    // The write asks for a read-back by default, yet one frame is expected, and the call must
    // succeed without the check. The relay's state is taken from the simulator instead, where
    // relay 1 has index 0.
    void the_manual_switch_cannot_be_read_so_it_is_not_read_back() {
        SessionRig rig;
        QVERIFY(rig.write(QStringLiteral("relay1.switch"), 1));
        QCOMPARE(rig.frames(), Frames({"010603D400010876"}));
        QVERIFY(rig.module.relayOn(0));
    }

    void an_input_type_write_reads_all_eight_changes_one_and_writes_all_eight_back() {
        SessionRig rig;
        QVERIFY(rig.write(QStringLiteral("type2"), 0x0C));
        // The second frame is function 0x10 with eight registers and 0x10 = 16 data bytes. Seven
        // of its words are copied from the first reply and only the second word, 000C, is new. The
        // third frame reads the block back for the check.
        QCOMPARE(rig.frames(),
                 Frames({"010300DC000885F6", "011000DC0008100010000C001200130014001500160017A502",
                         "010300DC000885F6"}));
        const std::array<quint8, ChannelCount> types{0x10, 0x0C, 0x12, 0x13,
                                                     0x14, 0x15, 0x16, 0x17};
        QCOMPARE(rig.module.settings().inputType, types);
    }

    void a_value_read_back_other_than_written_is_a_mismatch() {
        SessionRig rig;
        // The read-back answered in the module's place with 32.0.
        rig.answer = [&rig](const QByteArray& frame) {
            // Only the read-back is answered here. The write returns false and so goes to the
            // module, which acknowledges it as usual; the failure must come from comparing values,
            // not from a lost reply.
            if (frame != QByteArray::fromHex("010303AC0001446F")) return false;
            rig.serial.arriveAt(rig.clock.tickCount() + 10, QByteArray::fromHex("0103020140B824"),
                                kPort);
            return true;
        };
        QVERIFY(!rig.write(QStringLiteral("relay1.upper"), 315));
        QCOMPARE(rig.frames().size(), 2);
        // The mismatch holds the raw value read back, 0x0140 = 320, while the text below shows
        // both values in degrees: 315 as 31.5 and 320 as 32.0.
        QCOMPARE(rig.session->mismatch(), std::optional<RawValue>(320));
        QCOMPARE(rig.session->failureText(-1, QStringLiteral("COM1")),
                 QStringLiteral("relay1.upper: wrote 31.5, read back 32.0"));
    }

    void restart_writes_its_key_and_the_module_answers_again_after_its_silence() {
        // A read's time-out and retry well inside the module's second of silence.
        SessionRig rig(Setup(), TransactionOptions{200, 1});
        QVERIFY(rig.restart());
        // Kept because the failed read below moves endedAt, and the silence is counted from the
        // end of the restart.
        const qint64 restarted = rig.endedAt;
        QCOMPARE(rig.frames(), Frames({"010600255AA562DA"}));
        QVERIFY(!rig.module.isPoweredOn());
        // Both attempts have to run out before the silence ends. If they took longer, the retry
        // would be answered, and the advance below would be asked to go back in time.
        QVERIFY(!rig.read({QStringLiteral("station")}).has_value());
        QCOMPARE(rig.session->failure().status, Status::NoReply);
        // Moves on by what is left of the silence, taking off the time the failed read has already
        // used.
        rig.clock.advance(restarted + sim::Module::RestartSilenceMs - rig.clock.now());
        const auto back = rig.read({QStringLiteral("station")});
        QVERIFY(back.has_value());
        QCOMPARE(back->value(QStringLiteral("station")), 1);
    }

    // Station 9 is written first so that finding station 1 afterwards proves the reset did
    // something. The reset itself still goes to station 1, because the new station is stored but
    // not yet in force. Both requests fit in the window, as the rig has only just started.
    void the_communication_reset_within_two_seconds_of_power_on_brings_back_the_factory_line() {
        SessionRig rig;
        QVERIFY(rig.write(QStringLiteral("station"), 9, false));
        QVERIFY(rig.resetComm());
        QCOMPARE(rig.frames(), Frames({"0106001E000929CA", "01060109A55AA35F"}));
        QCOMPARE(rig.module.settings().serial.station, 1);
    }

    void fixed_key_commands_are_never_asked_twice_data() {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("frame");
        QTest::newRow("restart") << true << "010600255AA562DA";
        QTest::newRow("communication reset") << false << "01060109A55AA35F";
    }
    // Three retries are allowed, so an ordinary request would go out four times here. A restart or
    // reset must go out once: when only its reply was lost, the module has already acted, and a
    // second copy could make it act again.
    void fixed_key_commands_are_never_asked_twice() {
        QFETCH(bool, restart);
        QFETCH(QString, frame);
        SessionRig rig(Setup(), TransactionOptions{0, 3});
        rig.answer = [](const QByteArray&) { return true; };  // nobody answers
        QVERIFY(!(restart ? rig.restart() : rig.resetComm()));
        QCOMPARE(rig.frames(), Frames({frame}));
        QCOMPARE(rig.session->failure().status, Status::NoReply);
    }

    void a_fixed_key_command_after_a_mismatch_names_its_own_failure_data() {
        // Borrows the rows of the test above for the choice of command; the frame column goes
        // unused here.
        fixed_key_commands_are_never_asked_twice_data();
    }
    void a_fixed_key_command_after_a_mismatch_names_its_own_failure() {
        QFETCH(bool, restart);
        SessionRig rig(Setup(), TransactionOptions{0, 1});
        // The read-back answers 32.0 in the module's place; then nobody answers.
        bool readBack = false;
        // The flag splits the exchange in two. While it is false, the write passes to the module;
        // the read-back then gets 32.0 and sets it, and every later frame is swallowed, so the
        // restart or reset ends without a reply.
        rig.answer = [&rig, &readBack](const QByteArray& frame) {
            if (frame == QByteArray::fromHex("010303AC0001446F")) {
                readBack = true;
                rig.serial.arriveAt(rig.clock.tickCount() + 10,
                                    QByteArray::fromHex("0103020140B824"), kPort);
                return true;
            }
            return readBack;
        };
        QVERIFY(!rig.write(QStringLiteral("relay1.upper"), 315));
        QVERIFY(rig.session->mismatch().has_value());
        QVERIFY(!(restart ? rig.restart() : rig.resetComm()));
        // A new command must clear the mismatch left by the write before it. Otherwise failureText
        // would go on describing relay1.upper when it was the restart or reset that failed.
        QVERIFY(!rig.session->mismatch().has_value());
        QVERIFY(!rig.session->failureText(-1, QStringLiteral("COM1")).contains("read back"));
    }

    // An exception reply carries the request's function with 0x80 added, followed by the code: a
    // refused 06 comes back as 86, a refused 10 as 90. The frames column shows that nothing
    // follows a refusal, neither a retry nor a read-back.
    void an_exception_reply_ends_the_call_with_its_code_and_is_not_retried_data() {
        QTest::addColumn<QString>("name");  // a write of this value, or a request of its own
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("code");
        // The name "reset" is a mark that the test turns into a call of resetComm, not a parameter
        // to write.
        QTest::newRow("the reset after its window gives 04")
            << "reset" << qint64(0) << "" << QStringList{"01060109A55AA35F"} << "01860443A3" << 4;
        QTest::newRow("station 0 gives 03")
            << "station" << qint64(0) << "" << QStringList{"0106001E0000E9CC"} << "0186030261" << 3;
        // The block read succeeds and the block write is refused, so two replies are counted and
        // the last one is the exception. All eight words go out, with 0000 for CH1 and the others
        // unchanged.
        QTest::newRow("an input type the model lacks gives 03 to the block write")
            << "type1" << qint64(0x00) << ""
            << QStringList{"010300DC000885F6", "011000DC0008100000001100120013001400150016001798D3"}
            << "0190030C01" << 3;
        QTest::newRow("a register outside the map gives 02")
            << "" << qint64(0) << "010300050001" << QStringList{"010300050001940B"} << "018302C0F1"
            << 2;
        QTest::newRow("an unknown function gives 01")
            << "" << qint64(0) << "010400000001" << QStringList{"01040000000131CA"} << "01840182C0"
            << 1;
    }
    void an_exception_reply_ends_the_call_with_its_code_and_is_not_retried() {
        QFETCH(QString, name);
        QFETCH(qint64, raw);
        QFETCH(QString, request);
        QFETCH(QStringList, frames);
        QFETCH(QString, reply);
        QFETCH(int, code);
        // Three retries are allowed so that a session that repeated a refused request would show
        // extra frames.
        SessionRig rig(Setup(), TransactionOptions{0, 3});
        QSignalSpy replied(rig.session.get(), &ModuleSession::replied);
        if (name == QLatin1String("reset")) {
            // Lets the window after power-on pass first. Without this the module would accept the
            // reset and send no exception.
            rig.clock.advance(sim::Module::ResetWindowMs + 100);
            QVERIFY(!rig.resetComm());
        } else if (!name.isEmpty()) {
            QVERIFY(!rig.write(name, raw));
        } else {
            QCOMPARE(rig.send(QByteArray::fromHex(request.toLatin1())).status, Status::Exception);
        }
        QCOMPARE(rig.frames(), Frames(frames));
        QCOMPARE(rig.session->failure().status, Status::Exception);
        QCOMPARE(rig.session->failure().exceptionCode, code);
        QCOMPARE(rig.session->failure().reply, QByteArray::fromHex(reply.toLatin1()));
        QCOMPARE(replied.count(), frames.size());
        QCOMPARE(replied.last().at(0).toByteArray(), QByteArray::fromHex(reply.toLatin1()));
    }

    void a_lost_reply_is_asked_for_once_more() {
        SessionRig rig;
        int lost = 1;
        // The count drops with each frame: the first sees 1 and is swallowed, the second sees 0
        // and reaches the module, and later ones see negative numbers and reach it too.
        rig.answer = [&lost](const QByteArray&) { return lost-- > 0; };
        const auto read = rig.read({QStringLiteral("station")});
        QVERIFY(read.has_value());
        QCOMPARE(read->value(QStringLiteral("station")), 1);
        QCOMPARE(rig.frames(), Frames({"0103001E0001E40C", "0103001E0001E40C"}));
    }

    void replies_lost_at_every_attempt_end_the_read_with_no_reply_at_its_first_value() {
        SessionRig rig;
        rig.answer = [](const QByteArray&) { return true; };
        QVERIFY(!rig.read({QStringLiteral("station"), QStringLiteral("baud")}).has_value());
        // Both frames ask for the station. Once its attempts are used up the whole read ends, so
        // the baud code is not asked for. The attempts counted below include the first one, hence
        // 2 with one retry.
        QCOMPARE(rig.frames(), Frames({"0103001E0001E40C", "0103001E0001E40C"}));
        QCOMPARE(rig.session->failure().status, Status::NoReply);
        QCOMPARE(rig.session->failure().attempts, 2);
        // Two first-byte time-outs of 8 + 7 characters at 9600 baud (18 ms and
        // the window's 550), the retry after as long again of quiet: 3 x 568 ms.
        QCOMPARE(rig.endedAt, qint64(1704));
    }

    // Both replies have a valid CRC and the expected length, so only a comparison with the request
    // can reject them. The first has function 04 where 03 was asked; the second echoes register
    // 0x001F where 0x001E was written.
    void a_reply_that_does_not_answer_the_request_is_not_taken_for_it_data() {
        QTest::addColumn<bool>("write");     // of station 17 unchecked, else a read of the station
        QTest::addColumn<QString>("reply");  // of the length and CRC the request expects
        QTest::newRow("a read answered by function 04") << false << "0104020007F8F2";
        QTest::newRow("a write echoed with another register") << true << "0106001F00117800";
    }
    void a_reply_that_does_not_answer_the_request_is_not_taken_for_it() {
        QFETCH(bool, write);
        QFETCH(QString, reply);
        // No retries, so the status checked at the end belongs to the one wrong reply.
        SessionRig rig(Setup(), TransactionOptions{0, 0});
        rig.answer = [&rig, reply](const QByteArray&) {
            rig.serial.arriveAt(rig.clock.tickCount() + 10, QByteArray::fromHex(reply.toLatin1()),
                                kPort);
            return true;
        };
        const QString station = QStringLiteral("station");
        const bool taken = write ? rig.write(station, 17, false) : rig.read({station}).has_value();
        QVERIFY(!taken);
        QCOMPARE(rig.session->failure().status, Status::WrongReply);
    }

    void a_cancel_lets_the_request_on_the_line_end_and_starts_no_other() {
        SessionRig rig;
        // The hook runs while the frame is being written, before the module hears it, so the
        // cancel falls in the middle of a request. The module still answers, but the read ends
        // without values and the two remaining requests are not sent.
        rig.onFrame = [&rig](const QByteArray&) { rig.session->cancel(); };
        QVERIFY(
            !rig.read({QStringLiteral("station"), QStringLiteral("baud"), QStringLiteral("parity")})
                 .has_value());
        QCOMPARE(rig.frames(), Frames({"0103001E0001E40C"}));
        QVERIFY(rig.session->isCancelled());
        QVERIFY(rig.session->failureText(-1, QStringLiteral("COM1")).endsWith(": cancelled"));
    }

    // A write and its read-back count as one unit that a cancel does not split, so the value on
    // the module is still checked. The cancel then lasts: later calls on this session fail without
    // putting a frame on the line.
    void a_write_cancelled_on_the_line_still_reads_back_and_then_nothing_more_goes() {
        SessionRig rig;
        rig.onFrame = [&rig](const QByteArray&) { rig.session->cancel(); };
        rig.write(QStringLiteral("relay1.upper"), 315);
        QCOMPARE(rig.frames(), Frames({"010603AC013B09EC", "010303AC0001446F"}));
        QCOMPARE(rig.word(0x03AC), quint16(0x013B));
        QVERIFY(!rig.write(QStringLiteral("relay2.upper"), 315));
        QVERIFY(!rig.read({QStringLiteral("station")}).has_value());
        QCOMPARE(rig.frames().size(), 2);
    }

    // The cancel comes with the very first frame, when nothing has been changed yet. Block read,
    // block write and read-back still all go out, as an input type write is carried through once
    // begun.
    void an_input_type_write_cancelled_after_its_block_read_still_goes_whole() {
        SessionRig rig;
        rig.onFrame = [&rig](const QByteArray&) { rig.session->cancel(); };
        rig.write(QStringLiteral("type2"), 0x0C);
        QCOMPARE(rig.frames(),
                 Frames({"010300DC000885F6", "011000DC0008100010000C001200130014001500160017A502",
                         "010300DC000885F6"}));
        QCOMPARE(rig.module.settings().inputType[1], quint8(0x0C));
    }

    // The module listens at station 9 while the rig's session starts at 1, so the first read times
    // out.
    void requests_go_to_the_sessions_station_only() {
        sim::ModuleSetup setup = Setup();
        setup.settings.serial.station = 9;
        SessionRig rig(setup);
        QVERIFY(!rig.read({QStringLiteral("baud")}).has_value());  // station 1: nobody
        // Drops the unanswered frames to station 1, the retry among them, so the final comparison
        // sees just what was sent after the change of station. Those frames start with 09 and have
        // a CRC to match.
        rig.serial.clearWritten();
        rig.session->setStation(9);
        const auto read = rig.read({QStringLiteral("baud")});
        QVERIFY(read.has_value());
        QCOMPARE(read->value(QStringLiteral("baud")), 5);
        QVERIFY(rig.write(QStringLiteral("offset3"), -10, false));
        QCOMPARE(rig.frames(), Frames({"0903001F0001B484", "090602FAFFF668BD"}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a class with Q_OBJECT declared in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(ModuleSessionTest)
#include "tst_modulesession.moc"
