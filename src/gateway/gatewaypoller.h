#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaystate.h"
#include "module/moduleparameters.h"
#include "platform/clock.h"

namespace tq {
class SerialLibrary;
}

namespace tq::gateway {

class LinePoller;

// Opens a line's port: the serial library that a line's port word needs (a
// device path, or a tcp:// or rfc2217:// address). Tests hand in the fake.
using LibraryFactory = std::function<std::unique_ptr<SerialLibrary>(const LineConfig& line)>;

// Keeps every module of every line polled: the lines side by side, one
// transaction at a time on each, the stations of a line in turn; a line
// that is lost, or does not open, comes back by itself with backoff. Each
// module's temperatures are read at its interval, its device temperature,
// relay limits and hardware ID at the slow interval. A reload (apply) adds
// and removes lines and modules and leaves the others running; a line whose
// port or settings changed is reopened.
class GatewayPoller : public QObject {
    Q_OBJECT
public:
    GatewayPoller(Clock& clock, LibraryFactory libraries, QObject* parent = nullptr);
    ~GatewayPoller() override;

    // Starts with a configuration, or changes to another.
    void apply(const GatewayConfig& config);
    // Lets each line finish its transaction and starts no other; `done`
    // once every line is idle.
    void stop(std::function<void()> done);

    // What is known now, for the metrics page.
    const GatewayState& state() const;
    // The running poller of a line, for the Modbus TCP face; nothing for a
    // name not configured. A reload may replace it: asked again each time.
    LinePoller* line(const QString& name) const;

    // Writes one parameter at a station and reads it back, taking its turn
    // on the line like a poll; `done(ok, value read back or error text)`,
    // the value as JsonText gives it ("35.0", "1").
    using WriteDone = std::function<void(bool ok, const QString& valueOrError)>;
    void write(const QString& line, int station, const ModuleParameter& parameter, RawValue raw,
               WriteDone done);

    // Sends a fixed-key command in its turn on the line, like write();
    // `done(ok, "done" or error text)`. Never retried (the module acts on
    // the first that reaches it).
    void run(const QString& line, int station, FixedCommand command, WriteDone done);

    // Every module whose identity is not known yet is read at once (an
    // output that starts wants it).
    void readIdentitiesNow();

    // Frames as hex on every transaction (--trace).
    void setTrace(bool on);

signals:
    // A module's temperatures were read (answered or not): its state now.
    void moduleRead(const ModuleState& module);
    // What describes a module changed: its hardware ID was read for the
    // first time or changed, or a channel's enable did.
    void identityRead(const ModuleState& module);
    // A module left the configuration.
    void moduleRemoved(const QString& line, int station);
    // A line's port was lost or came back.
    void lineChanged(const LineState& line);
    // One line of the service's log: priority as syslog's (3 error, 4
    // warning, 6 info, 7 debug).
    void logLine(int priority, const QString& text);

private:
    std::unique_ptr<LinePoller> makeLine(const LineConfig& line, const GatewayConfig& config);
    // Stops a line that left the configuration or is reopened; `then` once
    // its port is closed. It is destroyed on the next turn of the clock.
    void retire(std::unique_ptr<LinePoller> line, std::function<void()> then);
    void reap();

    Clock& clock_;
    LibraryFactory libraries_;
    mutable GatewayState state_;  // assembled from the lines at each state()
    std::vector<std::unique_ptr<LinePoller>> lines_;
    std::vector<std::unique_ptr<LinePoller>> retiring_;  // closing, no longer in state()
    std::unique_ptr<Timer> reapTimer_;
    bool trace_ = false;
};

}  // namespace tq::gateway
