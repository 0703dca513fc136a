#pragma once

#include <QObject>

namespace tq {

// Ctrl+C (SIGINT), SIGTERM and a hang-up (SIGHUP) as a request to stop at
// the next clean point: the flag is set and requested() emitted on the event
// loop, so that a program finishes its current step, closes its files and
// exits. On POSIX systems through a self-pipe (a signal handler may do no
// more than write a byte); on Windows the console control handler (Ctrl+C,
// Ctrl+Break, the console window closed) posts the request to the event loop.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    static TerminationSignal& instance();
    // Installs the handlers once; later calls do nothing.
    void install();
    bool isRequested() const { return requested_; }

signals:
    void requested();

private:
    TerminationSignal() = default;
    // Sets the flag and emits requested(); called on the object's thread.
    Q_INVOKABLE void markRequested();
    bool requested_ = false;
    bool installed_ = false;
};

}  // namespace tq
