#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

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

// One request at a time over a transport, on the event loop: the request
// goes once the line has been quiet for the RTU silence since the last byte
// received (LineTiming::SilenceUs), what arrives before then is dropped as
// stale, and the reply is framed by its expected length (an exception reply
// by its own); no byte in the first-byte time-out, or a pause inside the
// reply beyond the inter-character time-out, ends the attempt. A module that
// answers twice, or the tail of a reply given up on, thus never passes for
// the next reply. Should such a tail come late all the same, after the
// request (a module that pauses inside its frame longer than the silence),
// a whole reply whose CRC fails is not the end: the bytes of the attempt are
// searched for the reply, station and function first, until the line pauses.
// Every wait is a timer of the clock; nothing sleeps.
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

    // `request` is the frame without its CRC: the engine appends it, the one
    // place a request of the link gets one (as libmodbus's RTU backend does
    // in its send step). `done` is called once, from the event loop or from
    // within start() when the port fails; a call while busy fails with
    // PortError.
    void start(const QByteArray& request, const TransactionOptions& options, Done done);

signals:
    // The request's frame, CRC and all, goes on the line: once per attempt.
    void sending(const QByteArray& frame);

private:
    enum class State { Idle, AwaitingSilence, AwaitingFirstByte, Receiving, Hunting };

    void attempt();
    // Drops what has arrived, remembering when; true when something had.
    bool dropStale();
    void onSilence();
    // Writes the request when the line has been quiet long enough, else
    // waits for the rest of the silence.
    void awaitSilence();
    void send();
    int firstByteTimeoutMs() const;
    void onArrived();
    // A whole reply of the request, with its CRC, among the attempt's bytes
    // after their first; empty when there is none yet.
    QByteArray huntReply() const;
    void finishWith(const QByteArray& frame, bool exception);
    void onFirstByteTimeout();
    void onGap();
    void endAttempt(TransactionResult::Status status);
    void finish(TransactionResult result);

    Transport& transport_;
    Clock& clock_;
    qint32 baud_;
    std::unique_ptr<Timer> silenceTimer_;
    std::unique_ptr<Timer> firstByteTimer_;
    std::unique_ptr<Timer> gapTimer_;
    State state_ = State::Idle;
    QByteArray request_;  // with its CRC
    TransactionOptions options_;
    Done done_;
    std::unique_ptr<ReplyFramer> framer_;
    int attempts_ = 0;
    QByteArray attemptBytes_;  // everything received in this attempt
    QByteArray badFrame_;      // the reply whose CRC failed, while hunting
    // When the last byte was received, on the clock's microseconds; none yet.
    std::optional<qint64> lastArrivalUs_;
    // A line that never falls quiet (noise, a flood) gets the request after
    // this long all the same, rather than holding the engine for good.
    quint32 silenceWaitStart_ = 0;
};

}  // namespace tq
