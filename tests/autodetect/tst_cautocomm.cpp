/*
 * Tests the baud rate scan on a fake serial library and in virtual time, so that long waits cost
 * nothing and event times can be compared to the millisecond. A Rig joins the engine, the port
 * object and two timers, turns the engine's signals into strings and passes them on to optional
 * hooks. A test puts ports, module and hooks in place, calls start() and runToEnd(), then compares
 * the events, the frames written and the library calls. The hooks sample state at the moment of a
 * signal, such as whether a port is open.
 */
#include <QtTest>
#include <functional>
#include <memory>

#include "autodetect/cautocomm.h"
#include "protocol/baudrates.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedline.h"
#include "support/virtualclock.h"

using namespace tq;
using namespace tq::test;

namespace {

// Station 00, function 03, start register 0, five registers, then the two CRC bytes 84 18: eight
// bytes in all.
const QByteArray Probe = QByteArray::fromHex("0003000000058418");

// An engine on the fake library and virtual time, with a serial port object
// that polls on its own timer and a borrowed "window" timer. Every event is
// logged with the virtual time at which it came.
struct Rig {
    explicit Rig(const QList<int>& ports = {}) {
        for (int port : ports) serial.addPort(port);
        comm.InitObject(pollTimer.get());
        timer->setInterval(50);  // whatever the owner had; InitComm sets 300
        QObject::connect(&engine, &cAutoComm::StartDetect, [this](qint32 port, qint32 rate) {
            log(QStringLiteral("StartDetect(%1,%2)").arg(port).arg(rate));
        });
        QObject::connect(&engine, &cAutoComm::EndDetect, [this](qint32 port, qint32 rate, bool ok) {
            log(QStringLiteral("EndDetect(%1,%2,%3)")
                    .arg(port)
                    .arg(rate)
                    .arg(ok ? "true" : "false"));
            if (onEnd) onEnd(port, rate, ok);
        });
        QObject::connect(&engine, &cAutoComm::RecvData,
                         [this](const QByteArray& data, bool& isContinue) {
                             log(QStringLiteral("RecvData(%1)")
                                     .arg(QString::fromLatin1(data.toHex(' ').toUpper())));
                             // isContinue goes to the hook by reference. Without a hook it stays
                             // as the engine set it, and the scan then ends at the first reply.
                             if (onRecv) onRecv(data, isContinue);
                         });
        QObject::connect(&engine, &cAutoComm::AllOK, [this] {
            log(QStringLiteral("AllOK"));
            ++allOkCount;
            if (onAllOk) onAllOk();
        });
    }

    void log(const QString& event) {
        events << event;
        times << clock.now();
    }
    // InitComm has to come first, since it hands the engine the port object, the borrowed timer
    // and the probe.
    void start() {
        engine.InitComm(&comm, timer.get(), Probe);
        engine.StartAutoDetect();
    }
    // Advances in small steps until the scan has ended, at most `limitMs`.
    void runToEnd(qint64 limitMs = 120000) {
        // AllOK is the end mark, so allOkCount must be 0 on entry; left over from an earlier scan,
        // it would make the loop end at once. QVERIFY2 leaves only this helper: the calling test
        // is marked as failed but runs on.
        const qint64 until = clock.now() + limitMs;
        while (allOkCount == 0 && clock.now() < until) clock.advance(5);
        QVERIFY2(allOkCount > 0, "the scan did not end");
    }
    // The module on `port` answers probes at the rate of `baudCode` with
    // `reply`, `delayMs` after the probe.
    void moduleOn(int port, int baudCode, const QByteArray& reply, int delayMs = 20) {
        module = ModuleAtRate(clock, serial, port, baudCode, reply, delayMs);
    }
    bool anyPortOpen() const {
        for (int port = 1; port <= 16; ++port)
            if (serial.isOpen(port)) return true;
        return comm.PortOpen();
    }
    qint64 timeOf(const QString& event) const { return times.value(events.indexOf(event), -1); }

    // Declaration order matters. The clock comes first because the library, the timers and the
    // port object are built from it, and members are destroyed in reverse, so the engine goes
    // before the port object and the timers it was lent.
    VirtualClock clock{1000};
    FakeSerialLibrary serial{clock};
    std::unique_ptr<Timer> pollTimer = clock.createTimer();
    std::unique_ptr<Timer> timer = clock.createTimer();
    cComm comm{serial, clock};
    cAutoComm engine;
    std::unique_ptr<SimulatedLine> module;

    QStringList events;
    QList<qint64> times;
    int allOkCount = 0;
    std::function<void(qint32, qint32, bool)> onEnd;
    std::function<void(const QByteArray&, bool&)> onRecv;
    std::function<void()> onAllOk;
};

// Rates {300, 600} on port 1 give StartDetect(1,300), EndDetect(1,300,false), StartDetect(1,600),
// EndDetect(1,600,false).
QStringList attemptsWithoutReply(int port, const QList<int>& rates) {
    QStringList out;
    for (int rate : rates)
        out << QStringLiteral("StartDetect(%1,%2)").arg(port).arg(rate)
            << QStringLiteral("EndDetect(%1,%2,false)").arg(port).arg(rate);
    return out;
}

}  // namespace

// No state passes from slot to slot, as each builds its own engine. QtTest calls a slot ending in
// _data first and then runs its namesake once per row.
class AutoCommTest : public QObject {
    Q_OBJECT

private slots:
    void rates_to_try_are_the_fixed_list() {
        cAutoComm engine;
        QCOMPARE(engine.BaudList(), QList<qint32>({300, 600, 1200, 2400, 4800, 9600, 19200, 38400,
                                                   56000, 57600, 115200}));
        QCOMPARE(engine.DetectState(), qint32(cAutoComm::Ready));
        QCOMPARE(engine.ComPort(), 0);
    }

    // A network port differs from a missing one: a missing port still gets its 300 baud attempt,
    // while port 2 here gets no StartDetect at all. The module on port 3 shows that the scan
    // passes over port 2 and goes on.
    void a_port_behind_a_device_server_is_never_opened_or_probed() {
        Rig rig({1});
        rig.serial.addNetworkPort(2, 200);
        rig.serial.addPort(3);
        rig.moduleOn(3, 12, QByteArray::fromHex("01030c0001"));
        rig.onRecv = [](const QByteArray&, bool& isContinue) { isContinue = false; };
        rig.start();
        rig.runToEnd();
        QVERIFY(!rig.serial.calls().contains(QStringLiteral("open(2)")));
        for (const QString& event : rig.events)
            QVERIFY2(!event.startsWith(QStringLiteral("StartDetect(2,")), qPrintable(event));
        QVERIFY(rig.events.contains(QStringLiteral("EndDetect(3,9600,true)")));
    }

    void rates_to_try_are_the_module_rates_without_43000() {
        QList<qint32> expected;
        for (int rate : BaudRates)
            if (rate != BaudRateOfCode(BaudCode43000)) expected << rate;
        QCOMPARE(cAutoComm().BaudList(), expected);
    }

    // Sixteen ports with two events each and AllOK make 33 events. ComPort ends at 17, one past
    // the last port, which tells a scan that ran out from one that found a module.
    void without_ports_each_port_gets_one_300_baud_attempt_then_all_ok() {
        Rig rig;
        const qint64 started = rig.clock.now();
        rig.start();
        QCOMPARE(rig.timer->interval(), 300);
        rig.runToEnd();

        QStringList expected;
        for (int port = 1; port <= 16; ++port) expected << attemptsWithoutReply(port, {300});
        expected << "AllOK";
        QCOMPARE(rig.events, expected);
        QCOMPARE(rig.engine.ComPort(), 17);
        // The first attempt 300 ms after the start, each further port 10 ms later.
        QCOMPARE(rig.times.first(), started + 300);
        QCOMPARE(rig.timeOf("StartDetect(2,300)"), started + 310);
        QVERIFY(!rig.timer->isActive());
        QVERIFY(rig.serial.written().isEmpty());
    }

    // Ports 2 to 16 do not exist, so they end after one attempt. On port 1 the failure at 56000
    // likewise moves the scan to the next port, which is why 57600 and 115200 are not reached.
    // Eight rates get as far as the write, hence eight probes and eight ioctl calls.
    void a_full_scan_probes_up_to_38400_refuses_56000_and_never_reaches_57600() {
        Rig rig({1});
        rig.start();
        rig.runToEnd();

        QStringList expected =
            attemptsWithoutReply(1, {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000});
        for (int port = 2; port <= 16; ++port) expected << attemptsWithoutReply(port, {300});
        expected << "AllOK";
        QCOMPARE(rig.events, expected);

        QCOMPARE(rig.serial.written(), QList<QByteArray>(8, Probe));
        QStringList ioctls;
        for (int code : {5, 6, 7, 9, 10, 12, 13, 14})
            ioctls << QStringLiteral("ioctl(1,%1,3)").arg(code);
        QCOMPARE(rig.serial.callsNamed("ioctl"), ioctls);  // one stop bit, no parity, 8 bits
    }

    // Up to 2400 baud, rate times wait is 360000: 300 x 1200, 600 x 600, 1200 x 300, 2400 x 150.
    // At 4800 that would give 75 ms, below the 100 ms expected from there on, so 100 ms acts as
    // the floor.
    void the_wait_after_the_8_byte_probe_depends_on_the_rate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("300") << 300 << 1200;
        QTest::newRow("600") << 600 << 600;
        QTest::newRow("1200") << 1200 << 300;
        QTest::newRow("2400") << 2400 << 150;
        QTest::newRow("4800") << 4800 << 100;
        QTest::newRow("9600") << 9600 << 100;
        QTest::newRow("38400") << 38400 << 100;
    }
    void the_wait_after_the_8_byte_probe_depends_on_the_rate() {
        QFETCH(int, rate);
        QFETCH(int, waitMs);
        Rig rig({1});
        QMap<int, qint64> probedAt;
        rig.serial.onWrite = [&](const QByteArray&) {
            probedAt[rig.serial.lastBaudCode()] = rig.clock.now();
        };
        rig.start();
        rig.runToEnd();
        // A new row needs its code here as well; for a missing rate the lookup gives 0 and the
        // check below fails.
        const QMap<int, int> codeOf{{300, 5},   {600, 6},   {1200, 7},  {2400, 9},
                                    {4800, 10}, {9600, 12}, {38400, 14}};
        QVERIFY(probedAt.contains(codeOf[rate]));
        QCOMPARE(
            rig.timeOf(QStringLiteral("EndDetect(1,%1,false)").arg(rate)) - probedAt[codeOf[rate]],
            qint64(waitMs));
    }

    // The second row ends in 00 00 where the valid frame has 78 47: a reply counts by arriving,
    // not by its contents.
    void any_burst_counts_as_a_reply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("one byte") << QByteArray::fromHex("5a");
        QTest::newRow("wrong CRC") << QByteArray::fromHex("01030200050000");
        QTest::newRow("valid frame") << QByteArray::fromHex("01030200057847");
    }
    void any_burst_counts_as_a_reply() {
        QFETCH(QByteArray, reply);
        Rig rig({1});
        rig.moduleOn(1, 5, reply);  // 300 baud
        rig.start();
        rig.runToEnd();
        QCOMPARE(rig.events,
                 QStringList({"StartDetect(1,300)",
                              "RecvData(" + QString::fromLatin1(reply.toHex(' ').toUpper()) + ")",
                              "EndDetect(1,300,true)", "AllOK"}));
    }

    // The port must be closed by RecvData, and the timer stopped as well by AllOK, so the hooks
    // sample them inside the signals. ComPort and Baudrate stay on the attempt that was answered.
    void a_listener_that_leaves_is_continue_false_ends_the_scan_at_the_first_reply() {
        Rig rig({1, 2});
        rig.moduleOn(2, 12, QByteArray::fromHex("01030200057847"));  // 9600 baud
        // The flags begin as true so that a hook that is not called fails the test.
        bool openAtRecv = true;
        bool openAtAllOk = true;
        bool timerAtAllOk = true;
        rig.onRecv = [&](const QByteArray&, bool&) { openAtRecv = rig.anyPortOpen(); };
        rig.onAllOk = [&] {
            openAtAllOk = rig.anyPortOpen();
            timerAtAllOk = rig.timer->isActive();
        };
        rig.start();
        rig.runToEnd();

        QCOMPARE(rig.events.mid(rig.events.size() - 4),
                 QStringList({"StartDetect(2,9600)", "RecvData(01 03 02 00 05 78 47)",
                              "EndDetect(2,9600,true)", "AllOK"}));
        QVERIFY(!openAtRecv);
        QVERIFY(!openAtAllOk);
        QVERIFY(!timerAtAllOk);
        QCOMPARE(rig.engine.ComPort(), 2);
        QCOMPARE(rig.engine.Baudrate(), 9600);

        const qsizetype writes = rig.serial.written().size();
        rig.clock.advance(10000);
        QCOMPARE(rig.serial.written().size(), writes);
        QCOMPARE(rig.allOkCount, 1);
    }

    void a_listener_that_sets_is_continue_goes_on_with_the_next_rate_after_10_ms() {
        Rig rig({1});
        rig.moduleOn(1, 5, QByteArray::fromHex("5a"));  // answers at 300 baud only
        rig.onRecv = [](const QByteArray&, bool& isContinue) { isContinue = true; };
        rig.start();
        rig.runToEnd();

        const qsizetype end = rig.events.indexOf("EndDetect(1,300,true)");
        QVERIFY(end > 0);
        QCOMPARE(rig.events.at(end + 1), QStringLiteral("StartDetect(1,600)"));
        QCOMPARE(rig.times.at(end + 1) - rig.times.at(end), qint64(10));
        QCOMPARE(rig.events.at(end + 2), QStringLiteral("EndDetect(1,600,false)"));
        QCOMPARE(rig.events.last(), QStringLiteral("AllOK"));
        QCOMPARE(rig.engine.ComPort(), 17);
    }

    // EndDetect comes in two situations. After a wait, the timer is set to 10 ms for the next
    // attempt before the signal goes out; when the port does not open, the signal comes while the
    // timer is still stopped. A listener that touches the timer has to allow for both.
    void a_time_out_is_reported_after_the_re_arm_and_an_unopened_port_before_it() {
        Rig rig({1});
        QMap<QString, QString> timerAtEnd;
        rig.onEnd = [&](qint32 port, qint32 rate, bool) {
            timerAtEnd[QStringLiteral("%1,%2").arg(port).arg(rate)] =
                rig.timer->isActive() ? QStringLiteral("running %1 ms").arg(rig.timer->interval())
                                      : QStringLiteral("stopped");
        };
        rig.start();
        rig.runToEnd();
        QCOMPARE(timerAtEnd.value("1,300"), QStringLiteral("running 10 ms"));
        QCOMPARE(timerAtEnd.value("1,38400"), QStringLiteral("running 10 ms"));
        QCOMPARE(timerAtEnd.value("1,56000"), QStringLiteral("stopped"));
        QCOMPARE(timerAtEnd.value("2,300"), QStringLiteral("stopped"));
    }

    void the_port_is_closed_after_every_attempt() {
        Rig rig({1, 2});
        rig.moduleOn(2, 7, QByteArray::fromHex("5a"));  // 1200 baud
        rig.onRecv = [](const QByteArray&, bool& isContinue) { isContinue = true; };
        int checks = 0;
        int open = 0;
        rig.onEnd = [&](qint32, qint32, bool) {
            ++checks;
            if (rig.anyPortOpen()) ++open;
        };
        rig.onAllOk = [&] {
            ++checks;
            if (rig.anyPortOpen()) ++open;
        };
        rig.start();
        rig.runToEnd();
        QVERIFY(rig.events.contains("EndDetect(2,1200,true)"));
        // Nine attempts on port 1, nine on port 2, one on each of the 14 missing ports, and AllOK:
        // 33 samples. The count guards against hooks that did not run.
        QCOMPARE(checks, 9 + 9 + 14 + 1);
        QCOMPARE(open, 0);
    }

    void a_port_that_fails_its_set_up_ends_its_attempt_at_once() {
        Rig rig({1});
        rig.serial.failOn("ioctl");
        rig.start();
        rig.runToEnd();
        QCOMPARE(rig.events.mid(0, 2), attemptsWithoutReply(1, {300}));
        QVERIFY(rig.serial.written().isEmpty());
    }

    // The port object reports a burst only after more than 100 ms of silence
    // on its 50 ms poll, later than the 100 ms wait at 4800 baud and above.
    void a_reply_reported_after_the_wait_is_taken_for_its_own_attempt_data() {
        // The module answers 20 ms after the probe, so the port object reports more than 120 ms
        // after it, when the 100 ms wait at 4800 is already over. At 2400 the wait of 150 ms ends
        // close to the same point.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("baudCode");
        QTest::newRow("2400") << 2400 << 9;
        QTest::newRow("4800") << 4800 << 10;
        QTest::newRow("9600") << 9600 << 12;
        QTest::newRow("38400") << 38400 << 14;
    }
    void a_reply_reported_after_the_wait_is_taken_for_its_own_attempt() {
        QFETCH(int, rate);
        QFETCH(int, baudCode);
        Rig rig({1});
        rig.moduleOn(1, baudCode, QByteArray::fromHex("01030200057847"));
        rig.start();
        rig.runToEnd();
        // The reply must not be booked to the next rate: for 4800 the last attempt has to read
        // 4800 at both ends, not 9600.
        QCOMPARE(rig.events.mid(rig.events.size() - 4),
                 QStringList({QStringLiteral("StartDetect(1,%1)").arg(rate),
                              "RecvData(01 03 02 00 05 78 47)",
                              QStringLiteral("EndDetect(1,%1,true)").arg(rate), "AllOK"}));
        QCOMPARE(rig.engine.Baudrate(), rate);
    }

    void bytes_collected_before_the_scan_are_not_taken_as_a_reply() {
        Rig rig({1});
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), 0);
        rig.serial.arrive(QByteArray::fromHex("01030200057847"));
        rig.clock.advance(60);  // collected, not yet reported
        QCOMPARE(rig.comm.DataLen(), 7);
        // Starting the scan has to drop the seven bytes, or they would be reported during the
        // first attempt as a reply.
        rig.start();
        rig.runToEnd();
        QVERIFY(!rig.events.join(' ').contains("RecvData"));
        QCOMPARE(rig.events.first(), QStringLiteral("StartDetect(1,300)"));
    }

    void a_new_start_scans_again_from_port_1() {
        Rig rig;
        rig.start();
        rig.runToEnd();
        // times is not cleared along with events, so from here on timeOf would pair events with
        // the wrong times. Resetting allOkCount is what lets runToEnd run again.
        rig.events.clear();
        rig.allOkCount = 0;
        rig.engine.StartAutoDetect();
        rig.runToEnd();
        QCOMPARE(rig.events.first(), QStringLiteral("StartDetect(1,300)"));
        QCOMPARE(rig.events.size(), 33);
    }

    void an_engine_released_while_pending_events_run_goes_no_further() {
        VirtualClock clock{1000};
        FakeSerialLibrary serial{clock};
        serial.addPort(1);
        std::unique_ptr<Timer> pollTimer = clock.createTimer();
        std::unique_ptr<Timer> timer = clock.createTimer();
        cComm comm{serial, clock};
        comm.InitObject(pollTimer.get());
        auto* engine = new cAutoComm;
        QPointer<cAutoComm> watch(engine);
        QObject owner;
        // Runs in the engine's pass of pending events after it closed the port.
        connect(engine, &cAutoComm::StartDetect, &owner, [&owner, engine] {
            // The deletion is queued, so it happens not inside the signal but when the engine next
            // lets pending events run, in the middle of its attempt. After that pass the engine
            // has to notice that it is gone and must not touch its members, the port or the timer.
            QMetaObject::invokeMethod(
                &owner, [engine] { delete engine; }, Qt::QueuedConnection);
        });
        engine->InitComm(&comm, timer.get(), Probe);
        engine->StartAutoDetect();
        serial.clearCalls();
        clock.advance(300);
        QVERIFY(watch.isNull());
        QVERIFY(serial.callsNamed("open").isEmpty());
        QVERIFY(!timer->isActive());
    }

    void a_detached_engine_no_longer_answers_the_port_object_or_the_timer() {
        Rig rig({1});
        rig.start();
        rig.engine.Detach();
        // Started by hand, the timer still ticks after Detach(), but the tick must no longer reach
        // the engine.
        rig.timer->start();
        rig.clock.advance(5000);
        QVERIFY(rig.events.isEmpty());
    }
};

QTEST_MAIN(AutoCommTest)
#include "tst_cautocomm.moc"
