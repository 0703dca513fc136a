// The relay test against the simulator's module in process, on virtual time:
// the frames of one relay, the answers and what each makes of the relay,
// interruptions at each step, a module that falls silent and a port that is
// lost during the restore.
#include <QSignalSpy>
#include <QtTest>

#include "commissioningrig.h"
#include "module/relaytester.h"

using namespace tq;
using namespace tq::test;
using Outcome = RelayCheck::Outcome;
using Step = RelayCheck::Step;

// Lets QTest keep an Outcome in a QVariant for addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stand at global scope, ahead of the tests that use it.
Q_DECLARE_METATYPE(tq::RelayCheck::Outcome)

namespace {

// Every relay away from its factory settings: temperature control, CHn+1 as its source.
sim::ModuleSetup Wired() {
    sim::ModuleSetup setup = SteadySetup();
    for (int r = 0; r < RelayCount; ++r) {
        setup.settings.relays[r].mode = sim::RelayModeControl;
        // Sources run from 2 for relay 0 to 5 for relay 3. As each differs, a source put back on
        // the wrong relay shows up in settings().
        setup.settings.relays[r].source = r + 2;
    }
    return setup;
}

// A test run with the answers given as each question comes; "" leaves the
// question open.
struct TestRun {
    // The answer is given inside the asking signal itself, so a test needs no loop of its own to
    // respond. Answers are used up in order, one for each question, whichever relay asks; once the
    // list is empty, further questions stay open.
    explicit TestRun(CommissioningRig& r) : rig(r), tester(*r.session, r.clock) {
        QObject::connect(&tester, &RelayTester::asking, &tester, [this](int relay, RelayPhase p) {
            // The question is recorded before onAsk runs, so a hook that looks at asked.size()
            // already counts the current one. The answer comes last, so whatever the hook changes,
            // such as silencing the module, is in force when the tester goes on.
            asked << RelayQuestionText(relay, p);
            if (onAsk) onAsk(relay, p);
            const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
            if (a == QLatin1String("y")) tester.answer(RelayAnswer::Yes);
            if (a == QLatin1String("n")) tester.answer(RelayAnswer::No);
            if (a == QLatin1String("skip")) tester.answer(RelayAnswer::Skip);
        });
    }
    // Set answers, onAsk and reconnect before calling this. It returns what runUntil reports for
    // the ended flag within limitMs, so a false result means that the test never finished, and
    // result then still holds its defaults.
    bool run(const QList<int>& relays, bool witnessed = true, qint64 limitMs = 60000) {
        RelayTester::Request request;
        request.relays = relays;
        request.witnessed = witnessed;
        request.describeFailure = [](const ModuleSession& s) {
            return s.failureText(-1, QStringLiteral("line"));
        };
        // Copied into the request here, so a reconnect function assigned to the run after this
        // point has no effect.
        request.reconnect = reconnect;
        tester.start(request, [this](const RelayTestRun& r) {
            result = r;
            ended = true;
        });
        return rig.runUntil(ended, limitMs);
    }
    // Each relay's mode and source in the module now.
    QList<quint16> settings() const {
        // Modes start at register 0x0384 and sources at 0x0398, one word for each relay. The list
        // alternates them: relay 1 contributes 0x0385 and then 0x0399.
        QList<quint16> out;
        for (int r = 0; r < RelayCount; ++r)
            out << rig.word(static_cast<quint16>(0x0384 + r))
                << rig.word(static_cast<quint16>(0x0398 + r));
        return out;
    }

    CommissioningRig& rig;
    RelayTester tester;
    QStringList answers;
    QStringList asked;
    std::function<void(int, RelayPhase)> onAsk;
    std::function<bool()> reconnect;
    RelayTestRun result;
    bool ended = false;
};

// Pairs of mode and source as settings() lists them for a module set up by Wired(): relay 0 gives
// 1, 2 and relay 3 gives 1, 5. Change both together.
const QList<quint16> kWiredSettings{1, 2, 1, 3, 1, 4, 1, 5};

}  // namespace

// Each test builds a rig from Wired(), attaches a TestRun, sets its answers and hooks, and only
// then calls run(). Comparing settings() with kWiredSettings afterwards reads the simulated module
// itself, so a restore is proved independently of what the tester reports.
class RelayTesterTest : public QObject {
    Q_OBJECT

private slots:
    void one_relay_is_saved_set_to_remote_switched_asked_and_put_back() {
        CommissioningRig rig(Wired());
        TestRun t(rig);
        t.answers = {"y", "y"};
        bool onWhenAsked = false;
        // The relay is looked up at the moment of the question, since it is off again by the time
        // run() returns.
        t.onAsk = [&](int relay, RelayPhase phase) {
            if (phase == RelayPhase::On) onWhenAsked = rig.module().relayOn(relay);
        };
        // Relays are numbered from 0 here and from 1 in the question texts, so relay 1 is asked
        // about as 继电器 2.
        QVERIFY(t.run({1}));
        QVERIFY(onWhenAsked);
        QCOMPARE(t.asked, (QStringList{"继电器 2 已接通：所接设备是否动作？",
                                       "继电器 2 已断开：所接设备是否停止？"}));
        // Read mode and source; source to remote control; on; off; source
        // and mode back, each write of a setting read back.
        QCOMPARE(rig.framesOf(0x03).mid(1),
                 (QStringList{"010303850001", "010303990001", "010303990001", "010303990001",
                              "010303850001"}));
        // A frame such as 010603990003 is station 01, function 06, register 0x0399, value 0003.
        // Register 0x03D5 switches relay 1 and is not among the reads above, so only the settings
        // are read back. The source returns before the mode.
        QCOMPARE(rig.framesOf(0x06), (QStringList{"010603990000", "010603D50001", "010603D50000",
                                                  "010603990003", "010603850001"}));
        const RelayCheck& c = t.result.relays.first();
        QCOMPARE(c.outcome, Outcome::Passed);
        QCOMPARE(c.mode, std::optional<RawValue>(1));
        // Wired() gives relay 1 the source 1 + 2 = 3, the value that the fourth write puts back.
        QCOMPARE(c.source, std::optional<RawValue>(3));
        QVERIFY(c.restored && c.switchedOff);
        QVERIFY(t.result.interruption.isEmpty());
        QCOMPARE(t.result.hardwareId, std::optional<quint16>(0x1234));
        QCOMPARE(t.settings(), kWiredSettings);
        QVERIFY(!rig.module().relayOn(1));
    }

    void the_answers_decide_each_relays_outcome_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("yes, yes") << QStringList{"y", "y"} << Outcome::Passed;
        QTest::newRow("no when on") << QStringList{"n", "y"} << Outcome::Failed;
        QTest::newRow("no when off") << QStringList{"y", "n"} << Outcome::Failed;
        QTest::newRow("skip and yes") << QStringList{"skip", "y"} << Outcome::Skipped;
        // A no outweighs a skip, while a skip with a yes does not count as passed.
        QTest::newRow("skip and no") << QStringList{"skip", "n"} << Outcome::Failed;
    }
    void the_answers_decide_each_relays_outcome() {
        QFETCH(QStringList, answers);
        QFETCH(Outcome, outcome);
        CommissioningRig rig(Wired());
        TestRun t(rig);
        // Two relays with two questions each take four answers, so the pair is given twice.
        t.answers = answers + answers;
        QVERIFY(t.run({0, 3}));
        QCOMPARE(t.result.relays.size(), 2);
        for (const RelayCheck& c : t.result.relays) {
            QCOMPARE(c.outcome, outcome);
            QVERIFY(c.restored);
        }
        QCOMPARE(t.result.allPassed(), outcome == Outcome::Passed);
        QCOMPARE(t.settings(), kWiredSettings);
    }

    // An empty frame in a row means that the interruption comes from the question hook instead, at
    // the question whose number is in the asked column.
    void an_interruption_at_any_step_puts_the_relay_back_and_ends_the_test_data() {
        QTest::addColumn<QString>("at");  // the frame (without CRC) whose writing interrupts
        QTest::addColumn<int>("asked");
        QTest::newRow("while reading its settings") << "010303850001" << 0;
        QTest::newRow("while setting remote control") << "010603990000" << 0;
        QTest::newRow("while switching on") << "010603D50001" << 0;
        QTest::newRow("at the question after on") << "" << 1;
        QTest::newRow("while switching off") << "010603D50000" << 1;
        QTest::newRow("at the question after off") << "" << 2;
    }
    void an_interruption_at_any_step_puts_the_relay_back_and_ends_the_test() {
        QFETCH(QString, at);
        QFETCH(int, asked);
        CommissioningRig rig(Wired());
        TestRun t(rig);
        t.answers = {"y", "y"};
        // The last answer is empty so that the interrupted question stays unanswered; a yes there
        // would follow the interruption straight away.
        if (at.isEmpty()) t.answers = asked == 1 ? QStringList{""} : QStringList{"y", ""};
        const QByteArray atFrame = QByteArray::fromHex(at.toLatin1());
        rig.line.onFrame = [&](const QByteArray& frame) {
            // The check for an empty atFrame is needed because startsWith() is true for an empty
            // prefix, which would interrupt at the very first frame. A prefix is compared because
            // the frame on the line also carries its CRC. The result is filled in only when the
            // run ends, so frames after that no longer interrupt.
            if (!atFrame.isEmpty() && frame.startsWith(atFrame) && t.result.relays.isEmpty())
                t.tester.interrupt(QStringLiteral("interrupted"));
        };
        t.onAsk = [&](int, RelayPhase) {
            if (at.isEmpty() && t.asked.size() == asked)
                t.tester.interrupt(QStringLiteral("interrupted"));
        };
        QVERIFY(t.run({1, 2}));
        QCOMPARE(t.asked.size(), asked);
        QCOMPARE(t.result.interruption, QStringLiteral("interrupted"));
        QCOMPARE(t.result.relays.at(0).outcome, Outcome::Interrupted);
        // Relay 2 was requested as well but never begun; allRestored() still has to hold with it
        // in the list.
        QCOMPARE(t.result.relays.at(1).outcome, Outcome::NotTested);
        QVERIFY(t.result.allRestored());
        QCOMPARE(t.settings(), kWiredSettings);
        QVERIFY(!rig.module().relayOn(1));
        QVERIFY(!rig.module().relayOn(2));
    }

    void without_witnesses_each_relay_is_switched_and_told_not_witnessed() {
        CommissioningRig rig(Wired());
        TestRun t(rig);
        QList<qint64> onFor;
        qint64 onAt = 0;
        rig.line.onFrame = [&](const QByteArray& frame) {
            // Bytes 1 to 3 are the function and the register: 0x03D4 switches relay 0 and 0x03D5
            // relay 1. Byte 5 is the low byte of the value, 1 for on and 0 for off, so each off
            // frame closes the interval that the last on frame opened.
            if (frame.mid(1, 3) == QByteArray::fromHex("0603D4") ||
                frame.mid(1, 3) == QByteArray::fromHex("0603D5")) {
                if (frame.at(5) == 1)
                    onAt = rig.clock.now();
                else
                    onFor << rig.clock.now() - onAt;
            }
        };
        QVERIFY(t.run({0, 1}, false));
        QCOMPARE(t.asked, QStringList());
        for (const RelayCheck& c : t.result.relays) {
            QCOMPARE(c.outcome, Outcome::NotWitnessed);
            QCOMPARE(c.on, Step::NotWitnessed);
            QCOMPARE(c.off, Step::NotWitnessed);
        }
        QVERIFY(!t.result.allPassed());
        // Without this count the loop below would pass on an empty list.
        QCOMPARE(onFor.size(), 2);
        for (qint64 ms : onFor)
            QVERIFY2(ms >= RelayTester::UnwitnessedHoldMs, qPrintable(QString::number(ms)));
        QCOMPARE(t.settings(), kWiredSettings);
    }

    void a_module_silent_for_a_while_is_restored_once_it_answers_again() {
        CommissioningRig rig(Wired());
        TestRun t(rig);
        QSignalSpy restoring(&t.tester, &RelayTester::restoring);
        // Silence starts while the question is open, so the yes that follows makes the tester
        // switch off a module that no longer replies.
        t.onAsk = [&](int, RelayPhase) { rig.silent = true; };
        t.answers = {"y"};
        qint64 silentSince = -1;
        rig.line.onFrame = [&](const QByteArray&) {
            // The ten seconds count from the first frame sent into the silence. The module wakes
            // only when another frame arrives after that time, so the test relies on the tester
            // continuing to try.
            if (rig.silent && silentSince < 0) silentSince = rig.clock.now();
            if (rig.silent && rig.clock.now() - silentSince > 10000) rig.silent = false;
        };
        QVERIFY(t.run({0}));
        QCOMPARE(restoring.size(), 1);
        const RelayCheck& c = t.result.relays.first();
        QCOMPARE(c.outcome, Outcome::Interrupted);
        QVERIFY(c.restored);
        QVERIFY2(c.note.contains(QLatin1String("no reply")), qPrintable(c.note));
        QCOMPARE(t.settings(), kWiredSettings);
    }

    void a_module_silent_for_good_is_given_up_after_thirty_seconds_naming_the_relay() {
        CommissioningRig rig(Wired());
        TestRun t(rig);
        t.onAsk = [&](int, RelayPhase) { rig.silent = true; };
        t.answers = {"y"};
        qint64 restoreBegan = 0;
        connect(&t.tester, &RelayTester::restoring, &t.tester,
                [&] { restoreBegan = rig.clock.now(); });
        // The limit is raised from the default 60 to 120 virtual seconds so that the tester's own
        // deadline ends the run, not the rig's.
        QVERIFY(t.run({0, 1}, true, 120000));
        const qint64 gaveUpAfter = rig.clock.now() - restoreBegan;
        // Giving up early would abandon a module that might still return; the upper bound allows
        // five seconds past the deadline.
        QVERIFY2(gaveUpAfter >= RelayTester::RestoreWithinMs &&
                     gaveUpAfter < RelayTester::RestoreWithinMs + 5000,
                 qPrintable(QString::number(gaveUpAfter)));
        const RelayCheck& c = t.result.relays.first();
        QVERIFY(!c.restored);
        QVERIFY(!t.result.allRestored());
        // The saved mode and source stay in the result even though they were not written back, so
        // the relay's former settings are still known.
        QCOMPARE(c.mode, std::optional<RawValue>(1));
        QCOMPARE(c.source, std::optional<RawValue>(2));
        QCOMPARE(t.result.relays.at(1).outcome, Outcome::NotTested);
    }

    void a_lost_port_is_opened_again_for_the_restore() {
        CommissioningRig rig(Wired());
        TestRun t(rig);
        int reconnects = 0;
        // The first two calls fail and the third succeeds. The port has to be added again before
        // open(), because the question hook unplugged it.
        t.reconnect = [&] {
            if (++reconnects < 3) return false;
            rig.serial.addPort(CommissioningRig::Port);
            return rig.transport.open(LineSettings{});
        };
        t.onAsk = [&](int, RelayPhase) {
            rig.serial.unplug(CommissioningRig::Port);
            rig.transport.close();
        };
        t.answers = {"y"};
        QVERIFY(t.run({3}));
        // Exactly three calls: the tester keeps trying after a failure and stops once the port is
        // open.
        QCOMPARE(reconnects, 3);
        QVERIFY(t.result.relays.first().restored);
        QCOMPARE(t.settings(), kWiredSettings);
    }
};

QTEST_MAIN(RelayTesterTest)
#include "tst_relaytester.moc"
