#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
namespace tq::ctl {
int RunProvision(ToolContext& ctx) {
    return ctx.fail(ExitUsage, "not yet");
}
}  // namespace tq::ctl
