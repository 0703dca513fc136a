// Transactions over the window's line shared through its arbiter, on the fake
// serial library and virtual time.
#include <QtTest>
#include <memory>

#include "commands/sharedlinetransport.h"
#include "console/linearbiter.h"
#include "link/transactionengine.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::VirtualClock;
using Client = LineArbiter::Client;

namespace {

// Station 1's hardware ID: the request as it goes on the line, and the module's reply.
const QByteArray kReadId = QByteArray::fromHex("010300210001d400");
const QByteArray kIdReply = QByteArray::fromHex("0103021234b533");

struct FakeChain final : ReplyChain {
    qint32 PendingReply() const override { return code; }
    void SetPendingReply(qint32 c) override { code = c; }
    void StopReplyTimer() override {}
    bool RequestOpen() const override { return open; }
    qint32 code = ReplyChain::LogOnly;
    bool open = false;
};

struct Rig {
    Rig()
        : serial(clock),
          poll(clock.createTimer()),
          comm(serial, clock),
          arbiter(comm, chain),
          transport(comm, arbiter, Client::Operation),
          engine(transport, clock, 9600) {
        serial.addPort(1);
        comm.InitObject(poll.get());
        comm.OpenComm(1, 9600, 0, 0);
        // The module answers 12 ms after each request (the line time at 9600 baud).
        serial.onWrite = [this](const QByteArray& frame) {
            if (frame == kReadId && answer) serial.arriveAt(clock.tickCount() + 12, kIdReply);
        };
    }
    // Starts a transaction; `result` is set when it ends.
    void read() {
        engine.start(kReadId.chopped(2), TransactionOptions{}, [this](const TransactionResult& r) {
            result = r;
            endedAt = clock.now();
        });
    }

    VirtualClock clock;
    FakeSerialLibrary serial;
    std::unique_ptr<Timer> poll;
    cComm comm;
    FakeChain chain;
    LineArbiter arbiter;
    SharedLineTransport transport;
    TransactionEngine engine;
    bool answer = true;
    std::optional<TransactionResult> result;
    qint64 endedAt = -1;
};

}  // namespace

class SharedLineTransportTest : public QObject {
    Q_OBJECT

private slots:
    void a_reply_is_heard_when_it_arrives_not_at_the_next_poll() {
        Rig rig;
        rig.clock.advance(7);  // between two polls of the serial port object
        rig.transport.requestTurn([&] { rig.read(); });
        QVERIFY(rig.transport.holdsTurn());
        rig.clock.advance(200);
        QVERIFY(rig.result);
        QVERIFY(rig.result->ok());
        QCOMPARE(rig.result->reply, kIdReply);
        QCOMPARE(rig.endedAt, qint64(7 + 12));
    }

    void nothing_passes_outside_a_turn() {
        Rig rig;
        QVERIFY(!rig.transport.write(kReadId));
        QVERIFY(rig.serial.written().isEmpty());
        rig.serial.arrive(kIdReply);
        QVERIFY(rig.transport.takeArrived().isEmpty());
        // The window's own request holds the line: the turn waits for it.
        rig.chain.code = 8;
        rig.chain.open = true;
        rig.arbiter.press([] { return true; });
        rig.transport.requestTurn([&] { rig.read(); });
        QVERIFY(rig.transport.asksTurn());
        QVERIFY(!rig.transport.holdsTurn());
        QVERIFY(rig.serial.written().isEmpty());
    }

    void a_turn_takes_nothing_stale_and_gives_the_line_back() {
        Rig rig;
        rig.serial.arrive(QByteArray::fromHex("0103020005"));  // the tail of someone's reply
        rig.transport.requestTurn([&] { rig.read(); });
        rig.clock.advance(200);
        QVERIFY(rig.result && rig.result->ok());
        rig.transport.endTurn();
        QVERIFY(!rig.arbiter.holder());
        QCOMPARE(rig.chain.code, ReplyChain::LogOnly);
        // No arrival notice is left with the port.
        QCOMPARE(rig.serial.callsNamed("setArrivalNotifier").size(), 2);
    }

    void the_line_closing_ends_the_transaction_at_once() {
        Rig rig;
        rig.answer = false;
        rig.transport.requestTurn([&] { rig.read(); });
        rig.clock.advance(50);
        rig.comm.CloseComm();
        QVERIFY(rig.result);
        QCOMPARE(rig.result->status, TransactionResult::Status::PortError);
        QCOMPARE(rig.endedAt, qint64(50));
    }
};

QTEST_GUILESS_MAIN(SharedLineTransportTest)
#include "tst_sharedlinetransport.moc"
