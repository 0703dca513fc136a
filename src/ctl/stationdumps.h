#pragma once

#include <QString>

#include "ctl/stationtargets.h"

namespace tq::ctl {

// True for a -o that names a folder: ending in "/", or a folder already.
bool IsFolderTarget(const QString& path);

// dump of each station into the folder of -o, as FOLDER/station-N.json (the
// folder made when missing); the exit code the highest of the stations'.
int RunStationDumps(ToolContext& ctx, const StationTargets& stations);

}  // namespace tq::ctl
