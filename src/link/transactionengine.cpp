#include "link/transactionengine.h"

#include <algorithm>
#include <utility>

#include "protocol/hextext.h"
#include "protocol/modbusexception.h"
#include "protocol/replycheck.h"

namespace tq {

namespace {

// The bytes of one attempt kept for the search of its reply: a stale tail
// and the longest reply (5 + 2 x 125 registers) several times over.
constexpr qsizetype kHuntBytes = 1024;

}  // namespace

QString DescribeResult(const TransactionResult& result) {
    using S = TransactionResult::Status;
    switch (result.status) {
        case S::Ok:
            return QStringLiteral("ok");
        case S::Exception:
            return QStringLiteral("exception %1 (%2)")
                .arg(result.exceptionCode, 2, 16, QLatin1Char('0'))
                .arg(ExceptionEnglishName(static_cast<ModbusException>(result.exceptionCode)));
        case S::NoReply:
            return QStringLiteral("no reply");
        case S::Incomplete:
            return QStringLiteral("incomplete reply");
        case S::BadCrc:
            return QStringLiteral("reply with a wrong CRC");
        case S::WrongReply:
            return QStringLiteral("reply that does not answer the request");
        case S::PortError:
            return QStringLiteral("port error");
        case S::LineBusy:
            return QStringLiteral("line busy, never quiet");
        case S::Cancelled:
            return QStringLiteral("cancelled");
    }
    return {};
}

TransactionEngine::TransactionEngine(Transport& transport, Clock& clock, qint32 baud,
                                     QObject* parent)
    : QObject(parent),
      transport_(transport),
      clock_(clock),
      baud_(baud),
      silenceTimer_(clock.createTimer()),
      firstByteTimer_(clock.createTimer()),
      gapTimer_(clock.createTimer()),
      deadlineTimer_(clock.createTimer()) {
    connect(&transport_, &Transport::arrived, this, &TransactionEngine::onArrived);
    // Nothing can answer on a closed line: the transaction ends now, not at its time-out.
    connect(&transport_, &Transport::closed, this, [this] {
        if (state_ != State::Idle) endAttempt(TransactionResult::Status::PortError);
    });
    connect(silenceTimer_.get(), &Timer::tick, this, &TransactionEngine::onSilence);
    connect(firstByteTimer_.get(), &Timer::tick, this, &TransactionEngine::onFirstByteTimeout);
    connect(gapTimer_.get(), &Timer::tick, this, &TransactionEngine::onGap);
    connect(deadlineTimer_.get(), &Timer::tick, this, &TransactionEngine::onDeadline);
}

TransactionEngine::~TransactionEngine() = default;

void TransactionEngine::start(const QByteArray& request, const TransactionOptions& options,
                              Done done) {
    if (isBusy() || halted_) {
        TransactionResult refused;
        refused.status =
            halted_ ? TransactionResult::Status::Cancelled : TransactionResult::Status::PortError;
        if (done) done(refused);
        return;
    }
    request_ = WithCrc(request);
    options_ = options;
    done_ = std::move(done);
    attempts_ = 0;
    attempt();
}

void TransactionEngine::halt() {
    halted_ = true;
    if (isBusy()) {
        TransactionResult result;
        result.status = TransactionResult::Status::Cancelled;
        result.attempts = attempts_;
        finish(result);
    }
}

void TransactionEngine::settleAfterOpening() {
    settle_ = Settle{Owed::Opened, -1, clock_.microseconds()};
}

void TransactionEngine::attempt() {
    ++attempts_;
    sent_ = false;
    attemptBytes_.clear();
    badFrame_.clear();
    framer_ = std::make_unique<ReplyFramer>(request_);
    state_ = State::AwaitingSilence;
    // The silence is looked for at the timer's turns, what came meanwhile
    // taken in one piece; a reply time owed is kept to the byte, so that a
    // late reply in it costs no more than its own length.
    transport_.setArrivalNotices(settle_.has_value());
    if (settle_ && settle_->quietUs < 0)
        settle_->quietUs = qint64(std::min(firstByteTimeoutMs(), defaultReplyTimeMs())) * 1000;
    const int owedMs = settle_ ? static_cast<int>(settle_->quietUs / 1000) : 0;
    if (settle_) emit settling(owedMs, settle_->why);
    // A late reply may start the owed quiet again as late as its end.
    deadlineTimer_->setInterval(2 * owedMs + firstByteTimeoutMs());
    deadlineTimer_->start();
    // While the silence is still to come the look at the line waits for its
    // end; a line long quiet is looked at now.
    if (!lastArrivalUs_ || clock_.microseconds() - *lastArrivalUs_ >= LineTiming::SilenceUs(baud_))
        dropStale();
    awaitSilence();
}

bool TransactionEngine::dropStale() {
    // Whatever comes before this request answers something else. Bytes
    // found here came no later than now.
    const QByteArray bytes = transport_.takeArrived();
    if (bytes.isEmpty()) return false;
    lastArrivalUs_ = clock_.microseconds();
    if (settle_) {
        if (settle_->why == Owed::Missed && !std::exchange(settle_->late, true)) ++lateReplies_;
        emit dropped(bytes, settle_->why);
    }
    return true;
}

void TransactionEngine::onSilence() {
    if (state_ != State::AwaitingSilence) return;
    dropStale();
    awaitSilence();
}

void TransactionEngine::awaitSilence() {
    silenceTimer_->stop();
    std::optional<qint64> sinceUs = lastArrivalUs_;
    qint64 neededUs = LineTiming::SilenceUs(baud_);
    if (settle_) {
        sinceUs = std::max(sinceUs.value_or(settle_->sinceUs), settle_->sinceUs);
        neededUs = std::max(neededUs, settle_->quietUs);
    }
    qint64 restUs = sinceUs ? neededUs - (clock_.microseconds() - *sinceUs) : 0;
    if (restUs <= 0 || !transport_.isOpen()) {
        // A request is written only into a line found quiet at that moment:
        // bytes that nobody has looked at yet start the silence again.
        if (!dropStale()) {
            send();
            return;
        }
        restUs = neededUs;
    }
    // Timers count whole milliseconds: the rest of the silence, rounded up.
    silenceTimer_->setInterval(static_cast<int>(std::max<qint64>((restUs + 999) / 1000, 1)));
    silenceTimer_->start();
}

int TransactionEngine::defaultReplyTimeMs() const {
    return LineTiming::FirstByteTimeoutMs(request_.size(), FramedReplyLength(request_), baud_) +
           transport_.extraLatencyMs();
}

int TransactionEngine::firstByteTimeoutMs() const {
    return options_.firstByteTimeoutMs > 0
               ? options_.firstByteTimeoutMs + transport_.extraLatencyMs()
               : defaultReplyTimeMs();
}

int TransactionEngine::replyDeadlineMs() const {
    // A reply whose length the request does not tell may be the longest frame.
    constexpr int kLongestFrame = 256;
    const int length = FramedReplyLength(request_);
    const qint64 lineUs = LineTiming::LineTimeUs(length > 0 ? length : kLongestFrame, baud_);
    return firstByteTimeoutMs() + static_cast<int>((lineUs + 999) / 1000) +
           LineTiming::InterCharacterTimeoutMs(baud_);
}

void TransactionEngine::send() {
    state_ = State::AwaitingFirstByte;
    // The reply is taken as it comes, so that it ends at its last byte.
    transport_.setArrivalNotices(true);
    if (!transport_.isOpen()) {
        endAttempt(TransactionResult::Status::PortError);
        return;
    }
    settle_.reset();
    sent_ = true;
    emit sending(request_);
    if (!transport_.write(request_)) {
        endAttempt(TransactionResult::Status::PortError);
        return;
    }
    firstByteTimer_->setInterval(firstByteTimeoutMs());
    firstByteTimer_->start();
    deadlineTimer_->setInterval(replyDeadlineMs());
    deadlineTimer_->start();
}

void TransactionEngine::onDeadline() {
    // Before the request: never quiet for it; after it: bytes that never
    // paused, none of them a reply.
    if (state_ != State::Idle) endAttempt(TransactionResult::Status::LineBusy);
}

void TransactionEngine::onArrived() {
    if (state_ == State::AwaitingSilence) {
        // Stale: the silence starts again from now. A timer on its way
        // reckons the rest when it comes, so that a line of noise costs no
        // timer a byte.
        if (dropStale() && !silenceTimer_->isActive()) awaitSilence();
        return;
    }
    const QByteArray bytes = transport_.takeArrived();
    if (bytes.isEmpty()) return;
    lastArrivalUs_ = clock_.microseconds();
    if (state_ == State::Idle) return;  // nobody asked: stale
    // Bounded: an attempt ends at its reply's length, at a pause or at its
    // deadline.
    const bool kept = attemptBytes_.size() < kHuntBytes;
    if (kept) attemptBytes_ += bytes.left(kHuntBytes);
    if (state_ == State::Hunting) {
        if (!kept) {  // nothing new to search; the line has not paused
            gapTimer_->start();
            return;
        }
        const QByteArray found = huntReply();
        if (!found.isEmpty()) return finishWith(found, found.size() == ExceptionReplyLength);
        gapTimer_->start();  // afresh at every arrival
        return;
    }
    const ReplyFramer::State framed = framer_->push(bytes);
    if (framed == ReplyFramer::State::Waiting) return;
    firstByteTimer_->stop();
    if (framed == ReplyFramer::State::Partial) {
        state_ = State::Receiving;
        gapTimer_->setInterval(LineTiming::InterCharacterTimeoutMs(baud_));
        gapTimer_->start();  // afresh at every arrival
        return;
    }
    gapTimer_->stop();
    const QByteArray frame = framer_->frame();
    if (!CheckFrameCrc(frame, static_cast<qint16>(frame.size()))) {
        const QByteArray found = huntReply();
        if (!found.isEmpty()) return finishWith(found, found.size() == ExceptionReplyLength);
        badFrame_ = frame;
        state_ = State::Hunting;
        gapTimer_->setInterval(LineTiming::InterCharacterTimeoutMs(baud_));
        gapTimer_->start();
        return;
    }
    finishWith(frame, framer_->isException());
}

QByteArray TransactionEngine::huntReply() const {
    const int length = FramedReplyLength(request_);
    if (length <= 0 || request_.size() < 2) return {};
    const char station = request_.at(0);
    const auto function = static_cast<quint8>(request_.at(1));
    for (qsizetype at = 1; at + 1 < attemptBytes_.size(); ++at) {
        if (attemptBytes_.at(at) != station) continue;
        const auto f = static_cast<quint8>(attemptBytes_.at(at + 1));
        const int n = f == function ? length : f == (function | 0x80) ? ExceptionReplyLength : 0;
        if (n == 0 || at + n > attemptBytes_.size()) continue;
        const QByteArray candidate = attemptBytes_.mid(at, n);
        if (CheckFrameCrc(candidate, static_cast<qint16>(n))) return candidate;
    }
    return {};
}

void TransactionEngine::finishWith(const QByteArray& frame, bool exception) {
    TransactionResult result;
    result.reply = frame;
    result.attempts = attempts_;
    if (exception) {
        result.status = TransactionResult::Status::Exception;
        result.exceptionCode = static_cast<quint8>(frame.at(2));
    } else {
        // The window's rule: only a reply that answers the request is taken.
        const ReplyVerdict verdict = CheckReply(request_, frame).verdict;
        if (verdict != ReplyVerdict::Matches && verdict != ReplyVerdict::Exception) {
            endAttempt(TransactionResult::Status::WrongReply);
            return;
        }
        result.status = TransactionResult::Status::Ok;
    }
    finish(result);
}

void TransactionEngine::onFirstByteTimeout() {
    if (state_ != State::AwaitingFirstByte) return;
    endAttempt(TransactionResult::Status::NoReply);
}

void TransactionEngine::onGap() {
    if (state_ == State::Hunting) {
        endAttempt(TransactionResult::Status::BadCrc);
        return;
    }
    if (state_ != State::Receiving) return;
    // A reply whose length the request does not tell ends at the pause.
    if (FramedReplyLength(request_) == 0) {
        const QByteArray frame = framer_->frame();
        gapTimer_->stop();
        if (CheckFrameCrc(frame, static_cast<qint16>(qMin<qsizetype>(frame.size(), 32767)))) {
            TransactionResult result;
            result.reply = frame;
            result.attempts = attempts_;
            result.status = framer_->isException() ? TransactionResult::Status::Exception
                                                   : TransactionResult::Status::Ok;
            if (framer_->isException()) result.exceptionCode = static_cast<quint8>(frame.at(2));
            finish(result);
            return;
        }
        endAttempt(TransactionResult::Status::BadCrc);
        return;
    }
    endAttempt(TransactionResult::Status::Incomplete);
}

void TransactionEngine::endAttempt(TransactionResult::Status status) {
    silenceTimer_->stop();
    firstByteTimer_->stop();
    gapTimer_->stop();
    deadlineTimer_->stop();
    // Its answer may still be on its way: one more reply time of quiet
    // before anything else goes, from now or the last byte after now.
    if (sent_ && status != TransactionResult::Status::PortError)
        settle_ = Settle{Owed::Missed, qint64(firstByteTimeoutMs()) * 1000, clock_.microseconds()};
    // A reply time of quiet owed and not found in twice its time: the line
    // is busy, and a retry looks for the silence alone.
    else if (!sent_ && status == TransactionResult::Status::LineBusy)
        settle_.reset();
    if (status != TransactionResult::Status::PortError && attempts_ <= options_.retries) {
        attempt();
        return;
    }
    TransactionResult result;
    result.status = status;
    result.reply = !badFrame_.isEmpty() ? badFrame_ : framer_ ? framer_->frame() : QByteArray();
    result.attempts = attempts_;
    finish(result);
}

void TransactionEngine::finish(TransactionResult result) {
    silenceTimer_->stop();
    firstByteTimer_->stop();
    gapTimer_->stop();
    deadlineTimer_->stop();
    transport_.setArrivalNotices(false);
    state_ = State::Idle;
    framer_.reset();
    Done done = std::move(done_);
    done_ = nullptr;
    emit finished(result);
    if (done) done(result);
}

}  // namespace tq
