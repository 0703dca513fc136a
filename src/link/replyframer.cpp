/*
 * Builds up the reply to one request as bytes arrive, first taking off an adapter's echo, then
 * cutting at the length the request or an exception implies.
 */
#include "link/replyframer.h"

#include "protocol/hextext.h"
#include "protocol/registermap.h"
#include "protocol/replycheck.h"

namespace tq {

int FramedReplyLength(const QByteArray& request) {
    if (request.size() < 2) return 0;
    switch (static_cast<quint8>(request.at(1))) {
        case FnReadHolding:
            // A read's length depends on its quantity, which ends at the sixth byte.
            return request.size() < 6 ? 0 : ExpectedReplyLength(request);
        case FnWriteSingle:
        case FnWriteMultiple:
            return ExpectedReplyLength(request);
        default:
            return 0;
    }
}

ReplyFramer::ReplyFramer(const QByteArray& request)
    : request_(request), expected_(FramedReplyLength(request)) {}

bool ReplyFramer::isException() const {
    return reply_.size() >= 2 && request_.size() >= 2 &&
           static_cast<quint8>(reply_.at(1)) == (static_cast<quint8>(request_.at(1)) | 0x80);
}

int ReplyFramer::expectedLength() const {
    // An exception is shorter than the normal reply: a read of 8 registers expects 21 bytes but is
    // complete at 5 when refused.
    return isException() ? ExceptionReplyLength : expected_;
}

ReplyFramer::State ReplyFramer::push(const QByteArray& bytes) {
    if (state_ == State::Complete) return state_;  // what trails is left over
    reply_ += bytes;
    return state_ = update();
}

ReplyFramer::State ReplyFramer::update() {
    if (!echoSkipped_) {
        const EchoSplit split = SplitAdapterEcho(request_, reply_);
        if (!split.echo.isEmpty()) {
            reply_ = split.rest;
            // The echo is looked for no further, so a write's reply that equals the request is not
            // taken for a second echo.
            echoSkipped_ = true;
        } else if (MayBecomeAdapterEcho(request_, reply_)) {
            // Could still be the echo, unless it is already a whole reply.
            const int length = expectedLength();
            // Length alone is not enough here, as the bytes still match the request's beginning;
            // the CRC tells a finished reply from a partial echo.
            const bool whole = length > 0 && reply_.size() == length &&
                               CheckFrameCrc(reply_, static_cast<qint16>(length));
            if (!whole) return State::Waiting;
        }
    }
    if (reply_.isEmpty()) return State::Waiting;
    const int length = expectedLength();
    if (length > 0 && reply_.size() >= length) {
        reply_.truncate(length);
        return State::Complete;
    }
    // A function of unknown length (0) stays here however much arrives; the caller must end it at
    // a pause.
    return State::Partial;
}

}  // namespace tq
