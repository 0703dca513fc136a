#pragma once

#include <QString>
#include <QStringList>

#include "gateway/gatewayconfig.h"

class QTextStream;

namespace tq::gateway {

// What tq7420-gateway was asked to do.
struct ServiceCommandLine {
    enum class Mode { Run, CheckConfig, Help, Version };
    Mode mode = Mode::Run;
    QString configPath = QString::fromLatin1(DefaultConfigPath);  // or --check-config's FILE
    bool trace = false;
    QString error;  // set for bad usage
};

// The words after the program's name: --config FILE, --check-config FILE,
// --trace, --help, --version (each value also as --option=VALUE).
ServiceCommandLine ParseServiceCommandLine(const QStringList& words);

// One option of the command line, said once: the names (one letter: a short
// option), the value's name (empty for a flag), what --help and the manual
// page say, and what the manual page (packaging/man) adds after it.
struct ServiceOption {
    QStringList names;
    QString valueName;
    QString help;
    QString manual = QString();
};

// Every option, in the order --help lists them.
QList<ServiceOption> ServiceOptions();

// --help: usage, options, signals and exit codes.
QString ServiceHelp();

// --check-config: each problem and warning as FILE:LINE:COLUMN: message on
// `err`, "FILE: valid (N lines, M modules)" on `out` when valid; the exit
// code (0 valid, 1 invalid).
int CheckConfig(const QString& path, QTextStream& out, QTextStream& err);

}  // namespace tq::gateway
