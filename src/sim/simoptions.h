#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "protocol/registermap.h"
#include "sim/modulemodel.h"
#include "sim/slaveengine.h"

namespace tq::sim {

// The command line of tq7420-sim.
struct SimOptions {
    ModuleModel model = ModuleModel::R;
    std::optional<quint16> hardwareId;  // random when not given; the first of a bus's
    // A bus: one module per station, ascending. Empty: one module, at the
    // station of its settings.
    QList<int> stations;
    std::array<bool, ChannelCount> openSensor{};
    double roomCelsius = 23.0;
    QString linkPath;    // where the pty is linked; empty for the default
    QString devicePath;  // a real serial port instead of a pty
    // A TCP port to serve instead of a pty (-1: none; 0: a free one).
    QString listenHost;
    int listenPort = -1;
    // --listen: how long a silent client keeps the line while another waits.
    int idleTimeoutS = 30;
    bool garbageOnMismatch = false;
    bool lineCheck = true;
    FaultOptions faults;
    QString statePath;

    static QString DefaultLinkPath();
};

struct ParsedOptions {
    SimOptions options;
    bool exitNow = false;  // --help or --version has been answered
    int exitCode = 0;
    QString output;  // help, version or the error, for the terminal
};

// One option of the command line, said once: what the parser takes and
// --help shows, and what the manual page (packaging/man) adds after its text.
struct SimOption {
    QCommandLineOption option;
    QString manual = QString();
};

// Every option, in the order --help lists them.
QList<SimOption> SimOptionTable();
// What --help says above the options.
QString SimDescription();

// Parses the arguments (the program name first). Never exits the process.
ParsedOptions ParseSimOptions(const QStringList& arguments);

}  // namespace tq::sim
