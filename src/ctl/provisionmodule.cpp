/*
 * Brings one found module to its planned station and line settings and confirms the result by its
 * hardware ID. The writes and the restart go to the module where it was found; the planned address
 * is first used afterwards, when it is looked for again. The first failing step ends the work,
 * with its reason in the result.
 */
#include "ctl/provisionmodule.h"

#include "ctl/moduleclient.h"
#include "ctl/toolcontext.h"
#include "module/modulesession.h"

namespace tq::ctl {

std::optional<FoundModule> LookAt(ModuleLink& link, const TransactionOptions& options,
                                  const LineSettings& line, int station) {
    // Closes whatever an earlier step left open, so a caller must open the link again before using
    // it for anything else.
    link.close();
    Scanner scanner(link, options);
    return scanner.probe(line, station);
}

ModulePlan PlanFor(const ConfigDump& templ, int station, const LineSettings& line) {
    return ModulePlan{station, line, ProvisionWrites(templ, station)};
}

QString ProvisionResult::text() const {
    return provisioned() ? QStringLiteral("ok") : why;
}

ProvisionResult ProvisionModule(ToolContext& ctx, ModuleLink& link, const FoundModule& module,
                                const ModulePlan& plan, int model) {
    Scanner(link, ctx.transactions).openAt(module.line);
    ModuleClient client(link, module.station, ctx.transactions);
    // Each write is read back, and a failure returns before the restart, leaving the earlier
    // writes in the module.
    for (const ParameterChange& write : plan.writes)
        if (!client.write(write.parameter, write.file, true))
            return {ProvisionOutcome::WriteFailed, client.failureText(model)};
    if (!client.restart()) return {ProvisionOutcome::RestartFailed, client.failureText(model)};
    std::optional<FoundModule> confirmed;
    const quint32 since = ctx.clock().tickCount();
    // The limit is checked before each look, so the last one may end somewhat after it.
    while (!confirmed && elapsedTicks(since, ctx.clock().tickCount()) < RestartConfirmWithinMs) {
        confirmed = LookAt(link, ctx.transactions, plan.line, plan.station);
        if (!confirmed) WaitOnEventLoop(ctx.clock(), ProvisionPollMs);
    }
    // An answer from a different hardware ID counts as none, as another module may already hold
    // that station.
    if (!confirmed || confirmed->hardwareId != module.hardwareId)
        return {ProvisionOutcome::NotAnswering, QStringLiteral("does not answer at station %1, %2")
                                                    .arg(plan.station)
                                                    .arg(LineSettingsText(plan.line))};
    return {};
}

}  // namespace tq::ctl
