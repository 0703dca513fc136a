#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tq {

// Length of the reply that a request frame (with its CRC) expects: a read
// 5 + 2 x quantity, a single or multiple write 8; 0 when the function is
// none of the module's, which then ends only at a pause.
int FramedReplyLength(const QByteArray& request);
// An exception reply: station, function | 0x80, code, CRC.
inline constexpr int ExceptionReplyLength = 5;

// Frames the reply to one request from the bytes as they arrive. An
// adapter that hears its own transmitter hands the request back ahead of
// the reply. The protocol's echo rule (SplitAdapterEcho) is applied to the
// bytes come so far until it has taken an echo off: a single write's copy
// alone is its reply, bytes that could still become the echo wait, and what
// trails a whole reply is left over.
class ReplyFramer {
public:
    enum class State {
        Waiting,   // nothing of the reply yet (an echo may have come)
        Partial,   // part of the reply
        Complete,  // frame() holds the reply's expected length
    };

    explicit ReplyFramer(const QByteArray& request);

    State push(const QByteArray& bytes);
    State state() const { return state_; }
    // The reply so far (Partial) or whole (Complete), without any echo.
    QByteArray frame() const { return reply_; }
    bool echoSkipped() const { return echoSkipped_; }
    bool isException() const;

private:
    State update();
    int expectedLength() const;

    QByteArray request_;
    QByteArray reply_;
    int expected_;
    bool echoSkipped_ = false;
    State state_ = State::Waiting;
};

}  // namespace tq
