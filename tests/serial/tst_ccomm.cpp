/*
 * Tests cComm, a serial port object that a timer polls, against a fake library and a virtual
 * clock, so that no hardware or real waiting is involved. A test schedules bytes in the library
 * and advances the clock; the timer's ticks make cComm move them into its collect buffer, and a
 * quiet tick long enough after the last bytes raises OnComm. GetData then empties the buffer. The
 * Rig holds these parts together and notes the time of each OnComm, while the library logs its
 * calls, so tests can compare exact times and exact call orders.
 */
#include <QtTest>
#include <memory>

#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

using tq::cComm;
using tq::test::FakeSerialLibrary;
using tq::test::VirtualClock;

namespace {

// One serial port object on a fake library, polled by a virtual timer.
struct Rig {
    // InitObject hands cComm its timer, so it has to come before any OpenComm. startTick sets
    // where the clock begins, which lets a test place the wrap of a 32-bit tick counter between
    // two ticks.
    explicit Rig(quint32 startTick = 0) : clock(startTick), library(clock) {
        timer = clock.createTimer();
        comm = std::make_unique<cComm>(library, clock);
        comm->InitObject(timer.get());
        QObject::connect(comm.get(), &cComm::OnComm, comm.get(),
                         [this] { onCommAt.append(clock.now()); });
    }
    // onCommAt is declared last and would be destroyed before comm. Resetting comm here keeps the
    // list alive for the lambda until cComm is gone.
    ~Rig() { comm.reset(); }

    // The order of the members matters: the library uses the clock, and comm uses both of them and
    // the timer, so each is built after what it needs.
    VirtualClock clock;
    FakeSerialLibrary library;
    std::unique_ptr<tq::Timer> timer;
    std::unique_ptr<cComm> comm;
    // Virtual time of every OnComm.
    QList<qint64> onCommAt;
};

// Byte n of the sequence is 7n + n / 251, cut to eight bits. The second term keeps the pattern
// from repeating every 256 bytes: byte 0 is 0, but byte 256 is 1792 + 1, which is 1. A block that
// is lost or out of place therefore shows. With from, a block continues the sequence of the one
// before.
QByteArray bytesCounting(int count, int from = 0) {
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>((from + i) * 7 + (from + i) / 251);
    return out;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Tests that need a port object build a new one, so no test depends on another.
class tst_cComm : public QObject {
    Q_OBJECT
private slots:
    void init_object_stops_the_timer_and_sets_fifty_milliseconds();
    void open_sets_up_the_port_in_library_order();
    void open_translates_rate_stop_bits_and_parity_data();
    void open_translates_rate_stop_bits_and_parity();
    void open_without_table_rate_returns_three_and_touches_nothing_data();
    void open_without_table_rate_returns_three_and_touches_nothing();
    void rejected_rate_still_keeps_the_port_number_and_line_codes();
    void open_on_an_open_port_returns_two_and_changes_nothing();
    void indexes_outside_the_lists_keep_the_previous_codes();
    void port_that_does_not_open_returns_one_with_the_timer_stopped_data();
    void port_that_does_not_open_returns_one_with_the_timer_stopped();
    void setup_failure_closes_the_port_and_leaves_the_timer_stopped_data();
    void setup_failure_closes_the_port_and_leaves_the_timer_stopped();
    void open_write_timeout_is_three_bit_times_rounded_but_at_least_100_data();
    void open_write_timeout_is_three_bit_times_rounded_but_at_least_100();
    void send_write_timeout_leaves_room_for_512_byte_times_data();
    void send_write_timeout_leaves_room_for_512_byte_times();
    void send_data_writes_under_the_send_timeout_then_restores_the_open_timeout_data();
    void send_data_writes_under_the_send_timeout_then_restores_the_open_timeout();
    void burst_ends_at_first_quiet_tick_more_than_100_ms_after_the_last_bytes_data();
    void burst_ends_at_first_quiet_tick_more_than_100_ms_after_the_last_bytes();
    void a_tick_that_finds_bytes_never_raises_on_comm();
    void silence_test_holds_across_the_tick_counter_wrap_data();
    void silence_test_holds_across_the_tick_counter_wrap();
    void get_data_with_nothing_collected_returns_one_byte();
    void get_data_hands_over_everything_collected_from_index_zero();
    void bytes_collected_before_close_are_returned_after_reopen();
    void burst_pending_at_close_is_still_reported();
    void close_keeps_the_timer_running_and_closes_even_when_not_open();
    void enumeration_lists_openable_ports_and_closes_every_number();
    void enumeration_with_no_ports_returns_zero();
    void enumeration_lists_a_port_that_refuses_this_user();
    void open_of_a_port_that_refuses_this_user_says_so_and_leaves_it_closed();
    void enumeration_lists_network_ports_without_opening_them();
    void extra_latency_is_the_open_ports_and_none_while_closed();
    void collect_buffer_keeps_the_first_20480_bytes();
    void destruction_stops_the_timer_and_closes_the_port();
    void a_checked_send_tells_whether_the_library_took_the_frame();
    void discarding_input_empties_the_library_and_the_collect_buffer_without_a_report();
};

void tst_cComm::init_object_stops_the_timer_and_sets_fifty_milliseconds() {
    VirtualClock clock;
    FakeSerialLibrary library(clock);
    auto timer = clock.createTimer();
    timer->setInterval(1000);
    // Running at another interval, so that both effects of InitObject can be seen.
    timer->start();
    // Declared after the timer and so destroyed before it, because the destructor of cComm still
    // stops the timer.
    cComm comm(library, clock);
    comm.InitObject(timer.get());
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 50);
}

void tst_cComm::open_sets_up_the_port_in_library_order() {
    Rig rig;
    rig.library.addPort(4);
    QCOMPARE(rig.comm->OpenComm(4, 9600, 0, 0), 0);
    // ioctl takes the rate code (12 for 9600) and the line control byte (3 for 8N1). The write
    // timeout comes last because it is worked out from the rate that baudRate reports.
    QCOMPARE(rig.library.calls(),
             (QStringList{"open(4)", "ioctl(4,12,3)", "flowCtrl(4,0)", "setDtr(4,1)", "setRts(4,1)",
                          "baudRate(4)", "setWriteTimeout(4,100)"}));
    QVERIFY(rig.comm->PortOpen());
    QCOMPARE(rig.comm->PortNumber(), 4);
    QVERIFY(rig.library.isOpen(4));
    QVERIFY(rig.timer->isActive());
    QCOMPARE(rig.timer->interval(), 50);
}

// stopBit and parity are list indexes: 0 and 1 for one and two stop bits; 0, 1 and 2 for none, odd
// and even. The rate code is the place of the rate in the ascending list of rates, from 50 at 0 to
// 921600 at 19. Line control adds up bits: 8E2 is 0x18 for even, 0x04 for two stop bits and 0x03
// for eight data bits, together 0x1F.
void tst_cComm::open_translates_rate_stop_bits_and_parity_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBit");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("baudCode");
    QTest::addColumn<int>("lineControl");  // parity | data bits (8 = 3) | stop bits

    QTest::newRow("9600 8N1") << 9600 << 0 << 0 << 12 << 0x03;
    QTest::newRow("9600 8N2") << 9600 << 1 << 0 << 12 << 0x07;
    QTest::newRow("19200 8O1") << 19200 << 0 << 1 << 13 << 0x0B;
    QTest::newRow("4800 8E1") << 4800 << 0 << 2 << 10 << 0x1B;
    QTest::newRow("115200 8E2") << 115200 << 1 << 2 << 16 << 0x1F;
    QTest::newRow("50 slowest") << 50 << 0 << 0 << 0 << 0x03;
    QTest::newRow("134") << 134 << 0 << 0 << 3 << 0x03;
    QTest::newRow("7200") << 7200 << 0 << 0 << 11 << 0x03;
    QTest::newRow("921600 fastest") << 921600 << 0 << 0 << 19 << 0x03;
}

void tst_cComm::open_translates_rate_stop_bits_and_parity() {
    QFETCH(int, baud);
    QFETCH(int, stopBit);
    QFETCH(int, parity);
    QFETCH(int, baudCode);
    QFETCH(int, lineControl);
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, baud, stopBit, parity), 0);
    QCOMPARE(rig.library.lastBaudCode(), baudCode);
    QCOMPARE(rig.library.lastLineControl(), lineControl);
}

void tst_cComm::open_without_table_rate_returns_three_and_touches_nothing_data() {
    QTest::addColumn<int>("baud");
    QTest::newRow("43000") << 43000;
    QTest::newRow("56000") << 56000;
    QTest::newRow("zero") << 0;
    // A rate has to match exactly; the nearest one in the table is not taken instead.
    QTest::newRow("9601") << 9601;
}

void tst_cComm::open_without_table_rate_returns_three_and_touches_nothing() {
    QFETCH(int, baud);
    Rig rig;
    rig.library.addPort(1);
    rig.library.addPort(2);
    // A port opened and closed before leaves the polling timer running.
    QCOMPARE(rig.comm->OpenComm(2, 9600, 0, 0), 0);
    rig.comm->CloseComm();
    rig.library.clearCalls();

    // The rate is checked before the library or the timer is touched. That sets result 3 apart
    // from a port that fails to open, which leaves the timer stopped.
    QCOMPARE(rig.comm->OpenComm(1, baud, 0, 0), 3);
    QVERIFY(rig.library.calls().isEmpty());
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.library.isOpen(1));
    QVERIFY(rig.timer->isActive());
}

void tst_cComm::rejected_rate_still_keeps_the_port_number_and_line_codes() {
    Rig rig;
    rig.library.addPort(5);
    // The rate is refused, but port 5, two stop bits and even parity are already stored. The next
    // open passes -1 for both indexes and so shows the stored codes: 0x18 + 0x04 + 0x03 = 0x1F.
    QCOMPARE(rig.comm->OpenComm(5, 43000, 1, 2), 3);
    QCOMPARE(rig.comm->PortNumber(), 5);
    QCOMPARE(rig.comm->OpenComm(5, 9600, -1, -1), 0);
    QCOMPARE(rig.library.lastLineControl(), 0x1F);
}

void tst_cComm::open_on_an_open_port_returns_two_and_changes_nothing() {
    Rig rig;
    rig.library.addPort(1);
    rig.library.addPort(3);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 1, 2), 0);
    rig.library.clearCalls();
    rig.clock.advance(20);  // mid-way between two ticks

    // The open port is noticed before any argument is stored, unlike with a refused rate, so the
    // port number stays 1.
    QCOMPARE(rig.comm->OpenComm(3, 19200, 0, 1), 2);
    QVERIFY(rig.library.calls().isEmpty());
    QCOMPARE(rig.comm->PortNumber(), 1);
    QVERIFY(rig.comm->PortOpen());
    QVERIFY(rig.timer->isActive());
    // The countdown was not restarted: the next tick comes at 50 ms as before.
    rig.library.arrive(QByteArray::fromHex("aa"));
    // 20 + 30 reaches the tick at 50 ms. A countdown restarted at 20 would tick at 70 and nothing
    // would be collected yet.
    rig.clock.advance(30);
    QCOMPARE(rig.comm->DataLen(), 1);

    // The stop-bit and parity codes are still those of the first open.
    rig.comm->CloseComm();
    // Had the refused open stored its indexes 0 and 1, this would give 0x0B.
    QCOMPARE(rig.comm->OpenComm(1, 9600, -1, -1), 0);
    QCOMPARE(rig.library.lastLineControl(), 0x1F);
}

void tst_cComm::indexes_outside_the_lists_keep_the_previous_codes() {
    Rig rig;
    rig.library.addPort(1);
    struct Step {
        int stopBit;
        int parity;
        int lineControl;
    };
    // The steps build on each other, as one object goes through them all; changing their order
    // changes the expected bytes. From 0x0F, stop index 0 clears 0x04 and leaves 0x0B.
    const Step steps[] = {
        {-1, -1, 0x03},  // straight after construction: one stop bit, no parity
        {1, 1, 0x0F},    // two stop bits, odd
        {-1, -1, 0x0F},  // both kept
        {2, 3, 0x0F},    // indexes past the lists keep them too
        {0, -1, 0x0B},   // stop bits changed, parity kept
        {-1, 2, 0x1B},   // parity changed, stop bits kept
    };
    // Closing at the end of each step is needed, since an open port would answer the next OpenComm
    // with 2.
    for (const Step& step : steps) {
        QCOMPARE(rig.comm->OpenComm(1, 9600, step.stopBit, step.parity), 0);
        QCOMPARE(rig.library.lastLineControl(), step.lineControl);
        rig.comm->CloseComm();
    }
}

void tst_cComm::port_that_does_not_open_returns_one_with_the_timer_stopped_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("no such port") << false;
    QTest::newRow("port refuses to open") << true;
}

void tst_cComm::port_that_does_not_open_returns_one_with_the_timer_stopped() {
    QFETCH(bool, present);
    Rig rig;
    rig.library.addPort(1);
    if (present) rig.library.addPort(6);
    // Opening and closing port 1 first leaves the timer running, so finding it stopped at the end
    // shows that the failed open stopped it.
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.comm->CloseComm();
    QVERIFY(rig.timer->isActive());
    if (present) rig.library.failOn(QStringLiteral("open"), 5);
    rig.library.clearCalls();

    QCOMPARE(rig.comm->OpenComm(6, 9600, 0, 0), 1);
    // The number is closed even though the open failed, and no setup call follows.
    QCOMPARE(rig.library.calls(), (QStringList{"open(6)", "close(6)"}));
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.timer->isActive());
}

void tst_cComm::setup_failure_closes_the_port_and_leaves_the_timer_stopped_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("calls");
    const QStringList all{"open(2)", "ioctl(2,13,3)", "flowCtrl(2,0)", "setDtr(2,1)",
                          "setRts(2,1)"};
    // The count given to mid is the position of the failing call, so each row expects the setup up
    // to and including that call, then the close. The copy that mid returns takes the extra entry
    // and leaves the full list as it was.
    QTest::newRow("ioctl") << "ioctl" << (all.mid(0, 2) << "close(2)");
    QTest::newRow("flowCtrl") << "flowCtrl" << (all.mid(0, 3) << "close(2)");
    QTest::newRow("setDtr") << "setDtr" << (all.mid(0, 4) << "close(2)");
    QTest::newRow("setRts") << "setRts" << (all.mid(0, 5) << "close(2)");
}

void tst_cComm::setup_failure_closes_the_port_and_leaves_the_timer_stopped() {
    QFETCH(QString, failing);
    QFETCH(QStringList, calls);
    Rig rig;
    rig.library.addPort(2);
    QCOMPARE(rig.comm->OpenComm(2, 19200, 0, 0), 0);
    rig.comm->CloseComm();
    QVERIFY(rig.timer->isActive());
    // Set only now, because the first open has to succeed to start the timer.
    rig.library.failOn(failing, 7);
    rig.library.clearCalls();

    QCOMPARE(rig.comm->OpenComm(2, 19200, 0, 0), 1);
    QCOMPARE(rig.library.calls(), calls);
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.library.isOpen(2));
    QVERIFY(!rig.timer->isActive());
}

void tst_cComm::open_write_timeout_is_three_bit_times_rounded_but_at_least_100_data() {
    QTest::addColumn<int>("actualBaud");
    QTest::addColumn<int>("timeoutMs");
    // 1000 / rate rounded, times 3, at least 100: 100 at every table rate,
    // even 50 baud (3 x 20 = 60).
    for (int baud : {50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
                     4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        QTest::addRow("%d", baud) << baud << 100;
    // The rounding comes before the multiplication: 62 x 3 = 186, where 62.5 x 3 would give 187.5.
    QTest::newRow("16: 62.5 rounds to even 62") << 16 << 186;
    QTest::newRow("10") << 10 << 300;
    QTest::newRow("1") << 1 << 3000;
    // A rate of 0 cannot be divided by, so the minimum applies.
    QTest::newRow("unknown rate") << 0 << 100;
}

void tst_cComm::open_write_timeout_is_three_bit_times_rounded_but_at_least_100() {
    QFETCH(int, actualBaud);
    QFETCH(int, timeoutMs);
    QCOMPARE(tq::OpenWriteTimeoutMs(actualBaud), timeoutMs);

    Rig rig;
    rig.library.addPort(1);
    // The port is asked for 9600 while the library reports actualBaud, so the timeout has to
    // follow the reported rate, not the requested one.
    rig.library.setActualBaud(actualBaud);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    QCOMPARE(rig.library.currentWriteTimeout(), timeoutMs);
}

// The expected values are 512000 / rate, rounded, and at least 512. 600 baud gives 853.3, so 853;
// 1200 baud gives 426.7 and is raised to 512. Here the rounding comes after the multiplication,
// unlike in the open timeout.
void tst_cComm::send_write_timeout_leaves_room_for_512_byte_times_data() {
    QTest::addColumn<int>("actualBaud");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("921600") << 921600 << 512;
    QTest::newRow("9600") << 9600 << 512;
    QTest::newRow("1200") << 1200 << 512;
    QTest::newRow("1000") << 1000 << 512;
    QTest::newRow("600") << 600 << 853;
    QTest::newRow("300") << 300 << 1707;
    QTest::newRow("150") << 150 << 3413;
    QTest::newRow("134") << 134 << 3821;
    QTest::newRow("110") << 110 << 4655;
    QTest::newRow("75") << 75 << 6827;
    QTest::newRow("50") << 50 << 10240;
}

void tst_cComm::send_write_timeout_leaves_room_for_512_byte_times() {
    QFETCH(int, actualBaud);
    QFETCH(int, timeoutMs);
    QCOMPARE(tq::SendWriteTimeoutMs(actualBaud), timeoutMs);
}

void tst_cComm::send_data_writes_under_the_send_timeout_then_restores_the_open_timeout_data() {
    QTest::addColumn<int>("actualBaud");
    QTest::addColumn<int>("sendTimeoutMs");
    QTest::newRow("9600") << 9600 << 512;
    QTest::newRow("300") << 300 << 1707;
}

void tst_cComm::send_data_writes_under_the_send_timeout_then_restores_the_open_timeout() {
    QFETCH(int, actualBaud);
    QFETCH(int, sendTimeoutMs);
    Rig rig;
    rig.library.addPort(1);
    rig.library.setActualBaud(actualBaud);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    // The value the send has to put back. At 300 baud it is still 100, because 3 x 3 ms lies below
    // the minimum.
    QCOMPARE(rig.library.currentWriteTimeout(), 100);
    rig.library.clearCalls();
    QSignalSpy sent(rig.comm.get(), &cComm::OnSend);

    const QByteArray frame = QByteArray::fromHex("0103001e0001e40c");
    rig.comm->SendData(frame);

    // The current timeout is read before it is replaced, so the last call can restore it. The rate
    // is asked again for every send timeout, as it decides the value.
    QCOMPARE(rig.library.calls(),
             (QStringList{"writeTimeout(1)", "baudRate(1)",
                          QStringLiteral("setWriteTimeout(1,%1)").arg(sendTimeoutMs),
                          "write(1,01 03 00 1E 00 01 E4 0C)", "setWriteTimeout(1,100)"}));
    QCOMPARE(rig.library.written(), QList<QByteArray>{frame});
    // The call log gives the order; this gives the timeout in force at the moment of the write.
    QCOMPARE(rig.library.writeTimeoutsAtWrite(), QList<qint32>{sendTimeoutMs});
    QCOMPARE(rig.library.currentWriteTimeout(), 100);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), frame);
}

void tst_cComm::burst_ends_at_first_quiet_tick_more_than_100_ms_after_the_last_bytes_data() {
    // The port opens at 0 ms; ticks come at 50, 100, 150, ... Bytes that
    // arrive at a moment are found by the next tick at or after it.
    QTest::addColumn<QList<qint64>>("arrivals");
    QTest::addColumn<QList<qint64>>("onComm");

    // Found at 100; 150 and 200 are not more than 100 ms after it; 250 is.
    QTest::newRow("one arrival") << QList<qint64>{60} << QList<qint64>{250};
    // Found at 100 and 200. The ticks at 250 and 300 lie 50 and 100 ms after 200, and 350 is the
    // first that lies more than 100 ms after it.
    QTest::newRow("found by ticks 100 ms apart: one burst")
        << QList<qint64>{60, 160} << QList<qint64>{350};
    // The last bytes, from 260, are found at 300, so 350 and 400 are too early and 450 reports.
    QTest::newRow("found by every tick for a while: one burst")
        << QList<qint64>{10, 60, 110, 160, 210, 260} << QList<qint64>{450};
    // Found at 100 and 250: the quiet ticks between lie only 50 and 100 ms
    // after 100, so no quiet tick ended the burst before 250 found more.
    QTest::newRow("found by ticks 150 ms apart: still one burst")
        << QList<qint64>{60, 210} << QList<qint64>{400};
    // Found at 100 and 300. The quiet tick at 250 is already 150 ms after the first bytes and ends
    // their burst; the second ends at 450.
    QTest::newRow("found by ticks 200 ms apart: two bursts")
        << QList<qint64>{60, 260} << QList<qint64>{250, 450};
    QTest::newRow("arrival on a tick is found by that tick")
        << QList<qint64>{100} << QList<qint64>{250};
}

void tst_cComm::burst_ends_at_first_quiet_tick_more_than_100_ms_after_the_last_bytes() {
    QFETCH(QList<qint64>, arrivals);
    QFETCH(QList<qint64>, onComm);
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    for (qsizetype i = 0; i < arrivals.size(); ++i)
        rig.library.arriveAt(static_cast<quint32>(arrivals[i]), QByteArray(1, char('a' + i)));

    // Runs well past the last expected report, so one too many would show as well.
    rig.clock.advance(1000);
    QCOMPARE(rig.onCommAt, onComm);
    // OnComm does not empty the buffer: without a GetData, the bytes of both bursts are still
    // there.
    QCOMPARE(rig.comm->DataLen(), arrivals.size());
}

void tst_cComm::a_tick_that_finds_bytes_never_raises_on_comm() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    // The owner may slow the timer down: ticks at 50, 250, 450, 650 ...
    rig.timer->setInterval(200);
    rig.library.arriveAt(40, QByteArray::fromHex("01"));
    rig.library.arriveAt(240, QByteArray::fromHex("02"));
    rig.library.arriveAt(440, QByteArray::fromHex("03"));
    rig.clock.advance(460);
    // Each tick found bytes 200 ms after the one before, yet none raised it.
    QVERIFY(rig.onCommAt.isEmpty());
    // Moves on to 660, past the tick at 650. That one finds nothing, 200 ms after the last bytes,
    // and reports.
    rig.clock.advance(200);
    QCOMPARE(rig.onCommAt, QList<qint64>{650});
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("010203"));
}

void tst_cComm::silence_test_holds_across_the_tick_counter_wrap_data() {
    QTest::addColumn<quint32>("startTick");
    // The counter returns to 0 at +121, between the tick at +100 that finds the bytes and the
    // quiet tick at +250. The later count is then the smaller one, yet their difference modulo
    // 2^32 is still 150.
    QTest::newRow("unsigned wrap right after the bytes") << quint32(0xFFFFFFFFu - 120);
    // The wrap falls at +71: the bytes have arrived at +60, but the tick that finds them already
    // reads a small count.
    QTest::newRow("unsigned wrap before the bytes") << quint32(0xFFFFFFFFu - 70);
    // At +121 the count passes 0x7FFFFFFF, where a signed 32-bit value would turn negative.
    QTest::newRow("signed wrap") << quint32(0x7FFFFFFFu - 120);
    QTest::newRow("no wrap") << quint32(1000);
}

void tst_cComm::silence_test_holds_across_the_tick_counter_wrap() {
    QFETCH(quint32, startTick);
    Rig rig(startTick);
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    // 60 is less than the distance to the wrap in every row, so this sum does not wrap itself.
    rig.library.arriveAt(startTick + 60, QByteArray::fromHex("0103"));

    // The last tick so far is at +200, exactly 100 ms after the bytes were found, and the silence
    // has to be longer than that.
    rig.clock.advance(240);
    QVERIFY(rig.onCommAt.isEmpty());
    rig.clock.advance(60);
    // Found by the tick at +100, reported by the quiet tick at +250, once.
    QCOMPARE(rig.onCommAt, QList<qint64>{qint64(startTick) + 250});
    rig.clock.advance(1000);
    QCOMPARE(rig.onCommAt.size(), 1);
}

// An empty result cannot be recognised by its size, because GetData returns at least one byte, the
// one at index 0 of the buffer. Callers have to ask DataLen first. The byte is 0 before the first
// delivery and a leftover afterwards, since GetData resets the count but does not clear the
// buffer.
void tst_cComm::get_data_with_nothing_collected_returns_one_byte() {
    Rig rig;
    QCOMPARE(rig.comm->GetData(), QByteArray(1, '\0'));
    QCOMPARE(rig.comm->DataLen(), 0);

    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arrive(QByteArray::fromHex("abcd"));
    rig.clock.advance(50);
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("abcd"));
    QCOMPARE(rig.comm->DataLen(), 0);
    // Nothing new: the first byte of the earlier delivery.
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("ab"));
    QCOMPARE(rig.comm->DataLen(), 0);
}

void tst_cComm::get_data_hands_over_everything_collected_from_index_zero() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arriveAt(40, QByteArray::fromHex("010300"));
    rig.library.arriveAt(60, QByteArray::fromHex("1e0001"));
    // Reaches the ticks at 50 and 100, which each find three bytes, but no quiet tick. GetData
    // hands over what is there without waiting for OnComm.
    rig.clock.advance(120);
    QCOMPARE(rig.comm->DataLen(), 6);
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("0103001e0001"));

    // The next delivery starts again at index 0, over the earlier bytes.
    rig.library.arrive(QByteArray::fromHex("e40c"));
    rig.clock.advance(50);
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("e40c"));
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("e4"));
}

void tst_cComm::bytes_collected_before_close_are_returned_after_reopen() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arrive(QByteArray::fromHex("0a0b"));
    rig.clock.advance(50);
    rig.comm->CloseComm();
    // Closing keeps both the bytes and their count; the byte that arrives after the reopen is
    // appended to them.
    QCOMPARE(rig.comm->DataLen(), 2);
    rig.clock.advance(500);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arrive(QByteArray::fromHex("0c"));
    rig.clock.advance(50);
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("0a0b0c"));
}

void tst_cComm::burst_pending_at_close_is_still_reported() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arrive(QByteArray::fromHex("0103"));
    rig.clock.advance(50);
    rig.comm->CloseComm();
    rig.clock.advance(500);
    // Found at 50, so the tick at 150 is exactly 100 ms later and too early, and 200 reports. This
    // works only because CloseComm leaves the timer running.
    QCOMPARE(rig.onCommAt, QList<qint64>{200});
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("0103"));
}

void tst_cComm::close_keeps_the_timer_running_and_closes_even_when_not_open() {
    Rig rig;
    rig.comm->CloseComm();
    // 1 is the port number an object holds before its first OpenComm.
    QCOMPARE(rig.library.calls(), QStringList{"close(1)"});
    QVERIFY(!rig.timer->isActive());

    rig.library.addPort(9);
    QCOMPARE(rig.comm->OpenComm(9, 9600, 0, 0), 0);
    rig.comm->CloseComm();
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.library.isOpen(9));
    QVERIFY(rig.timer->isActive());
    QCOMPARE(rig.library.callsNamed(QStringLiteral("close")),
             (QStringList{"close(1)", "close(9)"}));
}

void tst_cComm::enumeration_lists_openable_ports_and_closes_every_number() {
    Rig rig;
    rig.library.addPort(1);
    rig.library.addPort(3);
    QList<int> ports{42, 43};  // whatever the caller held before is replaced
    QCOMPARE(rig.comm->GetComPortList(ports), 2);
    QCOMPARE(ports, (QList<int>{1, 3}));

    QStringList closes;
    QStringList opens;
    // The search tries the numbers 1 to 100 and closes each one, including those that did not
    // open.
    for (int port = 1; port <= 100; ++port) {
        opens << QStringLiteral("open(%1)").arg(port);
        closes << QStringLiteral("close(%1)").arg(port);
    }
    QCOMPARE(rig.library.callsNamed(QStringLiteral("open")), opens);
    QCOMPARE(rig.library.callsNamed(QStringLiteral("close")), closes);
    QVERIFY(!rig.library.isOpen(1));
    QVERIFY(!rig.library.isOpen(3));
}

void tst_cComm::enumeration_with_no_ports_returns_zero() {
    Rig rig;
    QList<int> ports;
    QCOMPARE(rig.comm->GetComPortList(ports), 0);
    QVERIFY(ports.isEmpty());
}

void tst_cComm::enumeration_lists_a_port_that_refuses_this_user() {
    Rig rig;
    rig.library.addPort(1);
    // Opening port 4 fails for lack of permission, but the port exists and so belongs in the list.
    rig.library.denyPort(4);
    QList<int> ports;
    QCOMPARE(rig.comm->GetComPortList(ports), 2);
    QCOMPARE(ports, (QList<int>{1, 4}));
}

void tst_cComm::open_of_a_port_that_refuses_this_user_says_so_and_leaves_it_closed() {
    Rig rig;
    rig.library.denyPort(4);
    rig.library.setDeviceName(4, QStringLiteral("/dev/ttyUSB3"));
    // Permission has a result of its own, different from the 1 of a port that is absent or broken,
    // and DeviceName still gives the device to name in a message.
    QCOMPARE(rig.comm->OpenComm(4, 9600, 0, 0), int(cComm::NotPermitted));
    QCOMPARE(rig.library.calls(), (QStringList{"open(4)", "close(4)"}));
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.timer->isActive());
    QCOMPARE(rig.comm->DeviceName(4), QStringLiteral("/dev/ttyUSB3"));
}

void tst_cComm::enumeration_lists_network_ports_without_opening_them() {
    Rig rig;
    rig.library.addPort(1);
    rig.library.addNetworkPort(7, 200);
    QList<int> ports;
    QCOMPARE(rig.comm->GetComPortList(ports), 2);
    QCOMPARE(ports, (QList<int>{1, 7}));
    // Neither opened nor closed: the search recognises port 7 as a network port before it gets to
    // the library's open.
    QVERIFY(!rig.library.callsNamed(QStringLiteral("open")).contains(QStringLiteral("open(7)")));
    QVERIFY(!rig.library.callsNamed(QStringLiteral("close")).contains(QStringLiteral("close(7)")));
    QVERIFY(rig.comm->IsNetworkPort(7));
    QVERIFY(!rig.comm->IsNetworkPort(1));
}

void tst_cComm::extra_latency_is_the_open_ports_and_none_while_closed() {
    Rig rig;
    rig.library.addPort(1);
    rig.library.addNetworkPort(7, 200);
    QCOMPARE(rig.comm->ExtraLatencyMs(), 0);
    QCOMPARE(rig.comm->OpenComm(7, 9600, 0, 0), int(cComm::Opened));
    // The 200 given to addNetworkPort. It counts only while that port is open, and a local port
    // adds nothing.
    QCOMPARE(rig.comm->ExtraLatencyMs(), 200);
    rig.comm->CloseComm();
    QCOMPARE(rig.comm->ExtraLatencyMs(), 0);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), int(cComm::Opened));
    QCOMPARE(rig.comm->ExtraLatencyMs(), 0);
}

void tst_cComm::collect_buffer_keeps_the_first_20480_bytes() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    // 25 x 1000 bytes, one block found per tick, all in one burst.
    QByteArray all;
    for (int block = 0; block < 25; ++block) {
        const QByteArray bytes = bytesCounting(1000, block * 1000);
        // Block n arrives at 40 + 50n and is found by the tick 10 ms later, so there is no quiet
        // tick before the tail, which arrives together with block 24.
        rig.library.arriveAt(static_cast<quint32>(40 + 50 * block), bytes);
        all += bytes;
    }
    // A single delivery larger than a tick's 1024 bytes is taken over several ticks.
    const QByteArray tail = bytesCounting(3000, 25000);
    rig.library.arriveAt(1240, tail);
    rig.clock.advance(2000);

    QCOMPARE(rig.onCommAt.size(), 1);
    // Twenty blocks make 20000 bytes and the next one adds only its first 480. What comes after
    // that is dropped, and the earlier bytes are not overwritten.
    QCOMPARE(rig.comm->DataLen(), 20480);
    const QByteArray data = rig.comm->GetData();
    QCOMPARE(data.size(), 20480);
    QCOMPARE(data, all.left(20480));
    QCOMPARE(rig.comm->DataLen(), 0);

    // Room again from index 0.
    rig.library.arrive(QByteArray::fromHex("55aa"));
    rig.clock.advance(50);
    // Any surplus bytes still waiting in the library would come out ahead of these two, so the
    // full buffer did not stop cComm from reading them.
    QCOMPARE(rig.comm->GetData(), QByteArray::fromHex("55aa"));
}

void tst_cComm::destruction_stops_the_timer_and_closes_the_port() {
    Rig rig;
    rig.library.addPort(2);
    QCOMPARE(rig.comm->OpenComm(2, 9600, 0, 0), 0);
    rig.library.clearCalls();
    // The Rig's destructor resets the pointer again later, which does nothing to an empty one.
    rig.comm.reset();
    QVERIFY(!rig.timer->isActive());
    QVERIFY(!rig.library.isOpen(2));
    QCOMPARE(rig.library.calls(), QStringList{"close(2)"});
}

void tst_cComm::a_checked_send_tells_whether_the_library_took_the_frame() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    QSignalSpy sent(rig.comm.get(), &cComm::OnSend);
    const QByteArray frame = QByteArray::fromHex("0103001e0001e40c");
    QVERIFY(rig.comm->SendDataChecked(frame));
    rig.library.failOn(QStringLiteral("write"));
    QVERIFY(!rig.comm->SendDataChecked(frame));
    // Only the first frame was written, yet OnSend was raised for both. The return value, not the
    // signal, tells whether a frame went out.
    QCOMPARE(rig.library.written(), QList<QByteArray>{frame});
    QCOMPARE(sent.size(), 2);
    QCOMPARE(rig.library.currentWriteTimeout(), 100);  // restored after the failure too
    QCOMPARE(rig.comm->LineBaudRate(), 9600);
}

void tst_cComm::discarding_input_empties_the_library_and_the_collect_buffer_without_a_report() {
    Rig rig;
    rig.library.addPort(1);
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.library.arrive(bytesCounting(10));
    rig.clock.advance(50);                        // collected, its burst not yet reported
    rig.library.arrive(bytesCounting(3000, 10));  // more than one read takes
    QCOMPARE(rig.comm->DataLen(), 10);
    // Has to read until the library is empty, and also to forget the pending burst, which would
    // otherwise be reported at 200.
    rig.comm->DiscardInput();
    QCOMPARE(rig.comm->DataLen(), 0);
    // Long enough for several ticks, which would collect anything left in the library.
    rig.clock.advance(500);
    QCOMPARE(rig.comm->DataLen(), 0);
    QVERIFY(rig.onCommAt.isEmpty());
}

// Nothing here needs a window or fonts, so a core application object is enough.
QTEST_GUILESS_MAIN(tst_cComm)
#include "tst_ccomm.moc"
