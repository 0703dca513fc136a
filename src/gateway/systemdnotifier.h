#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tq::gateway {

// What the service tells its supervisor: readiness, reloading, stopping, a
// status text and the watchdog's keep-alive. Tests hand in a recorder.
class ServiceNotifier {
public:
    virtual ~ServiceNotifier() = default;
    // One or more "KEY=VALUE" lines, as sd_notify takes them.
    virtual void notify(const QByteArray& state) = 0;
    // The watchdog's interval in microseconds when the supervisor asks for
    // keep-alives, else 0.
    virtual quint64 watchdogUsec() const = 0;
    // CLOCK_MONOTONIC now, µs: "RELOADING=1" carries it (systemd 253 wants it).
    virtual quint64 monotonicUsec() const = 0;
};

// systemd's own: sd_notify on $NOTIFY_SOCKET (nothing without it) and
// sd_watchdog_enabled.
class SystemdNotifier final : public ServiceNotifier {
public:
    void notify(const QByteArray& state) override;
    quint64 watchdogUsec() const override;
    quint64 monotonicUsec() const override;
};

}  // namespace tq::gateway
