#pragma once

#include <QList>
#include <optional>

#include "link/linesettings.h"
#include "link/transactionengine.h"

namespace tq::ctl {

class ToolContext;

// The line settings that scan and provision --find look at, from --bauds
// (default every module rate the PC has) and --parities (default none, even,
// odd), at the stop bits of --stop, rates in the outer loop; nothing after a
// message (exit 1).
std::optional<QList<LineSettings>> LineSettingsToTry(ToolContext& ctx);

// The transactions of a probe at `baud` while looking: no retries unless
// --retries says, and a wait only as long as each reply needs at its rate
// unless --timeout says.
TransactionOptions ProbeOptions(const ToolContext& ctx, qint32 baud);

}  // namespace tq::ctl
