#include "sim/outputqueue.h"

#include <algorithm>

namespace tq::sim {

OutputQueue::OutputQueue(Clock& clock, Writer writer)
    : writer_(std::move(writer)), uptime_(clock), timer_(clock.createTimer()) {
    QObject::connect(timer_.get(), &Timer::tick, timer_.get(), [this] {
        timer_->stop();
        flushDue();
    });
}

OutputQueue::~OutputQueue() = default;

void OutputQueue::send(const QByteArray& bytes, int gapMs) {
    const qint64 from = pending_.isEmpty() ? uptime_.ms() : pending_.last().due;
    pending_.append({from + std::max(0, gapMs), bytes});
    flushDue();
}

void OutputQueue::clear() {
    pending_.clear();
    timer_->stop();
}

void OutputQueue::flushDue() {
    while (!pending_.isEmpty() && pending_.first().due <= uptime_.ms()) {
        const QByteArray bytes = pending_.takeFirst().bytes;
        writer_(bytes);
    }
    arm();
}

void OutputQueue::arm() {
    if (pending_.isEmpty()) {
        timer_->stop();
        return;
    }
    timer_->setInterval(static_cast<int>(std::max<qint64>(1, pending_.first().due - uptime_.ms())));
    timer_->start();
}

}  // namespace tq::sim
