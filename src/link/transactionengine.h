#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

#include "link/linetiming.h"
#include "link/replyframer.h"
#include "link/transport.h"
#include "platform/clock.h"

namespace tq {

struct TransactionResult {
    enum class Status {
        Ok,          // a whole reply with a correct CRC
        Exception,   // an exception reply with a correct CRC; see exceptionCode
        NoReply,     // not one byte of a reply before the first-byte time-out
        Incomplete,  // the reply paused longer than the inter-character time-out
        BadCrc,      // a whole reply whose CRC is wrong
        // A whole reply with a correct CRC that does not answer the request
        // (another function, byte count or register).
        WrongReply,
        PortError,  // the request could not be written
    };
    Status status = Status::NoReply;
    QByteArray reply;  // the frame with its CRC; for failures what came of it
    int exceptionCode = 0;
    int attempts = 0;
    bool ok() const { return status == Status::Ok; }
};
QString DescribeResult(const TransactionResult& result);

struct TransactionOptions {
    int firstByteTimeoutMs = 0;  // 0: LineTiming::FirstByteTimeoutMs of request and reply
    int retries = 0;             // attempts after the first for a missing or broken reply
};

// One request at a time over a transport, on the event loop: stale input is
// dropped, the request written, and the reply framed by its expected length
// (an exception reply by its own); no byte in the first-byte time-out, or a
// pause inside the reply beyond the inter-character time-out, ends the
// attempt. Every wait is a timer of the clock; nothing sleeps.
class TransactionEngine : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const TransactionResult&)>;

    TransactionEngine(Transport& transport, Clock& clock, qint32 baud, QObject* parent = nullptr);
    ~TransactionEngine() override;

    // The rate the time-outs are reckoned at.
    void setBaud(qint32 baud) { baud_ = baud; }
    qint32 baud() const { return baud_; }
    bool isBusy() const { return state_ != State::Idle; }

    // `request` carries its CRC. `done` is called once, from the event loop
    // or from within start() when the port fails; a call while busy fails
    // with PortError.
    void start(const QByteArray& request, const TransactionOptions& options, Done done);

private:
    enum class State { Idle, AwaitingFirstByte, Receiving };

    void attempt();
    void onArrived();
    void onFirstByteTimeout();
    void onGap();
    void endAttempt(TransactionResult::Status status);
    void finish(TransactionResult result);

    Transport& transport_;
    qint32 baud_;
    std::unique_ptr<Timer> firstByteTimer_;
    std::unique_ptr<Timer> gapTimer_;
    State state_ = State::Idle;
    QByteArray request_;
    TransactionOptions options_;
    Done done_;
    std::unique_ptr<ReplyFramer> framer_;
    int attempts_ = 0;
};

}  // namespace tq
