#pragma once

#include <QtGlobal>

#include "platform/clock.h"

namespace tq::sim {

// Milliseconds since construction on the injected clock, as a 64-bit count
// that survives the wrap-around of the 32-bit tick counter, provided it is
// read at least once every 49 days.
class Uptime {
public:
    explicit Uptime(const Clock& clock) : clock_(clock), last_(clock.tickCount()) {}

    qint64 ms() const {
        const quint32 now = clock_.tickCount();
        total_ += elapsedTicks(last_, now);
        last_ = now;
        return total_;
    }

private:
    const Clock& clock_;
    mutable quint32 last_;
    mutable qint64 total_ = 0;
};

}  // namespace tq::sim
