#pragma once

#include <QList>

#include "ctl/moduleclient.h"
#include "ctl/toolcontext.h"
#include "module/configplan.h"

namespace tq::ctl {

// The writes of restore and set, each read back unless `verify` is off, one
// line "name = value" on stdout for each made. Ctrl+C or SIGTERM lets the
// write in flight end with its read-back and sends nothing more; an interrupt
// or a failure is followed by what was written and what was not (stderr).
// The exit code: 0 when every write was made, 4 when interrupted before all
// were, the failure's own code when one failed.
int RunWritePlan(ToolContext& ctx, ModuleClient& client, const QList<ParameterChange>& writes,
                 bool verify, int model);

// The message of a command interrupted before it sent anything; exit 4.
int InterruptedBeforeWriting(ToolContext& ctx);

}  // namespace tq::ctl
