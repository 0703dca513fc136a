// The line arbiter's queue of turns, over the fake serial library.
#include <QtTest>

#include "console/linearbiter.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::VirtualClock;
using Client = LineArbiter::Client;
using Press = LineArbiter::PressResult;

namespace {

// The window's reply chain: the code, the reply timer's stops, and whether
// a request awaits its end (set by the presses' writes below).
struct FakeChain final : ReplyChain {
    qint32 PendingReply() const override { return code; }
    void SetPendingReply(qint32 c) override { code = c; }
    void StopReplyTimer() override { ++timerStops; }
    bool RequestOpen() const override { return open; }

    qint32 code = ReplyChain::LogOnly;
    int timerStops = 0;
    bool open = false;
};

// Members are built in the order they are declared, whatever the initializer list says: the clock
// before the serial library, both before comm, and the arbiter last because it is given comm and
// chain. Keep that order when adding members.
struct Rig {
    Rig() : serial(clock), comm(serial, clock), arbiter(comm, chain) {
        serial.addPort(1);
        comm.OpenComm(1, 9600, 0, 0);
    }
    // A panel's press: sets its code, then asks; its write is recorded by name.
    Press press(const QString& name, qint32 code) {
        // The code is overwritten before the arbiter is asked, as a panel does it. When a press
        // has to wait or is refused, the arbiter must put the earlier code back, and the tests
        // check for that.
        chain.code = code;
        // This may run long after press() has returned, so the name is captured by value. It
        // records the code in force at the moment of sending: "a@8" means that a went out with
        // code 8.
        return arbiter.press([this, name] {
            if (!comm.PortOpen()) return false;
            sent << QStringLiteral("%1@%2").arg(name).arg(chain.code);
            // A negative code awaits no reply, so such a write leaves no request open.
            chain.open = chain.code >= 0;
            return true;
        });
    }
    // The window's request ends (its reply handled, or its wait over).
    void endRequest() {
        // The request is marked closed before the arbiter is told, so that it finds the chain free
        // when it hands the line on.
        chain.open = false;
        arbiter.windowRequestEnded();
    }
    // The first callback logs the plain name when the turn is granted, the second logs it with "!"
    // when the turn is lost. Both write through the log pointer, so a test declares its log before
    // the lease, which makes the lease go first.
    void ask(LineLease& lease, Client client, QStringList* log, const QString& name) {
        arbiter.request(lease, client,
                        {[log, name] { *log << name; }, [log, name] { *log << name + "!"; }});
    }

    VirtualClock clock;
    FakeSerialLibrary serial;
    cComm comm;
    FakeChain chain;
    LineArbiter arbiter;
    QStringList sent;
};

}  // namespace

// Each test builds its own Rig and ends turns by hand, so the order of grants depends only on the
// order of the calls.
class LineArbiterTest : public QObject {
    Q_OBJECT

private slots:
    void a_press_with_no_turn_held_goes_at_once_and_holds_the_line_until_its_request_ends() {
        Rig rig;
        QCOMPARE(rig.press("id", 8), Press::Sent);
        QCOMPARE(rig.sent, QStringList{"id@8"});
        QVERIFY(rig.arbiter.isHeldBy(Client::Window));
        // Another press while the first awaits its reply goes at once and takes its place.
        QCOMPARE(rig.press("baud", 10), Press::Sent);
        QCOMPARE(rig.chain.code, 10);
        QStringList log;
        LineLease trend;
        rig.ask(trend, Client::Trend, &log, "round");
        QVERIFY(log.isEmpty());  // waits for the window's request
        rig.endRequest();
        QCOMPARE(log, QStringList{"round"});
        QCOMPARE(rig.chain.code, ReplyChain::Lent);
    }

    // The queue is a, b, next round, c. Ending the round sends a, and the two request ends then
    // send b and start the next round. Only the end of that round lets c out, so a late press
    // cannot overtake a turn that was asked for earlier.
    void presses_during_a_round_wait_in_order_each_for_the_end_of_the_one_before() {
        Rig rig;
        QStringList log;
        LineLease trend;
        rig.ask(trend, Client::Trend, &log, "round");
        QCOMPARE(rig.press("a", 8), Press::Waiting);
        QCOMPARE(rig.chain.code, ReplyChain::Lent);  // the line stays lent meanwhile
        QCOMPARE(rig.press("b", 10), Press::Waiting);
        LineLease next;
        rig.ask(next, Client::Trend, &log, "next round");
        trend.end();
        QCOMPARE(rig.sent, QStringList{"a@8"});
        QCOMPARE(rig.press("c", 13), Press::Waiting);  // behind b, though the window holds
        QCOMPARE(rig.chain.code, 8);                   // a's reply is still decoded
        rig.endRequest();
        QCOMPARE(rig.sent, (QStringList{"a@8", "b@10"}));
        rig.endRequest();
        QCOMPARE(log, (QStringList{"round", "next round"}));  // asked for before c
        next.end();
        QCOMPARE(rig.sent, (QStringList{"a@8", "b@10", "c@13"}));
    }

    void the_waiting_presses_are_bounded() {
        Rig rig;
        QStringList log;
        LineLease trend;
        rig.ask(trend, Client::Trend, &log, "round");
        for (int i = 0; i < LineArbiter::MaxWaitingPresses; ++i)
            QCOMPARE(rig.press(QString::number(i), 8), Press::Waiting);
        // One press beyond the limit is refused and not queued. Its code 10 must not stay behind,
        // because the round still has the line.
        QCOMPARE(rig.press("ninth", 10), Press::Refused);
        QCOMPARE(rig.chain.code, ReplyChain::Lent);
        QCOMPARE(rig.arbiter.waitingPresses(), LineArbiter::MaxWaitingPresses);
    }

    void a_lease_ends_with_its_scope_and_a_waiting_one_is_withdrawn() {
        Rig rig;
        QStringList log;
        rig.press("id", 8);
        {
            LineLease operation;
            rig.ask(operation, Client::Operation, &log, "operation");
            QVERIFY(operation.isActive());
            QVERIFY(!operation.isHeld());
        }
        // The operation's lease went out of scope while it waited, so the line has nobody to go to
        // and its callback must not run.
        rig.endRequest();
        QVERIFY(log.isEmpty());
        QVERIFY(!rig.arbiter.holder());
        {
            LineLease operation;
            rig.ask(operation, Client::Operation, &log, "operation");
            QVERIFY(operation.isHeld());
        }
        // No "operation!" follows: a lease that ends with its scope gives the line back and is not
        // reported as lost.
        QCOMPARE(log, QStringList{"operation"});
        QVERIFY(!rig.arbiter.holder());
    }

    void pending_reply_after_each_kind_of_turn_data() {
        QTest::addColumn<int>("client");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint32>("during");
        QTest::addColumn<qint32>("after");
        QTest::newRow("operation")
            << int(Client::Operation) << false << ReplyChain::Lent << ReplyChain::LogOnly;
        QTest::newRow("trend round")
            << int(Client::Trend) << true << ReplyChain::Lent << ReplyChain::Lent;
        QTest::newRow("scan") << int(Client::Scan) << false << ReplyChain::Lent << ReplyChain::Lent;
    }
    // The start code 26 differs from the expected results, so the changes are visible, and it also
    // shows that a turn's end does not restore the code from before. After an operation the window
    // logs only; the line stays lent after a scan, and after a trend round while the trend is
    // present.
    void pending_reply_after_each_kind_of_turn() {
        QFETCH(int, client);
        QFETCH(bool, present);
        QFETCH(qint32, during);
        QFETCH(qint32, after);
        Rig rig;
        rig.chain.code = 26;
        auto presence = present ? rig.arbiter.attend() : nullptr;
        QStringList log;
        LineLease lease;
        rig.ask(lease, Client(client), &log, "turn");
        QCOMPARE(rig.chain.code, during);
        lease.end();
        QCOMPARE(rig.chain.code, after);
        // Giving up the presence returns the code to LogOnly. In the rows without one the pointer
        // is null and the reset changes nothing.
        presence.reset();
        QCOMPARE(rig.chain.code, present ? ReplyChain::LogOnly : after);
    }

    // The refusal starts as soon as the operation waits, not only once it holds the line.
    // Otherwise presses could queue up and go out behind it.
    void an_operation_refuses_presses_while_it_holds_or_waits_for_the_line() {
        Rig rig;
        QStringList log;
        rig.press("id", 8);
        LineLease operation;
        rig.ask(operation, Client::Operation, &log, "operation");
        QVERIFY(rig.arbiter.operationRefusesPresses());
        QCOMPARE(rig.press("baud", 10), Press::Refused);
        QCOMPARE(rig.chain.code, 8);  // the window's request in flight keeps its code
        rig.endRequest();
        QCOMPARE(log, QStringList{"operation"});
        QCOMPARE(rig.press("baud", 10), Press::Refused);
        QCOMPARE(rig.chain.code, ReplyChain::Lent);
        QCOMPARE(rig.sent, QStringList{"id@8"});
    }

    // A scan is the exception to waiting: the press goes out in the middle of it, and the scan
    // stays the holder.
    void a_press_during_a_scan_goes_at_once_beside_it() {
        Rig rig;
        QStringList log;
        LineLease scan;
        rig.ask(scan, Client::Scan, &log, "scan");
        QCOMPARE(rig.chain.timerStops, 0);  // the scan runs the reply timer itself
        QCOMPARE(rig.press("id", 8), Press::Sent);
        QCOMPARE(rig.sent, QStringList{"id@8"});
        QVERIFY(rig.arbiter.isHeldBy(Client::Scan));
    }

    void with_the_trend_present_a_press_without_a_code_is_only_logged_and_the_line_is_lent_again() {
        Rig rig;
        auto presence = rig.arbiter.attend();
        QCOMPARE(rig.chain.code, ReplyChain::Lent);
        // The press asks with Lent, which is negative, yet it is written with code 0: the arbiter
        // swaps the code first, so the reply is logged instead of being left to the trend.
        QCOMPARE(rig.press("restart", ReplyChain::Lent), Press::Sent);
        QCOMPARE(rig.sent, QStringList{"restart@0"});
        rig.endRequest();
        QCOMPARE(rig.chain.code, ReplyChain::Lent);
    }

    // Without the trend the code stays Lent, so no request is open after the write and no later
    // call is needed to free the line.
    void a_press_sent_while_lent_awaits_nothing_and_gives_the_line_back_at_once() {
        Rig rig;
        QCOMPARE(rig.press("relay", ReplyChain::Lent), Press::Sent);
        QVERIFY(!rig.arbiter.holder());
    }

    void closing_the_line_drops_the_waiting_presses_and_tells_the_other_clients() {
        Rig rig;
        QStringList log;
        LineLease trend;
        rig.ask(trend, Client::Trend, &log, "round");
        rig.press("a", 8);
        rig.press("b", 10);
        LineLease operation;
        rig.ask(operation, Client::Operation, &log, "operation");
        rig.comm.CloseComm();
        // The holder and the waiting operation are both told of the loss, in that order. The
        // dropped presses have no callback and vanish silently.
        QCOMPARE(log, (QStringList{"round", "round!", "operation!"}));
        QCOMPARE(rig.arbiter.waitingPresses(), 0);
        // Nothing that waited goes out on a port opened later.
        rig.comm.OpenComm(1, 9600, 0, 0);
        // Ending leases that were already lost must not set the queue going again: a and b stay
        // unsent although the port is open.
        operation.end();
        trend.end();
        QVERIFY(rig.sent.isEmpty());
        QVERIFY(!rig.arbiter.holder());
    }
};

// No widget is used here, so the tests run without a GUI application, unlike the window tests.
QTEST_GUILESS_MAIN(LineArbiterTest)
#include "tst_linearbiter.moc"
