#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "sim/uptime.h"

namespace tq::sim {

// Bursts of bytes for the line, each at its own moment. Bursts leave in the
// order they were queued; one due now with nothing ahead of it is written at
// once, within the call.
class OutputQueue {
public:
    using Writer = std::function<void(const QByteArray&)>;

    OutputQueue(Clock& clock, Writer writer);
    ~OutputQueue();

    // Queues the burst `gapMs` after the last burst still waiting, or after
    // now when none is.
    void send(const QByteArray& bytes, int gapMs = 0);
    bool isIdle() const { return pending_.isEmpty(); }
    void clear();

private:
    struct Burst {
        qint64 due;
        QByteArray bytes;
    };
    void flushDue();
    void arm();

    Writer writer_;
    Uptime uptime_;
    std::unique_ptr<Timer> timer_;
    QList<Burst> pending_;
};

}  // namespace tq::sim
