// provision: a batch of modules from a dump as template, one after another.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "ctl/commands.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/scanner.h"
#include "ctl/scanoptions.h"
#include "ctl/stationnumbering.h"
#include "ctl/toolcontext.h"
#include "module/configdump.h"
#include "module/configplan.h"
#include "module/modulesession.h"
#include "platform/filereading.h"
#include "platform/lineappender.h"
#include "platform/terminationsignal.h"
#include "platform/timestamptext.h"
#include "protocol/numbertext.h"

namespace tq::ctl {

namespace {

// How often the line is looked at while waiting for a module to come or go.
constexpr int kPollMs = 300;
constexpr int kFactoryStation = 1;

// The record: time,hardware_id,station,result; the IDs already in it and
// the station each row gave to its hardware ID. Its lines are appended
// whole; while the disk is full they are held.
class ProvisionRecord {
public:
    // A record of a few hundred thousand modules; beyond it is not one.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    std::optional<FileProblem> open(const QString& path) {
        FileProblem problem;
        if (const auto bytes = ReadBoundedFile(path, MaxFileBytes, &problem)) {
            const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
            for (const QString& line : lines.mid(1)) {
                bool ok = false;
                const int id = line.section(QLatin1Char(','), 1, 1).toInt(&ok);
                if (ok) ids_.insert(id);
                bool stationOk = false;
                const int station = line.section(QLatin1Char(','), 2, 2).toInt(&stationOk);
                if (ok && stationOk && station > 0) stations_[station] = id;
            }
        } else if (problem.kind != FileProblem::Kind::Missing) {
            return problem;
        }
        if (auto refused = file_.open(path)) return refused;
        if (file_.wasEmpty()) file_.append("time,hardware_id,station,result");
        return std::nullopt;
    }
    LineAppender& file() { return file_; }
    bool has(int id) const { return ids_.contains(id); }
    const QMap<int, int>& stations() const { return stations_; }
    void append(int id, int station, const QString& result) {
        ids_.insert(id);
        QString cell = result;
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
            cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        file_.append(QStringLiteral("%1,%2,%3,%4")
                         .arg(TimestampText(QDateTime::currentDateTime()))
                         .arg(id)
                         .arg(station)
                         .arg(cell)
                         .toUtf8());
    }

private:
    LineAppender file_;
    QSet<int> ids_;
    QMap<int, int> stations_;
};

// Looks at the line afresh each time, so that a module or adapter swapped
// on the same port is found.
std::optional<FoundModule> LookAt(ModuleLink& link, const TransactionOptions& options,
                                  const LineSettings& line, int station) {
    link.close();
    Scanner scanner(link, options);
    return scanner.probe(line, station);
}

// Where a module is waited for: station 1 at the factory settings, and with
// --find the probe to station 00 at every other line setting in turn.
struct Looking {
    LineSettings factory;
    QList<LineSettings> elsewhere;
};

std::optional<FoundModule> WaitForModule(ToolContext& ctx, ModuleLink& link,
                                         const Looking& looking) {
    TerminationSignal& interrupt = TerminationSignal::instance();
    while (!interrupt.isRequested()) {
        if (auto m = LookAt(link, ctx.transactions, looking.factory, kFactoryStation)) return m;
        for (const LineSettings& at : looking.elsewhere) {
            if (interrupt.isRequested()) break;
            if (auto m = LookAt(link, ProbeOptions(ctx, at.baud), at, 0)) return m;
        }
        WaitOnEventLoop(ctx.clock(), kPollMs);
    }
    return std::nullopt;
}

// The station for the module: the next number of the numbering at which no
// module of another hardware ID answers at the new line settings; nothing
// when the numbers have run out.
std::optional<int> FreeStation(ToolContext& ctx, ModuleLink& link, StationNumbering& numbering,
                               const FoundModule& module, const LineSettings& newLine) {
    while (const auto n = numbering.next(module.hardwareId)) {
        const auto there = LookAt(link, ctx.transactions, newLine, *n);
        if (!there || there->hardwareId == module.hardwareId) return n;
        ctx.out() << "station " << *n << " answers with hardware ID " << there->hardwareId << " at "
                  << LineSettingsText(newLine) << ": taking the next free number\n";
        ctx.out().flush();
        numbering.markTaken(*n);
    }
    return std::nullopt;
}

// The modules of one run, told at its end.
struct Tally {
    int provisioned = 0;
    int failed = 0;
    int skipped = 0;
};

}  // namespace

int RunProvision(ToolContext& ctx) {
    const QStringList words = ctx.args().positional.mid(1);
    if (words.size() != 1)
        return ctx.fail(ExitUsage, QStringLiteral("provision needs one TEMPLATE.json"));
    if (!ctx.args().has(QStringLiteral("csv")))
        return ctx.fail(ExitUsage, QStringLiteral("provision needs --csv RECORD.csv"));
    const QString recordPath = ctx.args().value(QStringLiteral("csv"));
    if (recordPath.isEmpty()) return ctx.fail(ExitUsage, QStringLiteral("--csv needs a file name"));
    const auto dump = ReadDumpFile(ctx, words.first());
    if (!dump) return ctx.lastExit;
    if (ctx.model >= 0 && dump->model >= 0 && ctx.model != dump->model &&
        !ctx.args().has(QStringLiteral("force")))
        return ctx.fail(ExitUsage, QStringLiteral("the template is of model %1, --model says %2; "
                                                  "--force uses it anyway")
                                       .arg(ModelLetter(dump->model), ModelLetter(ctx.model)));
    const int model = ctx.model >= 0 ? ctx.model : dump->model;
    LineSettings factory;
    if (ctx.args().has(QStringLiteral("at"))) {
        const auto at = ToolContext::LineSettingsOf(ctx.args().value(QStringLiteral("at")));
        if (!at) return ctx.fail(ExitUsage, QStringLiteral("--at must read like \"9600 8N1\""));
        factory = *at;
    }
    const auto code = [&](const char* name, int fallback) {
        const auto v = dump->value(QLatin1String(name));
        return v ? static_cast<int>(*v) : fallback;
    };
    std::optional<int> firstStation;
    if (ctx.args().has(QStringLiteral("first-station"))) {
        const QString t = ctx.args().value(QStringLiteral("first-station"));
        const auto n = ReadsAsWholeNumber(t) ? ScaledRoundHalfEven(t, 0, 1, 254) : std::nullopt;
        if (!n) return ctx.fail(ExitUsage, QStringLiteral("--first-station must be 1..254"));
        firstStation = static_cast<int>(*n);
    }
    Looking looking{factory, {}};
    if (ctx.args().has(QStringLiteral("find"))) {
        const auto settings = LineSettingsToTry(ctx);
        if (!settings) return ctx.lastExit;
        looking.elsewhere = *settings;
    }
    const auto newLine =
        LineOfModuleCodes(code("baud", 5), code("parity", 0), code("stop-bits", 0));
    if (!newLine)
        return ctx.fail(ExitUsage, QStringLiteral("the template's line settings are not ones the "
                                                  "PC side can use"));
    ProvisionRecord record;
    record.file().setFailureSink([&ctx](const FileProblem& p) {
        ctx.fail(ExitFileError, QStringLiteral("cannot write to %1; record lines are held until "
                                               "it takes them again")
                                    .arg(p.text()));
    });
    if (const auto problem = record.open(recordPath))
        return ctx.fail(problem->kind == FileProblem::Kind::NotRegular ||
                                problem->kind == FileProblem::Kind::TooLarge
                            ? ExitUsage
                            : ExitFileError,
                        QStringLiteral("cannot use the record %1").arg(problem->text()));
    const auto ports = ctx.choosePorts(false, false);
    if (!ports) return ctx.lastExit;
    // With --find, the line settings that a scan document found come first.
    if (!looking.elsewhere.isEmpty()) {
        QList<LineSettings> order;
        for (const FoundModule& m : ctx.scannedModules())
            if (!order.contains(m.line)) order << m.line;
        for (const LineSettings& at : looking.elsewhere)
            if (!order.contains(at)) order << at;
        looking.elsewhere = order;
    }
    ModuleLink* link = ctx.openLink(*ports, 0, factory);
    if (!link) return ctx.lastExit;
    TerminationSignal& interrupt = TerminationSignal::instance();
    interrupt.install();

    StationNumbering numbering(record.stations(), firstStation, code("station", kFactoryStation));
    Tally tally;
    const QString recordShown = QFileInfo(recordPath).absoluteFilePath();
    // The summary, and the lines the record could not take, said at the end.
    const auto finish = [&](int code) {
        int exitCode = code;
        if (const qint64 lost = record.file().close(); lost > 0)
            exitCode = ctx.fail(ExitFileError, QStringLiteral("%1 lines were not written to the "
                                                              "record %2")
                                                   .arg(lost)
                                                   .arg(recordPath));
        ctx.err() << "provisioned " << tally.provisioned << ", failed " << tally.failed
                  << ", skipped " << tally.skipped << "; record: " << recordShown << "\n";
        ctx.err().flush();
        return exitCode;
    };
    const auto noneLeft = [&] {
        return finish(
            ctx.fail(ExitUsage, QStringLiteral("no station numbers left (%1 is the highest)")
                                    .arg(StationNumbering::Highest)));
    };

    while (!interrupt.isRequested()) {
        if (!numbering.next(-1)) return noneLeft();
        ctx.err() << "waiting for a module at station " << kFactoryStation << ", "
                  << LineSettingsText(factory)
                  << (looking.elsewhere.isEmpty() ? "" : " or at any line settings") << " on "
                  << link->label() << "\n";
        ctx.err().flush();
        const std::optional<FoundModule> module = WaitForModule(ctx, *link, looking);
        if (!module) break;

        LineSettings leaveAt = module->line;
        int leaveStation = module->station;
        if (record.has(module->hardwareId)) {
            ++tally.skipped;
            ctx.out() << "hardware ID " << module->hardwareId << " is in the record already: "
                      << "skipped\n";
        } else {
            const std::optional<int> station =
                FreeStation(ctx, *link, numbering, *module, *newLine);
            if (!station) return noneLeft();
            // The template and the station number, serial settings last, at
            // the line settings and station where the module was found.
            Scanner(*link, ctx.transactions).openAt(module->line);
            ModuleClient client(*link, module->station, ctx.transactions);
            QString result = QStringLiteral("ok");
            for (const ParameterChange& write : ProvisionWrites(*dump, *station)) {
                if (!client.write(write.parameter, write.file, true)) {
                    result = client.failureText(model);
                    break;
                }
            }
            if (result == QLatin1String("ok") && !client.restart())
                result = client.failureText(model);
            if (result == QLatin1String("ok")) {
                std::optional<FoundModule> confirmed;
                const quint32 since = ctx.clock().tickCount();
                while (!confirmed &&
                       elapsedTicks(since, ctx.clock().tickCount()) < RestartConfirmWithinMs) {
                    confirmed = LookAt(*link, ctx.transactions, *newLine, *station);
                    if (!confirmed) WaitOnEventLoop(ctx.clock(), kPollMs);
                }
                if (!confirmed || confirmed->hardwareId != module->hardwareId)
                    result = QStringLiteral("does not answer at station %1, %2")
                                 .arg(*station)
                                 .arg(LineSettingsText(*newLine));
            }
            record.append(module->hardwareId, *station, result);
            numbering.give(*station, module->hardwareId);
            ctx.out() << "hardware ID " << module->hardwareId << ": station " << *station << ", "
                      << LineSettingsText(*newLine) << ": " << result << "\n";
            ctx.out().flush();
            if (result == QLatin1String("ok")) {
                ++tally.provisioned;
                leaveAt = *newLine;
                leaveStation = *station;
            } else {
                ++tally.failed;
            }
        }
        // The next module once this one has been taken away, or, on a bus
        // where it stays, once another one answers at the factory settings.
        ctx.err() << "take the module away, or connect the next one\n";
        ctx.err().flush();
        while (!interrupt.isRequested() && LookAt(*link, ctx.transactions, leaveAt, leaveStation)) {
            const auto next = LookAt(*link, ctx.transactions, factory, kFactoryStation);
            if (next && next->hardwareId != module->hardwareId) break;
            WaitOnEventLoop(ctx.clock(), kPollMs);
        }
    }
    return finish(ExitDone);
}

}  // namespace tq::ctl
