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
        // The line never fell quiet (noise, a device stuck transmitting):
        // no silence for the request within the reply time-out, or bytes
        // that never paused after it. Retried as a missing reply is.
        LineBusy,
        Cancelled,  // halt() ended it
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
// the next reply. After an attempt that went without its answer (no reply,
// a broken or wrong one) the next request, a retry too, waits until the line
// has been quiet for one more reply time (its first-byte time-out), so that
// a slow module's late reply is dropped and counted rather than taken as the
// next answer; the same after the port opens, for a reply to a program that
// gave up and ended; and what has arrived by the time a request is to be
// written holds it back, so a reply is only ever bytes that came after it.
// Neither wait is endless: a line that is never quiet for the request
// within its first-byte time-out (on top of a reply time owed), or whose
// bytes never pause after it, ends the attempt as LineBusy. Should such a tail come late all the
// same, after the request (a module that pauses inside its frame longer than the silence), a whole
// reply whose CRC fails is not the end: the bytes of the attempt are searched for the reply,
// station and function first, until the line pauses. Every wait is a timer of the clock; nothing
// sleeps.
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
    // Nothing more goes on the line, for a program that is ending: the
    // transaction in flight ends at once as Cancelled, and so does every one
    // started later.
    void halt();

    // Why the next request waits for a reply time of quiet first.
    enum class Owed {
        // The port has just opened: a request of a program before may still
        // be answered (one that gave up on a slow module, and ended).
        Opened,
        // The last attempt went without its answer, which may still come.
        Missed,
    };
    Q_ENUM(Owed)
    // The port has just opened: the next request waits until the line has
    // been quiet for its reply time (at most the window's), and what comes
    // meanwhile is dropped.
    void settleAfterOpening();

    // Replies that came after their request had been given up, dropped
    // rather than taken as the answer to the next one.
    quint64 lateReplies() const { return lateReplies_; }

signals:
    // The request's frame, CRC and all, goes on the line: once per attempt.
    void sending(const QByteArray& frame);
    // The next request waits until the line has been quiet this long.
    void settling(int ms, tq::TransactionEngine::Owed why);
    // Bytes dropped while the line settles: a reply of the program before
    // (Opened), or a late reply (Missed), or part of one.
    void dropped(const QByteArray& bytes, tq::TransactionEngine::Owed why);
    // A transaction ends, as its `done` is told.
    void finished(const TransactionResult& result);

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
    // The reply time the window allows the request (LineTiming), whatever
    // the options say: the quiet after an opening lasts no longer, so that
    // a command due soon after the module's power-on (a communication reset)
    // is not held back by a long --timeout.
    int defaultReplyTimeMs() const;
    // How long an attempt may take from its request to the last byte of its
    // reply: the first-byte time-out, the reply's line time and one pause.
    int replyDeadlineMs() const;
    void onDeadline();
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
    // The end of the wait for silence, then of the reply: a line that never
    // falls quiet ends the attempt as LineBusy rather than holding it.
    std::unique_ptr<Timer> deadlineTimer_;
    State state_ = State::Idle;
    bool halted_ = false;
    QByteArray request_;  // with its CRC
    TransactionOptions options_;
    Done done_;
    std::unique_ptr<ReplyFramer> framer_;
    int attempts_ = 0;
    bool sent_ = false;        // this attempt's request is on the line
    QByteArray attemptBytes_;  // everything received in this attempt
    QByteArray badFrame_;      // the reply whose CRC failed, while hunting
    // When the last byte was received, on the clock's microseconds; none yet.
    std::optional<qint64> lastArrivalUs_;
    // One reply time of quiet owed before the next request, counted from
    // `sinceUs` or the last byte after it, because the last attempt went
    // without its answer: whatever comes meanwhile is that answer, late.
    struct Settle {
        Owed why;
        qint64 quietUs;  // below 0: the next request's reply time
        qint64 sinceUs;
        bool late = false;  // something came: counted once as a late reply
    };
    std::optional<Settle> settle_;
    quint64 lateReplies_ = 0;
};

}  // namespace tq
