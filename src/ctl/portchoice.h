#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "ctl/portfile.h"
#include "link/linesettings.h"
#include "serial/portmap.h"

namespace tq::ctl {

// The ports that --port words name: "COMn" through the console's port map
// (TQ7420_PORTS included), a tcp:// or rfc2217:// address, or a device path
// (a relative one from the current folder). Each opens through a serial
// library of its own, so that any number of them can be given.
struct PortChoice {
    PortMap map;          // the console's map
    QList<int> ports;     // one per word, in order: its number in the map, 0 for none
    QStringList labels;   // the words as given ("COM3", "/dev/ttyUSB0")
    QStringList devices;  // what each opens: a device path or a network address
    QList<std::optional<LineSettings>> lines;  // a port file's own settings for it
    QList<QList<int>> stations;                // a port file's own stations, empty: none

    // Nothing, with the reason, for a COMn the map lacks or a bad name.
    static std::optional<PortChoice> resolve(const QStringList& words, QString* error);
    // The same for the lines of a port file, each with what it carries.
    static std::optional<PortChoice> resolve(const QList<PortLine>& lines, QString* error);
    // Every port of the console's map whose device may be a serial line.
    static PortChoice everyMappedPort();
};

}  // namespace tq::ctl
