// dump, diff, restore: a module's configuration against a file.
#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/scanner.h"
#include "ctl/standardinput.h"
#include "ctl/stationdumps.h"
#include "ctl/stationtargets.h"
#include "ctl/toolcontext.h"
#include "ctl/writeplan.h"
#include "module/configdump.h"
#include "module/configplan.h"
#include "module/modulesession.h"
#include "platform/filereading.h"
#include "platform/filesave.h"

namespace tq::ctl {

std::optional<ConfigDump> ReadDumpFile(ToolContext& ctx, const QString& path) {
    FileProblem problem;
    // Reading and parsing fail separately: the first names the file through the problem's text,
    // the second puts the path before the parser's error.
    const std::optional<QByteArray> bytes =
        ReadBoundedFile(path, ConfigDump::MaxFileBytes, &problem);
    if (!bytes) {
        ctx.fail(ExitUsage, QStringLiteral("cannot read %1").arg(problem.text()));
        return std::nullopt;
    }
    QString error;
    auto dump = ReadConfigDump(*bytes, &error);
    if (!dump) ctx.fail(ExitUsage, QStringLiteral("%1: %2").arg(path, error));
    return dump;
}

namespace {

// A dump piped in ("-" as FILE); nothing after a message.
std::optional<ConfigDump> DumpOfStandardInput(ToolContext& ctx) {
    QString error;
    const auto bytes = ReadStandardInput(MaxStandardInputBytes, &error);
    if (!bytes) {
        ctx.fail(ExitUsage, QStringLiteral("cannot read the dump: %1").arg(error));
        return std::nullopt;
    }
    auto dump = ReadConfigDump(*bytes, &error);
    if (!dump) ctx.fail(ExitUsage, QStringLiteral("standard input: %1").arg(error));
    return dump;
}

// The dump's file argument; nothing after a message.
std::optional<ConfigDump> DumpArgument(ToolContext& ctx) {
    // The first positional word is the command itself and is dropped; exactly one must remain.
    const QStringList words = ctx.args().positional.mid(1);
    if (words.size() != 1) {
        ctx.fail(ExitUsage, QStringLiteral("%1 needs one FILE").arg(ctx.args().positional.first()));
        return std::nullopt;
    }
    // Only the bare word means standard input; a file of that name can still be given as "./-".
    if (words.first() == QLatin1String("-")) return DumpOfStandardInput(ctx);
    return ReadDumpFile(ctx, words.first());
}

// The dump's parameters as the module holds them now.
std::optional<QMap<QString, RawValue>> ReadCounterparts(ToolContext& ctx, ModuleClient& client,
                                                        const ConfigDump& dump) {
    // Only the parameters the dump holds are read, so a partial dump is compared and restored by
    // its own entries alone.
    auto values = client.read(ParametersOf(dump));
    if (!values) ctx.fail(client.exitCode(), client.failureText(ctx.model));
    return values;
}

}  // namespace

std::optional<ConfigDump> ReadModuleDump(ToolContext& ctx, ModuleClient& client) {
    const auto values = client.read(DumpReadParameters());
    if (!values) {
        ctx.fail(client.exitCode(), client.failureText(ctx.model));
        return std::nullopt;
    }
    // A value that cannot be written back would make a dump its own restore
    // refuses: none is made, and the module is not asked again.
    if (const QList<ModuleParameter> outside = UnrestorableParameters(*values, ctx.model);
        !outside.isEmpty()) {
        // All offending values are collected, so that one message names them together.
        QStringList named;
        for (const ModuleParameter& p : outside)
            named << QStringLiteral("%1 = %2 is %3")
                         .arg(p.name, ctx.valueText(p, values->value(p.name), ctx.model),
                              *OutsideWritableRange(p, values->value(p.name), ctx.model));
        ctx.fail(ExitNoReply, QStringLiteral("station %1: %2; a restore would refuse it, so no "
                                             "dump is made")
                                  .arg(client.station())
                                  .arg(named.join(QStringLiteral("; "))));
        return std::nullopt;
    }
    // The stamp is the same instant with its UTC offset fixed: 14:00 local time in a zone two
    // hours ahead becomes 14:00 at +02:00, which stays clear when read elsewhere.
    const QDateTime now = QDateTime::currentDateTime();
    return DumpOfValues(*values, ctx.model, now.toOffsetFromUtc(now.offsetFromUtc()));
}

int RunDump(ToolContext& ctx) {
    if (ctx.args().positional.size() > 1)
        return ctx.fail(ExitUsage,
                        QStringLiteral("dump takes no arguments; -o FILE writes a file"));
    // The path is empty both without -o and with an empty name, so has() is what tells the two
    // apart.
    const bool toFile = ctx.args().has(QStringLiteral("output"));
    const QString path = ctx.args().value(QStringLiteral("output"));
    if (toFile && path.isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("-o needs a file name (without -o the dump "
                                                  "goes to standard output)"));
    const auto stations = ChooseStations(ctx);
    if (!stations) return ctx.lastExit;
    // Several stations, or a folder as target, need a file for each dump and are handled
    // elsewhere; the code below deals with one station and one file or standard output.
    if (stations->many || IsFolderTarget(ctx.args().value(QStringLiteral("output"))))
        return RunStationDumps(ctx, *stations);
    // A file that could not be written is found before the module is read.
    if (toFile)
        if (const auto problem = SaveTargetProblem(path))
            return ctx.fail(ExitFileError, QStringLiteral("cannot write %1").arg(problem->text()));
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    ModuleClient client(*link, ctx.station, ctx.transactions);
    const auto dump = ReadModuleDump(ctx, client);
    if (!dump) return ctx.lastExit;
    const QByteArray bytes = WriteConfigDump(*dump);
    if (!toFile) {
        ctx.out().flush();
        ctx.out() << QString::fromUtf8(bytes);
        return ExitDone;
    }
    if (const auto problem = SaveWholeFile(path, bytes))
        return ctx.fail(
            ExitFileError,
            QStringLiteral("cannot write %1 (the file is as it was)").arg(problem->text()));
    // The note goes to standard error, as do the other notes here, which keeps standard output for
    // data.
    ctx.err() << "wrote " << path << "\n";
    return ExitDone;
}

int RunDiff(ToolContext& ctx) {
    const auto dump = DumpArgument(ctx);
    if (!dump) return ctx.lastExit;
    // --model wins over the model in the dump; a negative value means it is not known. With -1
    // from the command line and 2 in the dump, 2 is used.
    const int model = ctx.model >= 0 ? ctx.model : dump->model;
    const auto stations = ChooseStations(ctx);
    if (!stations) return ctx.lastExit;
    ModuleLink* link = OpenForStations(ctx, *stations);
    if (!link) return ctx.lastExit;
    return ForEachStation(ctx, *link, *stations, [&](const StationTarget& target) {
        const QString prefix = StationPrefix(*stations, target);
        ModuleClient client(*link, target.station, ctx.transactions);
        // The hardware ID is read on its own because the dump's parameters, read next, need not
        // include it.
        const auto id = client.read({*ParameterNamed(QStringLiteral("id"))});
        if (!id) return ctx.fail(client.exitCode(), client.failureText(model));
        const auto values = ReadCounterparts(ctx, client, *dump);
        if (!values) return ctx.lastExit;
        // An empty list means the module matches the file. It alone decides between ExitDone and
        // ExitDifference; another hardware ID is only noted on standard error.
        const QList<ParameterChange> differences = DifferencesOf(*dump, *values);
        for (const ParameterChange& d : differences)
            ctx.out() << prefix << d.parameter.name << ": module "
                      << ctx.valueText(d.parameter, d.module, model) << ", file "
                      << ctx.valueText(d.parameter, d.file, model) << "\n";
        const auto moduleId = static_cast<quint16>(id->value(QStringLiteral("id")));
        if (moduleId != dump->hardwareId)
            ctx.err() << "note: " << prefix << "the file is of hardware ID " << dump->hardwareId
                      << ", the module " << moduleId << "\n";
        if (differences.isEmpty()) {
            ctx.out() << prefix << "same\n";
            // The casts give the lambda one return type, as its other returns are plain int and
            // the exit codes are enumerators.
            return static_cast<int>(ExitDone);
        }
        return static_cast<int>(ExitDifference);
    });
}

// Reads the module's present values, writes only what differs, and on request restarts the module
// and looks for it at its new line settings. Each early return leaves the later stages undone, so
// a failed write plan never leads to a restart.
int RunRestore(ToolContext& ctx) {
    const auto dump = DumpArgument(ctx);
    if (!dump) return ctx.lastExit;
    // The models can only conflict when both are known; with either one negative there is nothing
    // to compare and no --force is needed.
    if (ctx.model >= 0 && dump->model >= 0 && ctx.model != dump->model &&
        !ctx.args().has(QStringLiteral("force")))
        return ctx.fail(ExitUsage, QStringLiteral("the dump is of model %1, --model says %2; "
                                                  "--force restores it anyway")
                                       .arg(ModelLetter(dump->model), ModelLetter(ctx.model)));
    const int model = ctx.model >= 0 ? ctx.model : dump->model;
    // From here an interrupt ends the restore at a clean point: before the
    // writes nothing is written, during them the one in flight is finished.
    StopOnInterrupt interrupts;
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    // No stop function is set while the line is opened, so an interrupt from that time is noticed
    // here by its flag.
    if (StopOnInterrupt::requested()) return InterruptedBeforeWriting(ctx);
    ModuleClient client(*link, ctx.station, ctx.transactions);
    // Until the writes begin, an interrupt may break off the reading at once, since the module has
    // not been changed.
    interrupts.setStop([&client] { client.cancel(); });
    const auto values = ReadCounterparts(ctx, client, *dump);
    if (!values) {
        // A read cancelled by an interrupt also comes back empty; the flag tells it from a link
        // failure and picks the exit code.
        if (StopOnInterrupt::requested()) return InterruptedBeforeWriting(ctx);
        return ctx.lastExit;
    }

    const QList<ParameterChange> writes = RestoreWrites(*dump, *values);
    const bool dryRun = ctx.args().has(QStringLiteral("dry-run"));
    // Remembers whether a write touches a serial setting, because only those need the restart
    // handled below.
    bool serialChanged = false;
    for (const ParameterChange& w : writes) {
        serialChanged = serialChanged || IsSerialSetting(w.parameter);
        if (dryRun)
            ctx.out() << "would write " << w.parameter.name << " = "
                      << ctx.valueText(w.parameter, w.file, model) << "\n";
    }
    if (writes.isEmpty()) ctx.out() << "nothing differs\n";
    if (!dryRun && !writes.isEmpty()) {
        // From here an interrupt must not cancel the client, or it could cut off a write in
        // flight. The stop function is removed before the first write.
        interrupts.setStop({});
        if (const int code = RunWritePlan(ctx, client, writes, true, model); code != ExitDone)
            return code;
    }
    if (dryRun || !serialChanged) return ExitDone;

    if (!ctx.args().has(QStringLiteral("apply-line-settings"))) {
        ctx.err() << "note: the new serial settings take effect at the module's restart "
                     "(tq7420ctl restart, or --apply-line-settings)\n";
        return ExitDone;
    }
    // Worked out from the dump and the values read before the writes. The line may be empty, in
    // which case the loop below is skipped and the rescan starts directly.
    const LineAfterRestart after = LineAfterRestore(*dump, *values);
    const auto newLine = after.line;
    const int newStation = after.station;
    // Last chance to leave before the restart: the values are written, but the new serial settings
    // wait for the module's next restart.
    if (StopOnInterrupt::requested())
        return ctx.fail(ExitIncomplete, QStringLiteral("interrupted: everything was written, the "
                                                       "module was not restarted"));
    if (!client.restart()) return ctx.fail(client.exitCode(), client.failureText(model));
    ctx.out() << "restarting\n";
    ctx.out().flush();
    Scanner scanner(*link, ctx.transactions);
    // The time is counted from the restart, so slow probes use up the same limit as quick ones.
    const quint32 since = ctx.clock().tickCount();
    const auto interrupted = [&] {
        return ctx.fail(ExitIncomplete,
                        QStringLiteral("interrupted while looking for the restarted module"));
    };
    // Probes the expected settings over and over, since a restarting module may not answer at
    // first. An answer ends the command with ExitDone, running out of time leads to the rescan.
    while (newLine && elapsedTicks(since, ctx.clock().tickCount()) < RestartConfirmWithinMs) {
        if (StopOnInterrupt::requested()) return interrupted();
        if (const auto found = scanner.probe(*newLine, newStation)) {
            ctx.out() << "answers at " << LineSettingsText(found->line) << " station "
                      << found->station << "\n";
            return ExitDone;
        }
        // No answer is a reason to try again, but a port that cannot open at these settings is
        // not, so the loop ends with a port error.
        if (!scanner.portOpened())
            return ctx.fail(ExitPortError, QStringLiteral("%1 does not open at %2")
                                               .arg(link->label(), LineSettingsText(*newLine)));
    }
    ctx.err() << "the module does not answer at its new settings; rescanning the line\n";
    // Tries every baud rate offered with three parities and two stop bit counts, six probes for
    // each rate. The first answer ends the search.
    for (const QString& baudText : BaudTextsOnPc()) {
        for (int parity = 0; parity <= 2; ++parity) {
            for (int stop : {1, 2}) {
                // Checked before each probe, so an interrupt waits for one probe at most and not
                // for the whole scan.
                if (StopOnInterrupt::requested()) return interrupted();
                const LineSettings at{baudText.toInt(), parity, stop};
                if (const auto found = scanner.probe(at)) {
                    ctx.out() << "answers at " << LineSettingsText(found->line) << " station "
                              << found->station << "\n";
                    // The module was found, but only by searching and not where the restore
                    // expected it, hence ExitDifference and not ExitDone.
                    return ExitDifference;
                }
            }
        }
    }
    return ctx.fail(ExitNoReply, QStringLiteral("no module answers on %1").arg(link->label()));
}

}  // namespace tq::ctl
