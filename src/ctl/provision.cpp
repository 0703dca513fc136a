// provision: a batch of modules from a dump as template, one after another.
#include <QDateTime>
#include <QSet>

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/scanner.h"
#include "ctl/toolcontext.h"
#include "module/configdump.h"
#include "module/configplan.h"
#include "module/modulesession.h"
#include "platform/filereading.h"
#include "platform/lineappender.h"
#include "platform/terminationsignal.h"
#include "protocol/numbertext.h"

namespace tq::ctl {

namespace {

// How often the line is looked at while waiting for a module to come or go.
constexpr int kPollMs = 300;
constexpr int kFactoryStation = 1;

// The record: time,hardware_id,station,result; the IDs already in it. Its
// lines are appended whole; while the disk is full they are held.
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
    void append(int id, int station, const QString& result) {
        ids_.insert(id);
        QString cell = result;
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
            cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        file_.append(QStringLiteral("%1,%2,%3,%4")
                         .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                         .arg(id)
                         .arg(station)
                         .arg(cell)
                         .toUtf8());
    }

private:
    LineAppender file_;
    QSet<int> ids_;
};

// Looks at the line afresh each time, so that a module or adapter swapped
// on the same port is found.
std::optional<FoundModule> LookAt(ModuleLink& link, const TransactionOptions& options,
                                  const LineSettings& line, int station) {
    link.close();
    Scanner scanner(link, options);
    return scanner.probe(line, station);
}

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
    int nextStation = code("station", kFactoryStation);
    if (ctx.args().has(QStringLiteral("first-station"))) {
        const QString t = ctx.args().value(QStringLiteral("first-station"));
        const auto n = ReadsAsWholeNumber(t) ? ScaledRoundHalfEven(t, 0, 1, 254) : std::nullopt;
        if (!n) return ctx.fail(ExitUsage, QStringLiteral("--first-station must be 1..254"));
        nextStation = static_cast<int>(*n);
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
    // The lines the record could not take, said at the end.
    const auto finish = [&](int code) {
        if (const qint64 lost = record.file().close(); lost > 0)
            return ctx.fail(ExitFileError, QStringLiteral("%1 lines were not written to the "
                                                          "record %2")
                                               .arg(lost)
                                               .arg(recordPath));
        return code;
    };
    const auto ports = ctx.choosePorts(false, false);
    if (!ports) return ctx.lastExit;
    ModuleLink* link = ctx.openLink(*ports, 0, factory);
    if (!link) return ctx.lastExit;
    TerminationSignal& interrupt = TerminationSignal::instance();
    interrupt.install();

    while (!interrupt.isRequested()) {
        if (nextStation > 254)
            return finish(ctx.fail(ExitUsage, QStringLiteral("no station numbers left")));
        ctx.err() << "waiting for a module at station " << kFactoryStation << ", "
                  << LineSettingsText(factory) << " on " << link->label() << "\n";
        ctx.err().flush();
        std::optional<FoundModule> module;
        while (!interrupt.isRequested() &&
               !(module = LookAt(*link, ctx.transactions, factory, kFactoryStation)))
            WaitOnEventLoop(ctx.clock(), kPollMs);
        if (!module) break;

        LineSettings leaveAt = factory;
        int leaveStation = kFactoryStation;
        if (record.has(module->hardwareId)) {
            ctx.out() << "hardware ID " << module->hardwareId << " is in the record already: "
                      << "skipped\n";
        } else {
            // The template and the next station number, serial settings last.
            ModuleClient client(*link, kFactoryStation, ctx.transactions);
            QString result = QStringLiteral("ok");
            for (const ParameterChange& write : ProvisionWrites(*dump, nextStation)) {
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
                    confirmed = LookAt(*link, ctx.transactions, *newLine, nextStation);
                    if (!confirmed) WaitOnEventLoop(ctx.clock(), kPollMs);
                }
                if (!confirmed || confirmed->hardwareId != module->hardwareId)
                    result = QStringLiteral("does not answer at station %1, %2")
                                 .arg(nextStation)
                                 .arg(LineSettingsText(*newLine));
            }
            record.append(module->hardwareId, nextStation, result);
            ctx.out() << "hardware ID " << module->hardwareId << ": station " << nextStation << ", "
                      << LineSettingsText(*newLine) << ": " << result << "\n";
            ctx.out().flush();
            if (result == QLatin1String("ok")) {
                leaveAt = *newLine;
                leaveStation = nextStation;
                ++nextStation;
            }
        }
        // The next module only once this one has been taken away.
        ctx.err() << "take the module away\n";
        ctx.err().flush();
        while (!interrupt.isRequested() && LookAt(*link, ctx.transactions, leaveAt, leaveStation))
            WaitOnEventLoop(ctx.clock(), kPollMs);
    }
    return finish(ExitDone);
}

}  // namespace tq::ctl
