/*
 * Runs the scan command inside the whole window, on the fake serial library and the virtual clock,
 * and checks what the user is left with: the log, the selected port and rate, the station box and
 * the state of the link. press() starts a scan, and runScan() advances time until Command1 is
 * enabled again, which marks the end. Modules and list settings have to be in place before the
 * scan reaches them. The engine exists from load to the end of the scan, so tests that watch it
 * fetch it in between.
 */
#include <QtTest>

#include "autodetect/cautocomm.h"
#include "commands/autodetectcommand.h"
#include "console/portpanel.h"
#include "console/replydispatcher.h"
#include "support/consolefixture.h"
#include "support/simulatedline.h"

using namespace tq;
using namespace tq::test;

namespace {

const QByteArray Probe = QByteArray::fromHex("0003000000058418");
// This line stands at the top of the log, above the attempts. A scan after CLR does not write it
// again, as the last test shows.
const QString FirstLine = QStringLiteral("本软件不支持43000波特率");

// The module on `port` answers probes at the rate of `baudCode` with `reply`.
std::unique_ptr<SimulatedLine> moduleOn(ConsoleFixture& f, int port, int baudCode,
                                        const QByteArray& reply) {
    // The caller owns the module and keeps it in a variable for the length of the scan.
    return ModuleAtRate(f.clock, f.serial, port, baudCode, reply);
}

void press(ConsoleFixture& f) {
    f.button("Command1")->click();  // hidden, so clicked programmatically
}

// Advances until the command is enabled again, at most two minutes.
void runScan(ConsoleFixture& f) {
    // Call press() first: with the button still enabled the loop ends at once, and the checks that
    // follow would look at a scan that has not run.
    const qint64 until = f.clock.now() + 120000;
    while (!f.button("Command1")->isEnabled() && f.clock.now() < until) f.clock.advance(5);
    QVERIFY2(f.button("Command1")->isEnabled(), "the scan did not end");
}

QStringList timeOuts(int port, const QList<int>& rates) {
    QStringList out;
    for (int rate : rates)
        out << QStringLiteral("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate)
            << QStringLiteral("完成检测: COM-%1, 波特率 = %2, 通讯超时").arg(port).arg(rate);
    return out;
}

}  // namespace

class AutoDetectCommandTest : public QObject {
    Q_OBJECT

private slots:
    void the_probe_reads_five_registers_from_station_0() {
        QCOMPARE(AutoDetectCommand::BuildProbe(), Probe);
    }

    void load_makes_an_idle_engine() {
        ConsoleFixture f;
        frmMain& w = f.open();
        QVERIFY(AutoDetectOf(w).oAC());
        QCOMPARE(AutoDetectOf(w).oAC()->DetectState(), qint32(cAutoComm::Ready));
        QVERIFY(f.button("Command1")->isEnabled());
    }

    void without_ports_the_log_holds_a_time_out_per_port_then_the_end() {
        ConsoleFixture f(QList<int>{});
        frmMain& w = f.open();
        press(f);
        QVERIFY(!f.button("Command1")->isEnabled());
        runScan(f);

        QStringList expected{FirstLine};
        for (int port = 1; port <= 16; ++port) expected << timeOuts(port, {300});
        // The empty string stands for what follows the final line break.
        expected << "检测完成!"
                 << "";
        QCOMPARE(f.monitorLines(), expected);
        QVERIFY(!AutoDetectOf(w).oAC());
    }

    void a_full_scan_logs_every_attempt_in_order_with_the_probe() {
        ConsoleFixture f({2});
        f.open();
        press(f);
        runScan(f);
        QStringList expected{FirstLine};
        expected << timeOuts(1, {300})
                 << timeOuts(2, {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000});
        for (int port = 3; port <= 16; ++port) expected << timeOuts(port, {300});
        expected << "检测完成!"
                 << "";
        QCOMPARE(f.monitorLines(), expected);
        QCOMPARE(f.serial.written(), QList<QByteArray>(8, Probe));
    }

    // A reply counts by its arrival, so a bad CRC and a single byte select port and rate just as a
    // valid frame does.
    void an_answering_module_ends_the_scan_and_selects_its_port_and_rate_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("hex");
        QTest::newRow("valid frame")
            << QByteArray::fromHex("01030200057847") << QStringLiteral("01 03 02 00 05 78 47");
        QTest::newRow("wrong CRC")
            << QByteArray::fromHex("01030200050000") << QStringLiteral("01 03 02 00 05 00 00");
        QTest::newRow("one byte") << QByteArray::fromHex("5a") << QStringLiteral("5A");
    }
    void an_answering_module_ends_the_scan_and_selects_its_port_and_rate() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, hex);
        // The list holds COM3 and COM5, so port 5 sits at index 1: the selection has to go by port
        // number and not by position.
        ConsoleFixture f({3, 5});
        frmMain& w = f.open();
        QCOMPARE(f.list("ComboPort")->currentIndex(), 0);
        // Both lists are moved beforehand to show that the scan leaves them alone; it probes with
        // settings of its own, one stop bit and no parity.
        f.list("StopBit")->setCurrentIndex(1);
        f.list("Parity")->setCurrentIndex(2);
        const auto module = moduleOn(f, 5, 12, reply);  // 9600 baud
        press(f);
        runScan(f);

        const QStringList lines = f.monitorLines();
        QCOMPARE(lines.mid(lines.size() - 6),
                 QStringList({"开始检测: COM-5, 波特率 = 9600", "收到: ", "    " + hex,
                              "完成检测: COM-5, 波特率 = 9600, 通讯正常", "检测完成!", ""}));
        QCOMPARE(f.list("ComboPort")->currentIndex(), 1);
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM5"));
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("9600"));
        QCOMPARE(f.list("StopBit")->currentIndex(), 1);
        QCOMPARE(f.list("Parity")->currentIndex(), 2);
        QVERIFY(!w.oComm().PortOpen());
        QVERIFY(!f.serial.isOpen(5));
        QVERIFY(!w.Timer1().isActive());
        QVERIFY(!AutoDetectOf(w).oAC());
        QVERIFY(f.messages.shown.isEmpty());
    }

    void after_a_scan_a_reply_in_two_parts_200_ms_apart_is_still_one_reply() {
        // No module answers, so the engine's last wait was its short re-arm.
        ConsoleFixture f({5});
        frmMain& w = f.open();
        press(f);
        runScan(f);
        // A timer left at the engine's 10 ms would end the wait before the second part, which
        // comes 200 ms after the first. The interval must be back at ReplyWaitMs.
        QCOMPARE(w.Timer1().interval(), ReplyDispatcher::ReplyWaitMs);

        f.openPort();
        f.setStation("1");
        f.click("Command20");  // station-address read
        const QByteArray reply = Framed("0103020005");
        // Read after the click, so that the arrivals count from the request: three bytes at 10 ms,
        // the rest at 210 ms.
        const quint32 t0 = f.clock.tickCount();
        f.serial.arriveAt(t0 + 10, reply.left(3));
        f.serial.arriveAt(t0 + 210, reply.mid(3));
        f.clock.advance(1500);
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral("5"));
    }

    void the_pc_rate_is_selected_by_its_number_data() {
        QTest::addColumn<int>("baudCode");
        QTest::addColumn<QString>("rate");
        QTest::newRow("300") << 5 << QStringLiteral("300");
        QTest::newRow("2400") << 9 << QStringLiteral("2400");
        QTest::newRow("38400") << 14 << QStringLiteral("38400");
    }
    void the_pc_rate_is_selected_by_its_number() {
        QFETCH(int, baudCode);
        QFETCH(QString, rate);
        ConsoleFixture f({1});
        f.open();
        f.list("Combt")->setCurrentIndex(11);
        const auto module = moduleOn(f, 1, baudCode, QByteArray::fromHex("5a"));
        press(f);
        runScan(f);
        QCOMPARE(f.list("Combt")->currentText(), rate);
    }

    // The scan goes by port numbers and not by the list, so it finds COM7 all the same. With no
    // entry to select, the list stays on COM3 while the rate still changes.
    void a_reply_on_a_port_missing_from_the_list_selects_only_the_rate() {
        ConsoleFixture f({3, 5});
        f.open();
        f.serial.addPort(7);  // plugged in after the list was filled
        const auto module = moduleOn(f, 7, 7, QByteArray::fromHex("5a"));  // 1200 baud
        press(f);
        runScan(f);
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM3"));
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("1200"));
    }

    void a_press_puts_300_in_bt_and_a_space_in_the_station_address() {
        ConsoleFixture f(QList<int>{});
        f.open();
        f.list("bt")->setCurrentIndex(5);
        f.box("fhGPRSaddr")->setText("7");
        press(f);
        // Checked right after the press and again at the end: the scan does not bring the earlier
        // values back.
        QCOMPARE(f.list("bt")->currentText(), QStringLiteral("300"));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        runScan(f);
        QCOMPARE(f.list("bt")->currentText(), QStringLiteral("300"));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
    }

    void the_command_is_disabled_while_the_scan_runs() {
        ConsoleFixture f({1});
        f.open();
        press(f);
        QVERIFY(!f.button("Command1")->isEnabled());
        f.clock.advance(2000);
        QVERIFY(!f.button("Command1")->isEnabled());
        press(f);  // a disabled button ignores the press
        QCOMPARE(f.monitorLines().count(QStringLiteral("开始检测: COM-1, 波特率 = 300")), 1);
        runScan(f);
        QVERIFY(f.button("Command1")->isEnabled());
    }

    void while_the_link_is_lent_the_window_leaves_replies_to_the_engine() {
        ConsoleFixture f({1});
        frmMain& w = f.open();
        const auto module =
            moduleOn(f, 1, 5, QByteArray::fromHex("01030200057847"));  // a valid station reply
        // Leaves a pending reply for the press to replace by LinkLent. The checks below then look
        // for signs that the window took the frame itself: a line marked 接收, or a station box that
        // no longer holds its space.
        w.SetPendingReply(13);
        press(f);
        QCOMPARE(w.PendingReply(), Reply::LinkLent);
        runScan(f);
        QVERIFY(!w.monitor().text().contains(QStringLiteral("接收: ")));
        QVERIFY(f.monitorLines().contains(QStringLiteral("    01 03 02 00 05 78 47")));
        QCOMPARE(f.box("fhGPRSaddr")->text(), QStringLiteral(" "));
        QCOMPARE(w.PendingReply(), Reply::LinkLent);
    }

    // The dispatcher listens to Timer1 from the load on, the engine only from
    // the press: within a tick the window's stop comes first.
    void the_windows_stop_never_undoes_the_engines_restart() {
        ConsoleFixture f({1});
        frmMain& w = f.open();
        press(f);
        QStringList timerAtEnd;
        connect(AutoDetectOf(w).oAC(), &cAutoComm::EndDetect, &w,
                [&](qint32 port, qint32 rate, bool) {
                    timerAtEnd << QStringLiteral("%1,%2 %3 %4")
                                      .arg(port)
                                      .arg(rate)
                                      .arg(w.Timer1().isActive())
                                      .arg(w.Timer1().interval());
                });
        // Connected last, so it sees each tick's outcome: while the scan
        // runs, the timer is left running.
        int stoppedTicks = 0;
        connect(&w.Timer1(), &Timer::tick, &w, [&] {
            if (AutoDetectOf(w).oAC() && !w.Timer1().isActive()) ++stoppedTicks;
        });
        // 300 ms to the first attempt plus 1200 ms of waiting make 1500 ms, so 1600 ms covers the
        // time-out.
        f.clock.advance(1600);  // through the 300 baud wait
        // Port 1, rate 300, timer active, interval 10 ms: the engine's re-arm has survived the
        // window's stop in the same tick.
        QCOMPARE(timerAtEnd.value(0), QStringLiteral("1,300 1 10"));
        QCOMPARE(stoppedTicks, 0);
        runScan(f);
        QVERIFY(
            f.monitorLines().contains(QStringLiteral("完成检测: COM-16, 波特率 = 300, 通讯超时")));
    }

    void closing_the_window_during_a_scan_releases_the_engine_with_the_port_closed() {
        ConsoleFixture f({1});
        frmMain& w = f.open();
        press(f);
        // 400 ms lies between the first attempt at 300 ms and the end of its 1200 ms wait, so the
        // window closes with the port open and a time-out still due.
        f.clock.advance(400);
        QVERIFY(f.serial.isOpen(1));
        QPointer<cAutoComm> engine(AutoDetectOf(w).oAC());
        w.close();
        QVERIFY(!f.serial.isOpen(1));
        QVERIFY(engine.isNull());
        QVERIFY(!AutoDetectOf(w).oAC());
        // The time-out would have come within the next 5000 ms and led to the probe at 600 baud;
        // the count must stay put.
        const qsizetype writes = f.serial.written().size();
        f.clock.advance(5000);
        QCOMPARE(f.serial.written().size(), writes);
        f.closeWindow();
    }

    // The first scan released its engine, so the second press has to make a new one.
    void a_second_scan_starts_again_from_com1() {
        ConsoleFixture f(QList<int>{});
        f.open();
        press(f);
        runScan(f);
        f.click("Command23");  // CLR
        press(f);
        runScan(f);
        QStringList lines = f.monitorLines();
        // CLR leaves a single space, after which the first line is appended.
        QCOMPARE(lines.value(0), QStringLiteral(" 开始检测: COM-1, 波特率 = 300"));
        // Two lines for each of 16 ports, the closing line and the empty string after it: 34.
        QCOMPARE(lines.size(), 32 + 1 + 1);
    }
};

QTEST_MAIN(AutoDetectCommandTest)
#include "tst_autodetectcommand.moc"
