#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "sim/simoptions.h"

namespace tq::sim {

class DeviceLine;
class ModuleBus;
class PtyLine;
class SlaveEngine;
class TcpLine;

// The stand-alone simulator: a module, or a bus of them, and the slave
// engine on a pty (linked at a path, with the line check), on a real serial
// port or on a TCP port (as behind a device server), the settings kept in a
// state file, everything logged through `log`.
class Simulator : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    Simulator(Clock& clock, SimOptions options, LogSink log, QObject* parent = nullptr);
    ~Simulator() override;

    // Builds the modules and opens the line; false with the reason otherwise.
    bool start(QString* error);
    // The path to open as the serial port: the link, the device, or the
    // port-map value of the TCP port ("tcp://HOST:PORT").
    QString linePath() const;
    QString ptyPath() const;

private:
    bool openPty(QString* error);
    bool openDevice(QString* error);
    bool openTcp(QString* error);
    void removeLink();

    Clock& clock_;
    SimOptions options_;
    LogSink log_;
    std::unique_ptr<ModuleBus> bus_;
    std::unique_ptr<SlaveEngine> engine_;
    std::unique_ptr<PtyLine> pty_;
    std::unique_ptr<DeviceLine> device_;
    std::unique_ptr<TcpLine> tcp_;
    bool linked_ = false;
};

}  // namespace tq::sim
