/*
 * Keeps one line going through outages: start() or lose() begins one, and retry() ends it or sets
 * a longer wait. The timer runs only while the line is down.
 */
#include "link/reconnectingline.h"

namespace tq {

ReconnectingLine::ReconnectingLine(ModuleLink& link, LineSettings line, Clock& clock,
                                   QObject* parent)
    : QObject(parent), link_(link), line_(line), clock_(clock), retryTimer_(clock.createTimer()) {
    connect(retryTimer_.get(), &Timer::tick, this, &ReconnectingLine::retry);
}

ReconnectingLine::~ReconnectingLine() = default;

void ReconnectingLine::start() {
    if (link_.open(line_, nullptr)) {
        up_ = everUp_ = true;
        return;
    }
    beginOutage();
}

void ReconnectingLine::lose() {
    // A further error during the same outage is ignored, so it is neither counted nor announced
    // twice.
    if (!up_) return;
    link_.noteLost();
    link_.close();
    up_ = false;
    beginOutage();
}

void ReconnectingLine::beginOutage() {
    ++outages_;
    downSince_ = clock_.tickCount();
    nextRetryMs_ = FirstRetryMs;
    retryTimer_->setInterval(nextRetryMs_);
    retryTimer_->start();
    emit lost(reason());
}

void ReconnectingLine::retry() {
    retryTimer_->stop();
    if (up_) return;
    if (!link_.open(line_, nullptr)) {
        // The waits run 1, 2, 4, 8, 16 and then 30 s, where they stay.
        nextRetryMs_ = qMin(2 * nextRetryMs_, LongestRetryMs);
        retryTimer_->setInterval(nextRetryMs_);
        retryTimer_->start();
        return;
    }
    const qint64 down = elapsedTicks(downSince_, clock_.tickCount());
    pastOutagesMs_ += down;
    // Set before the signal, so its receivers already find the line up.
    up_ = everUp_ = reconnected_ = true;
    emit reconnected(down);
}

bool ReconnectingLine::takeReconnected() {
    const bool was = reconnected_;
    reconnected_ = false;
    return was;
}

qint64 ReconnectingLine::outageMs() const {
    // Without the outages_ test, a line not yet started would be measured from a downSince_ of 0.
    return pastOutagesMs_ +
           (up_ || outages_ == 0 ? 0 : elapsedTicks(downSince_, clock_.tickCount()));
}

}  // namespace tq
