/*
 * Ties a command's stop function to the process-wide termination signal for one object's lifetime.
 * The flag belongs to the signal, so it can be asked for without an object.
 */
#include "ctl/interrupts.h"

#include "platform/terminationsignal.h"

namespace tq::ctl {

StopOnInterrupt::StopOnInterrupt(std::function<void()> stop) : stop_(std::move(stop)) {
    TerminationSignal& signal = TerminationSignal::instance();
    signal.install();
    // stop_ is read when the signal comes, so a function given later by setStop is the one called.
    connection_ = QObject::connect(&signal, &TerminationSignal::requested, [this] {
        if (stop_) stop_();
    });
}

// The connected lambda holds `this` and must not outlive it.
StopOnInterrupt::~StopOnInterrupt() {
    QObject::disconnect(connection_);
}

bool StopOnInterrupt::requested() {
    return TerminationSignal::instance().isRequested();
}

}  // namespace tq::ctl
