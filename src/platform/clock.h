#pragma once

#include <QObject>
#include <QtGlobal>
#include <memory>

namespace tq {

// A window timer as the console uses it: an interval, a running state and a
// tick. Listeners connect to tick() and are called in the order they connected.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Starts the countdown afresh, also when the timer already runs.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Like a window timer's enabled state: switching it on while it runs
    // does not restart the countdown.
    void setEnabled(bool on) {
        if (!on)
            stop();
        else if (!isActive())
            start();
    }

signals:
    void tick();
};

// The one source of time: every timer and the millisecond tick counter come
// from here, so tests can run the whole program on virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed moment, wrapping at 2^32.
    virtual quint32 tickCount() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    // Microseconds since some fixed moment, for spans shorter than a tick
    // (the line's silence between frames); timers still count whole ms.
    virtual qint64 microseconds() const { return qint64(tickCount()) * 1000; }
};

// Milliseconds from `since` to `now` on the 32-bit tick counter; correct
// across one wrap-around of the counter.
inline quint32 elapsedTicks(quint32 since, quint32 now) {
    return now - since;
}

}  // namespace tq
