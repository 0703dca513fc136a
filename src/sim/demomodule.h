#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace tq {

namespace sim {
class Module;
class DemoLine;
class SlaveEngine;
}  // namespace sim

// A simulated TQ7420R inside the program, for the console's demo mode: a
// pseudo-terminal whose slave path the console opens as its port (on Windows
// a TCP port of 127.0.0.1: demoline.h), and the
// module's slave engine on the Qt event loop behind it. It answers whatever
// line settings the port uses, keeps its settings in memory only and writes
// no files.
class DemoModule : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    // All timing (restart silence, reset window, drift) comes from `clock`,
    // which must outlive the module.
    explicit DemoModule(Clock& clock, QObject* parent = nullptr);
    ~DemoModule() override;

    // Every request, reply and event of the module, one line each, without a
    // timestamp. Without a sink the lines go to stderr with one.
    void setLogSink(LogSink sink);

    // Creates the line and starts answering; false with the reason in
    // `error` when none can be had.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const;

    // The path to open as the serial port, such as "/dev/pts/3" (on Windows
    // "tcp://127.0.0.1:PORT"); empty until started.
    QString portPath() const;

private:
    void log(const QString& line) const;

    Clock& clock_;
    LogSink sink_;
    std::unique_ptr<sim::Module> module_;
    std::unique_ptr<sim::SlaveEngine> engine_;
    std::unique_ptr<sim::DemoLine> line_;
};

}  // namespace tq
