
#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
namespace tq::ctl {
int RunDump(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
int RunDiff(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
int RunRestore(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
int RunScan(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
int RunLog(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
int RunProvision(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
}  // namespace tq::ctl
