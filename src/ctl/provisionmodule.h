#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "ctl/eventloopwaits.h"
#include "ctl/scanner.h"
#include "link/modulelink.h"
#include "module/configplan.h"

namespace tq::ctl {

class ToolContext;

// How often the line is looked at while waiting for a module to come, go or
// answer again after its restart.
inline constexpr int ProvisionPollMs = 300;

// Looks at the line afresh each time, so that a module or adapter swapped
// on the same port is found: the module at `station` (00: whichever
// answers the probe) at `line`.
std::optional<FoundModule> LookAt(ModuleLink& link, const TransactionOptions& options,
                                  const LineSettings& line, int station);

// What one module becomes: the template's writes at its new station, and
// the line settings it answers at after its restart.
struct ModulePlan {
    int station = 0;
    LineSettings line;
    QList<ParameterChange> writes;
};

ModulePlan PlanFor(const ConfigDump& templ, int station, const LineSettings& line);

// How provisioning one module ended.
enum class ProvisionOutcome {
    Provisioned,  // written, restarted, and answering at its new station
    WriteFailed,  // a write or its read-back failed: the rest were not sent
    RestartFailed,
    NotAnswering,  // restarted, but not at its new station within RestartConfirmWithinMs
};

struct ProvisionResult {
    ProvisionOutcome outcome = ProvisionOutcome::Provisioned;
    QString why;  // what went wrong, unless provisioned

    bool provisioned() const { return outcome == ProvisionOutcome::Provisioned; }
    // The record's result cell and the end of the line printed: "ok" or why.
    QString text() const;
};

// Carries out `plan` on `module` where it was found, serial settings last,
// then restarts it and waits for it at its new station and line settings.
ProvisionResult ProvisionModule(ToolContext& ctx, ModuleLink& link, const FoundModule& module,
                                const ModulePlan& plan, int model);

}  // namespace tq::ctl
