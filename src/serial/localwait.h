#pragma once

#include <QEventLoop>
#include <QObject>
#include <functional>

#include "platform/clock.h"

namespace tq {

// A bounded wait on the user-interface thread for something that the event
// loop brings (a connection, a device server's answer): a local event loop
// that lets timers, sockets and painting go on but holds back user input, so
// that a synchronous call stays synchronous for its caller without freezing
// the window. The bound is a timer of the program's clock, so that tests on
// virtual time decide when it runs out.
class LocalWait : public QObject {
    Q_OBJECT
public:
    explicit LocalWait(Clock& clock, QObject* parent = nullptr);

    // Runs until `done` holds or `ms` have passed; true when `done` held.
    // `done` is checked at the start and at every wake().
    bool run(int ms, std::function<bool()> done);
    // Connect the signals that may make `done` hold to this.
    void wake();

private:
    Clock& clock_;
    std::function<bool()> done_;
    QEventLoop* loop_ = nullptr;
};

}  // namespace tq
