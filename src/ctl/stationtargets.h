#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "link/linesettings.h"

namespace tq {
class ModuleLink;
}

namespace tq::ctl {

class ToolContext;

// One module to reach on a line: its station and the line settings it
// answers at.
struct StationTarget {
    int station = 1;
    LineSettings line;
};

// The stations a command reaches on its one port, one after the other:
// --stations LIST at the line options; else the modules that a scan document
// of --port-file found on that port, each at its own line settings (the
// line options, when given, instead); else --station alone. `many` when the
// output names each station ("station 3: ...").
struct StationTargets {
    QList<StationTarget> targets;
    bool many = false;
};

// Nothing after a message (exit 1): --station with --stations, a list that
// does not read.
std::optional<StationTargets> ChooseStations(ToolContext& ctx);

// The port's link, opened at the first target's line settings; nothing
// after a message (exit 5).
ModuleLink* OpenForStations(ToolContext& ctx, const StationTargets& stations);

// Runs `each` for every target in turn, one transaction at a time on the
// one line, the link reopened where a target's line settings differ from the
// last; a station that fails is said on stderr by `each` and the others go
// on. The exit code is the highest of the stations' (a silent station's 2
// stays while the others answer).
int ForEachStation(ToolContext& ctx, ModuleLink& link, const StationTargets& stations,
                   const std::function<int(const StationTarget& target)>& each);

// "station 3: " when the output names each station, else nothing.
QString StationPrefix(const StationTargets& stations, const StationTarget& target);

}  // namespace tq::ctl
