/*
 * Polls a module over a link that others may share, alternating between waiting for a due time,
 * waiting for the line's turn and reading. Work is kept as flags beside the state (due_,
 * limitRelay_), and next() is the one place that turns them into a request for a turn; onTurn()
 * then starts a single read. Each read ends in onRound() or onLimits(), which hand the turn back
 * through endReading(), tell the result and call settle() to go on or finish. Requests made during
 * a read only set flags, which settle() picks up.
 */
#include "trend/trendpoller.h"

namespace tq {

namespace {

// A block read of eight registers: 8 bytes out, 3 + 16 + 2 back.
constexpr int BlockRequestLength = 8;
constexpr int BlockReplyLength = 21;

}  // namespace

TrendPoller::TrendPoller(Transport& link, LineTurns& turns, Clock& clock, qint32 baud, int station,
                         QObject* parent)
    : QObject(parent),
      link_(link),
      turns_(turns),
      clock_(clock),
      baud_(baud),
      timer_(clock.createTimer()),
      engine_(std::make_unique<TransactionEngine>(link, clock, baud)),
      session_(std::make_unique<ModuleSession>(*engine_, station, TransactionOptions{})),
      reader_(std::make_unique<ModuleReader>(*session_)) {
    intervalMs_ = std::max(DefaultIntervalMs, MinimumIntervalMs(baud_, false));
    connect(timer_.get(), &Timer::tick, this, &TrendPoller::onDue);
    connect(session_.get(), &ModuleSession::replied, this, &TrendPoller::replied);
    connect(reader_.get(), &ModuleReader::transactionEnded, this, &TrendPoller::onTransaction);
}

// These are the three states with a turn asked for or held; Idle and Stopped have already given it
// back.
TrendPoller::~TrendPoller() {
    if (state_ == State::AwaitingTurn || state_ == State::Reading || state_ == State::Stopping)
        turns_.endTurn();
}

int TrendPoller::MinimumIntervalMs(qint32 baud, bool highResolution) {
    const int one = LineTiming::FirstByteTimeoutMs(BlockRequestLength, BlockReplyLength, baud);
    const int round = highResolution ? 2 * one : one;
    // Rounds up to whole hundreds: 1230 becomes 1329 / 100 * 100 = 1300, while 1200 stays 1200.
    return (round + 99) / 100 * 100;  // the interval box steps in tenths of a second
}

void TrendPoller::setIntervalMs(int ms) {
    intervalMs_ = std::max(ms, MinimumIntervalMs(baud_, highResolution_));
}

void TrendPoller::setHighResolution(bool on) {
    highResolution_ = on;
    // Applies the new minimum to the present interval. Switching high resolution off leaves an
    // interval raised earlier as it is.
    setIntervalMs(intervalMs_);
}

void TrendPoller::readRelayLimits(int relay) {
    // Holds one relay only: a second request before the read starts replaces the first.
    limitRelay_ = relay;
    next();
}

void TrendPoller::start() {
    if (state_ == State::Stopping || state_ == State::Stopped || running_) return;
    // Kept across pauses, so elapsed times run on from the first start and never begin again at
    // zero.
    if (!firstStart_) firstStart_ = clock_.tickCount();
    running_ = true;
    due_ = true;
    emit runningChanged(true);
    next();
}

void TrendPoller::pause() {
    if (!running_) return;
    running_ = false;
    due_ = false;
    timer_->stop();
    if (state_ == State::AwaitingTurn) {
        // The state changes before endTurn(), since the next holder may start within that call.
        state_ = State::Idle;
        turns_.endTurn();
    }
    emit runningChanged(false);
    next();  // a relay's limits still asked for
}

void TrendPoller::stop() {
    const bool wasRunning = running_;
    running_ = false;
    due_ = false;
    timer_->stop();
    if (wasRunning) emit runningChanged(false);
    switch (state_) {
        case State::AwaitingTurn:
            state_ = State::Stopped;
            turns_.endTurn();
            tellStopped();
            break;
        case State::Idle:
            state_ = State::Stopped;
            tellStopped();
            break;
        case State::Reading:
            // The read is left to end by itself; settle() then emits stopped().
            state_ = State::Stopping;
            break;
        case State::Stopping:
        case State::Stopped:
            break;
    }
}

void TrendPoller::tellStopped() {
    limitRelay_.reset();
    emit stopped();
}

void TrendPoller::onDue() {
    timer_->stop();
    if (!running_) return;
    due_ = true;
    next();
}

void TrendPoller::scheduleNextRound() {
    timer_->setInterval(intervalMs_);
    timer_->start();
}

void TrendPoller::next() {
    if (state_ != State::Idle) return;
    if (!running_ && !limitRelay_) return;
    // A closed link is reported even when no round is due yet.
    if (!link_.isOpen()) return lose();
    if (!limitRelay_ && !due_) return;
    state_ = State::AwaitingTurn;
    turns_.requestTurn([this] { onTurn(); });
}

void TrendPoller::onTurn() {
    if (state_ != State::AwaitingTurn) return;
    // What the turn was asked for may have gone while it waited.
    if ((!running_ && !limitRelay_) || !link_.isOpen() || (!limitRelay_ && !due_)) {
        state_ = State::Idle;
        turns_.endTurn();
        next();
        return;
    }
    state_ = State::Reading;
    // Limits go before a due round. due_ stays set meanwhile, so the round follows once they are
    // read.
    if (limitRelay_) {
        const int relay = *limitRelay_;
        reader_->readRelayLimits(relay,
                                 [this, relay](const SlowReading& r) { onLimits(relay, r); });
        return;
    }
    due_ = false;
    const qint64 elapsedMs = elapsedTicks(*firstStart_, clock_.tickCount());
    // Started before the read, so the interval runs from start to start. If the read outlasts it,
    // onDue() sets due_ and the next round follows at once.
    scheduleNextRound();
    reader_->readTemperatures(
        TemperatureBlocks{true, highResolution_},
        [this, elapsedMs](const TemperatureReading& r) { onRound(elapsedMs, r); });
}

void TrendPoller::onTransaction(const TransactionResult& result) {
    if (result.status == TransactionResult::Status::PortError) {
        ++failedWrites_;
    } else {
        // Any result but a port error breaks the row of failures, even a missing reply.
        failedWrites_ = 0;
        ++counters_.sent;
        if (result.ok())
            ++counters_.answered;
        else
            ++counters_.lost;
    }
    emit countersChanged();
}

bool TrendPoller::endReading() {
    // Nothing of the poller is on the link from here: the next holder of the
    // turn may start at once, within endTurn().
    const bool stopping = state_ == State::Stopping;
    state_ = stopping ? State::Stopped : State::Idle;
    turns_.endTurn();
    if (failedWrites_ < FailedWritesForLostDevice && link_.isOpen()) return true;
    lose();
    settle(stopping);
    return false;
}

void TrendPoller::settle(bool stopping) {
    if (stopping) return tellStopped();
    next();
}

void TrendPoller::onRound(qint64 elapsedMs, const TemperatureReading& reading) {
    // Taken first because endReading() turns Stopping into Stopped.
    const bool stopping = state_ == State::Stopping;
    if (!endReading()) return;
    emit roundDone(TrendRound{elapsedMs, reading});
    settle(stopping);
}

void TrendPoller::onLimits(int relay, const SlowReading& reading) {
    const bool stopping = state_ == State::Stopping;
    // Another relay asked for during this read stays pending and is read next.
    if (limitRelay_ == relay) limitRelay_.reset();
    if (!endReading()) return;
    const RelayLimits& limits = reading.relays[relay];
    if (reading.status.answered())
        emit relayLimitsRead(relay, limits.upper.degrees().value_or(0),
                             limits.lower.degrees().value_or(0));
    else
        emit relayLimitsFailed(relay, reading.status.note());
    settle(stopping);
}

void TrendPoller::lose() {
    const bool wasRunning = running_;
    // Everything is cleared before the signals, so a slot may already call start() again.
    running_ = false;
    due_ = false;
    limitRelay_.reset();
    timer_->stop();
    if (wasRunning) emit runningChanged(false);
    emit deviceLost();
}

}  // namespace tq
