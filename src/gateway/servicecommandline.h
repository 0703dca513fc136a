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

// --help: usage, options, signals, files and exit codes.
QString ServiceHelp();

// --check-config: each problem and warning as FILE:LINE:COLUMN: message on
// `err`, "FILE: valid (N lines, M modules)" on `out` when valid; the exit
// code (0 valid, 1 invalid).
int CheckConfig(const QString& path, QTextStream& out, QTextStream& err);

}  // namespace tq::gateway
