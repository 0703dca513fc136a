#pragma once

#include <QElapsedTimer>

#include "platform/clock.h"

namespace tq {

// Production clock: Qt's timers and the monotonic clock.
class SystemClock final : public Clock {
public:
    SystemClock();
    quint32 tickCount() const override;
    qint64 microseconds() const override;
    std::unique_ptr<Timer> createTimer() override;

private:
    QElapsedTimer elapsed_;
};

}  // namespace tq
