#pragma once

#include <QObject>

namespace tq::ctl {

// Ctrl+C (SIGINT) and SIGTERM as a request to stop at the next clean point:
// the flag is set and requested() emitted on the event loop, so that a long
// command finishes its current step, closes its files and exits 0.
class Interrupt : public QObject {
    Q_OBJECT
public:
    static Interrupt& instance();
    // Installs the handlers once; later calls do nothing.
    void install();
    bool isRequested() const { return requested_; }

signals:
    void requested();

private:
    Interrupt() = default;
    bool requested_ = false;
    bool installed_ = false;
};

}  // namespace tq::ctl
