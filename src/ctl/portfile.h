#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "link/linesettings.h"

namespace tq::ctl {

// One port of a --port-file: the port's word, then optionally its own line
// settings and stations, e.g. "COM3 19200 8E1 stations=1-8"; what a line
// leaves out comes from the command's options.
struct PortLine {
    QString word;  // "COM3", "/dev/ttyUSB0", "tcp://HOST:PORT"
    std::optional<LineSettings> line;
    QList<int> stations;  // empty: the command's
};

// Nothing, with the reason in `error`, for a line that does not read.
std::optional<PortLine> ParsePortLine(const QString& text, QString* error);
// Every port of a file's text; '#' starts a comment, blank lines are skipped.
// Nothing, with "line N: reason" in `error`, at the first line that does not read.
std::optional<QList<PortLine>> ParsePortFile(const QString& text, QString* error);

}  // namespace tq::ctl
