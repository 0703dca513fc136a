#pragma once

#include <QObject>

namespace tq {

// Ctrl+C (SIGINT), SIGTERM and a hang-up (SIGHUP) as a request to stop at the next clean point:
// the flag is set and requested() emitted on the event loop (through a
// self-pipe: a signal handler may do no more than write a byte), so that a
// program finishes its current step, closes its files and exits.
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
    bool requested_ = false;
    bool installed_ = false;
};

}  // namespace tq
