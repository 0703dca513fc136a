/*
 * Each timer enters its clock's list when built and leaves it when destroyed. The advance loop
 * picks the active timer with the earliest due time, moves now_ there and fires it, then scans
 * again because a listener may start, stop, create or destroy timers. Only when nothing more is
 * due by the target does now_ jump to it.
 */
#include "support/virtualclock.h"

#include <algorithm>

namespace tq::test {

class VirtualClock::VirtualTimer final : public Timer {
public:
    explicit VirtualTimer(VirtualClock* clock) : clock_(clock) { clock_->timers_.append(this); }
    ~VirtualTimer() override {
        if (clock_) clock_->timers_.removeAll(this);
    }

    void setInterval(int ms) override { interval_ = ms; }
    int interval() const override { return interval_; }
    void start() override {
        active_ = true;
        // An interval of 0 counts as 1 ms here and in fire(). Otherwise the due time would never
        // pass the target and advance() would loop without end.
        due_ = clock_->now_ + qMax(interval_, 1);
        sequence_ = ++clock_->startSequence_;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    void detach() { clock_ = nullptr; }
    qint64 due() const { return due_; }
    quint64 sequence() const { return sequence_; }
    void fire() {
        // A periodic timer is rescheduled before its listeners run, so a
        // listener that stops or restarts it has the last word.
        due_ += qMax(interval_, 1);
        sequence_ = ++clock_->startSequence_;
        emit tick();
    }

private:
    VirtualClock* clock_;
    int interval_ = 0;
    bool active_ = false;
    qint64 due_ = 0;
    quint64 sequence_ = 0;
};

// The clock may go before its timers, so each one drops its pointer and its destructor then leaves
// the list alone.
VirtualClock::~VirtualClock() {
    for (VirtualTimer* timer : timers_) timer->detach();
}

std::unique_ptr<Timer> VirtualClock::createTimer() {
    return std::make_unique<VirtualTimer>(this);
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    for (;;) {
        VirtualTimer* next = nullptr;
        for (VirtualTimer* timer : timers_) {
            if (!timer->isActive() || timer->due() > target) continue;
            if (!next || timer->due() < next->due() ||
                (timer->due() == next->due() && timer->sequence() < next->sequence()))
                next = timer;
        }
        if (!next) break;
        now_ = std::max(now_, next->due());
        next->fire();
    }
    now_ = target;
}

}  // namespace tq::test
