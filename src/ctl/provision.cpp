// provision: a batch of modules from a dump as template, one after another.
#include <QFileInfo>

#include "ctl/commands.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/provisionmodule.h"
#include "ctl/provisionoptions.h"
#include "ctl/provisionrecord.h"
#include "ctl/scanoptions.h"
#include "ctl/stationnumbering.h"
#include "ctl/toolcontext.h"
#include "platform/terminationsignal.h"

namespace tq::ctl {

namespace {

// The modules of one run, told at its end.
struct Tally {
    int provisioned = 0;
    int failed = 0;
    int skipped = 0;
};

// One run over a link: a module waited for, numbered, provisioned and
// recorded, then the next, until Ctrl+C.
class ProvisionRun {
public:
    ProvisionRun(ToolContext& ctx, const ProvisionOptions& options, ModuleLink& link,
                 ProvisionRecord& record)
        : ctx_(ctx),
          options_(options),
          link_(link),
          record_(record),
          numbering_(record.stations(), options.firstStation, options.templateStation) {}

    int run() {
        while (!interrupt_.isRequested()) {
            if (!numbering_.next(-1)) return noneLeft();
            ctx_.err() << "waiting for a module at station " << FactoryStation << ", "
                       << LineSettingsText(options_.factory)
                       << (options_.elsewhere.isEmpty() ? "" : " or at any line settings") << " on "
                       << link_.label() << "\n";
            ctx_.err().flush();
            const std::optional<FoundModule> module = waitForModule();
            if (!module) break;
            LineSettings leaveAt = module->line;
            int leaveStation = module->station;
            if (record_.has(module->hardwareId)) {
                ++tally_.skipped;
                ctx_.out() << "hardware ID " << module->hardwareId
                           << " is in the record already: skipped\n";
            } else {
                const std::optional<int> station = freeStation(*module);
                if (!station) return noneLeft();
                const ModulePlan plan = PlanFor(options_.templ, *station, options_.newLine);
                const ProvisionResult result =
                    ProvisionModule(ctx_, link_, *module, plan, options_.model);
                const bool recorded =
                    record_.append(module->hardwareId, plan.station, result.text());
                numbering_.give(plan.station, module->hardwareId);
                ctx_.out() << "hardware ID " << module->hardwareId << ": station " << plan.station
                           << ", " << LineSettingsText(plan.line) << ": " << result.text() << "\n";
                ctx_.out().flush();
                (result.provisioned() ? tally_.provisioned : tally_.failed) += 1;
                // A module the record does not hold could be given its station again.
                if (!recorded) return unrecorded(module->hardwareId, plan.station);
                if (result.provisioned()) {
                    leaveAt = plan.line;
                    leaveStation = plan.station;
                }
            }
            waitForNext(*module, leaveAt, leaveStation);
        }
        return finish(ExitDone);
    }

private:
    // Station 1 at the factory settings, and with --find the probe to
    // station 00 at every other line setting in turn.
    std::optional<FoundModule> waitForModule() {
        while (!interrupt_.isRequested()) {
            if (auto m = LookAt(link_, ctx_.transactions, options_.factory, FactoryStation))
                return m;
            for (const LineSettings& at : options_.elsewhere) {
                if (interrupt_.isRequested()) break;
                if (auto m = LookAt(link_, ProbeOptions(ctx_, at.baud), at, 0)) return m;
            }
            WaitOnEventLoop(ctx_.clock(), ProvisionPollMs);
        }
        return std::nullopt;
    }

    // The next number of the numbering at which no module of another
    // hardware ID answers at the new line settings; nothing when the
    // numbers have run out.
    std::optional<int> freeStation(const FoundModule& module) {
        while (const auto n = numbering_.next(module.hardwareId)) {
            const auto there = LookAt(link_, ctx_.transactions, options_.newLine, *n);
            if (!there || there->hardwareId == module.hardwareId) return n;
            ctx_.out() << "station " << *n << " answers with hardware ID " << there->hardwareId
                       << " at " << LineSettingsText(options_.newLine)
                       << ": taking the next free number\n";
            ctx_.out().flush();
            numbering_.markTaken(*n);
        }
        return std::nullopt;
    }

    // The next module once this one has been taken away, or, on a bus
    // where it stays, once another one answers at the factory settings.
    void waitForNext(const FoundModule& module, const LineSettings& leaveAt, int leaveStation) {
        ctx_.err() << "take the module away, or connect the next one\n";
        ctx_.err().flush();
        while (!interrupt_.isRequested() &&
               LookAt(link_, ctx_.transactions, leaveAt, leaveStation)) {
            const auto next = LookAt(link_, ctx_.transactions, options_.factory, FactoryStation);
            if (next && next->hardwareId != module.hardwareId) break;
            WaitOnEventLoop(ctx_.clock(), ProvisionPollMs);
        }
    }

    // The summary, and the lines the record could not take, said at the end.
    int finish(int code) {
        int exitCode = code;
        if (const qint64 lost = record_.file().close(); lost > 0)
            exitCode = ctx_.fail(ExitFileError, QStringLiteral("%1 lines were not written to the "
                                                               "record %2")
                                                    .arg(lost)
                                                    .arg(options_.recordPath));
        ctx_.err() << "provisioned " << tally_.provisioned << ", failed " << tally_.failed
                   << ", skipped " << tally_.skipped
                   << "; record: " << QFileInfo(options_.recordPath).absoluteFilePath() << "\n";
        ctx_.err().flush();
        return exitCode;
    }

    int unrecorded(int id, int station) {
        return finish(ctx_.fail(ExitFileError, QStringLiteral("the record did not take the row of "
                                                              "hardware ID %1 (station %2): "
                                                              "stopped before the next module")
                                                   .arg(id)
                                                   .arg(station)));
    }

    int noneLeft() {
        return finish(
            ctx_.fail(ExitUsage, QStringLiteral("no station numbers left (%1 is the highest)")
                                     .arg(StationNumbering::Highest)));
    }

    ToolContext& ctx_;
    const ProvisionOptions& options_;
    ModuleLink& link_;
    ProvisionRecord& record_;
    StationNumbering numbering_;
    TerminationSignal& interrupt_ = TerminationSignal::instance();
    Tally tally_;
};

}  // namespace

int RunProvision(ToolContext& ctx) {
    auto options = ReadProvisionOptions(ctx);
    if (!options) return ctx.lastExit;
    ProvisionRecord record;
    record.file().setFailureSink([&ctx](const FileProblem& p) {
        ctx.fail(ExitFileError, QStringLiteral("cannot write to %1; record lines are held until "
                                               "it takes them again")
                                    .arg(p.text()));
    });
    if (const auto refused = record.open(options->recordPath))
        return ctx.fail(refused->exitCode,
                        QStringLiteral("cannot use the record %1").arg(refused->text));
    const auto ports = ctx.choosePorts(false, false);
    if (!ports) return ctx.lastExit;
    // With --find, the line settings that a scan document found come first.
    if (!options->elsewhere.isEmpty()) {
        QList<LineSettings> order;
        for (const FoundModule& m : ctx.scannedModules())
            if (!order.contains(m.line)) order << m.line;
        for (const LineSettings& at : options->elsewhere)
            if (!order.contains(at)) order << at;
        options->elsewhere = order;
    }
    ModuleLink* link = ctx.openLink(*ports, 0, options->factory);
    if (!link) return ctx.lastExit;
    TerminationSignal::instance().install();
    return ProvisionRun(ctx, *options, *link, record).run();
}

}  // namespace tq::ctl
