#pragma once

#include <QList>
#include <QPointer>

#include "platform/clock.h"

namespace tq::test {

// Virtual time for tests: advance() moves the clock forward and fires every
// timer that falls due on the way, in order of due time; timers due at the
// same moment fire in the order they were started. Nothing sleeps.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(quint32 startTick = 0) : now_(startTick) {}
    ~VirtualClock() override;

    quint32 tickCount() const override { return static_cast<quint32>(now_); }
    qint64 microseconds() const override { return now_ * 1000; }
    std::unique_ptr<Timer> createTimer() override;

    void advance(qint64 ms);
    qint64 now() const { return now_; }

private:
    class VirtualTimer;
    friend class VirtualTimer;

    qint64 now_;
    quint64 startSequence_ = 0;
    QList<VirtualTimer*> timers_;
};

}  // namespace tq::test
