#include "trend/trendpoller.h"

#include "protocol/decoders.h"
#include "protocol/requests.h"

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
      station_(station),
      timer_(clock.createTimer()),
      engine_(std::make_unique<TransactionEngine>(link, clock, baud)) {
    intervalMs_ = std::max(DefaultIntervalMs, MinimumIntervalMs(baud_, false));
    connect(timer_.get(), &Timer::tick, this, &TrendPoller::onDue);
}

TrendPoller::~TrendPoller() {
    if (askedTurn_ || holdsTurn_) turns_.endTurn();
}

int TrendPoller::MinimumIntervalMs(qint32 baud, bool highResolution) {
    const int one = LineTiming::FirstByteTimeoutMs(BlockRequestLength, BlockReplyLength, baud);
    const int round = highResolution ? 2 * one : one;
    return (round + 99) / 100 * 100;  // the interval box steps in tenths of a second
}

void TrendPoller::setIntervalMs(int ms) {
    intervalMs_ = std::max(ms, MinimumIntervalMs(baud_, highResolution_));
}

void TrendPoller::setHighResolution(bool on) {
    highResolution_ = on;
    setIntervalMs(intervalMs_);
}

void TrendPoller::readRelayLimits(int relay) {
    limitRelay_ = relay;
    next();
}

void TrendPoller::start() {
    if (stopping_ || running_) return;
    if (!started_) {
        started_ = true;
        firstStart_ = clock_.tickCount();
    }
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
    if (askedTurn_) endTurn();
    emit runningChanged(false);
}

void TrendPoller::stop() {
    const bool wasRunning = running_;
    stopping_ = true;
    running_ = false;
    due_ = false;
    timer_->stop();
    if (wasRunning) emit runningChanged(false);
    next();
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

// Starts whatever may start now; called whenever the poller may have become free.
void TrendPoller::next() {
    if (busy_ || askedTurn_ || holdsTurn_) return;
    if (stopping_) {
        if (!stoppedSent_) {
            stoppedSent_ = true;
            emit stopped();
        }
        return;
    }
    if (!running_ && !limitRelay_) return;
    if (!link_.isOpen()) {
        lose();
        return;
    }
    if (!limitRelay_ && !due_) return;
    askedTurn_ = true;
    turns_.requestTurn([this] {
        askedTurn_ = false;
        holdsTurn_ = true;
        onTurn();
    });
}

void TrendPoller::onTurn() {
    // What the turn was asked for may have gone while it waited.
    if (stopping_ || (!running_ && !limitRelay_) || !link_.isOpen() || (!limitRelay_ && !due_)) {
        endTurn();
        next();
        return;
    }
    if (limitRelay_) {
        send(Step::UpperLimit);
        return;
    }
    due_ = false;
    roundStart_ = clock_.tickCount();
    round_ = TrendRound{};
    round_.elapsedMs = elapsedTicks(firstStart_, roundStart_);
    plan_ = {Step::Tenths};
    if (highResolution_) plan_ << Step::Hundredths;
    scheduleNextRound();
    send(plan_.takeFirst());
}

void TrendPoller::endTurn() {
    const bool held = std::exchange(holdsTurn_, false);
    const bool asked = std::exchange(askedTurn_, false);
    if (held || asked) turns_.endTurn();
}

QByteArray TrendPoller::requestFor(Step step) const {
    const auto station = static_cast<quint8>(station_);
    switch (step) {
        case Step::Tenths:
            return ReadBlockRequestBytes(station, RegisterId::ChannelTemperature);
        case Step::Hundredths:
            return ReadBlockRequestBytes(station, RegisterId::HighResTemperature);
        case Step::UpperLimit:
            return ReadRequestBytes(station, RegisterId::RelayUpperLimit, limitRelay_.value_or(0));
        case Step::LowerLimit:
            return ReadRequestBytes(station, RegisterId::RelayLowerLimit, limitRelay_.value_or(0));
    }
    return {};
}

void TrendPoller::send(Step step) {
    busy_ = true;
    engine_->start(requestFor(step), TransactionOptions{},
                   [this, step](const TransactionResult& result) { onResult(step, result); });
}

void TrendPoller::lose() {
    const bool wasRunning = running_;
    running_ = false;
    due_ = false;
    limitRelay_.reset();
    timer_->stop();
    plan_.clear();
    if (wasRunning) emit runningChanged(false);
    emit deviceLost();
}

void TrendPoller::onResult(Step step, const TransactionResult& result) {
    busy_ = false;
    if (result.status == TransactionResult::Status::Ok ||
        result.status == TransactionResult::Status::Exception)
        emit replied(result.reply);
    if (result.status == TransactionResult::Status::PortError) {
        ++failedWrites_;
    } else {
        failedWrites_ = 0;
        ++counters_.sent;
        if (result.ok())
            ++counters_.answered;
        else
            ++counters_.lost;
    }
    emit countersChanged();
    if (failedWrites_ >= FailedWritesForLostDevice || !link_.isOpen()) {
        endTurn();
        lose();
        next();  // a stop() that waited for this transaction
        return;
    }

    switch (step) {
        case Step::Tenths:
        case Step::Hundredths:
            takeTemperatures(step, result);
            if (!plan_.isEmpty()) {
                send(plan_.takeFirst());
                return;
            }
            emit roundDone(round_);
            break;
        case Step::UpperLimit:
            if (result.ok()) {
                upperLimit_ = SignedWordAt(result.reply, 3).value_or(0) / 10.0;
                send(Step::LowerLimit);
                return;
            }
            emit relayLimitsFailed(*limitRelay_, DescribeResult(result));
            limitRelay_.reset();
            break;
        case Step::LowerLimit:
            if (result.ok()) {
                emit relayLimitsRead(*limitRelay_, upperLimit_.value_or(0),
                                     SignedWordAt(result.reply, 3).value_or(0) / 10.0);
            } else {
                emit relayLimitsFailed(*limitRelay_, DescribeResult(result));
            }
            limitRelay_.reset();
            break;
    }
    endTurn();
    next();
}

void TrendPoller::takeTemperatures(Step step, const TransactionResult& result) {
    const bool hundredths = step == Step::Hundredths;
    const int first = (hundredths || !highResolution_) ? 0 : HighResChannelCount;
    const int last = hundredths ? HighResChannelCount : ChannelCount;
    if (!result.ok()) {
        round_.lost = true;
        if (round_.note.isEmpty()) round_.note = DescribeResult(result);
        return;
    }
    for (int c = first; c < last; ++c) {
        if (hundredths) {
            const qint32 raw = SignedLongAt(result.reply, 3 + 4 * c).value_or(0);
            round_.sensorError[c] = raw == SensorErrorHundredths;
            if (!round_.sensorError[c]) round_.values[c] = raw / 100.0;
            round_.cells[c] = round_.sensorError[c] ? SensorErrorText() : FormatHundredths(raw);
        } else {
            const qint16 raw = SignedWordAt(result.reply, 3 + 2 * c).value_or(0);
            round_.sensorError[c] = raw == SensorErrorTenths;
            if (!round_.sensorError[c]) round_.values[c] = raw / 10.0;
            round_.cells[c] = round_.sensorError[c] ? SensorErrorText() : FormatTenths(raw);
        }
    }
}

}  // namespace tq
