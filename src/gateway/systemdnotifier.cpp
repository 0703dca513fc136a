#include "gateway/systemdnotifier.h"

#include <systemd/sd-daemon.h>

#include <ctime>

namespace tq::gateway {

void SystemdNotifier::notify(const QByteArray& state) {
    // 0: the environment stays, so that a reload's notifications reach the
    // same socket as the first READY=1.
    sd_notify(0, state.constData());
}

quint64 SystemdNotifier::watchdogUsec() const {
    uint64_t usec = 0;
    return sd_watchdog_enabled(0, &usec) > 0 ? usec : 0;
}

quint64 SystemdNotifier::monotonicUsec() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1000000u + quint64(now.tv_nsec) / 1000u;
}

}  // namespace tq::gateway
