/*
 * Measures time from the clock object's creation and supplies timers built on QTimer. Both
 * readings come from one elapsed timer, so they share a zero point.
 */
#include "platform/systemclock.h"

#include <QTimer>

namespace tq {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer() {
        // Qt's default coarse timers may be off by up to 5% of the interval.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

SystemClock::SystemClock() {
    elapsed_.start();
}

quint32 SystemClock::tickCount() const {
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction still gives the right span
    // across one wrap.
    return static_cast<quint32>(elapsed_.elapsed());
}

qint64 SystemClock::microseconds() const {
    return elapsed_.nsecsElapsed() / 1000;
}

std::unique_ptr<Timer> SystemClock::createTimer() {
    return std::make_unique<QtTimer>();
}

}  // namespace tq
