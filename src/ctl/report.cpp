// report: one module's commissioning report, a PDF page and its JSON.
#include <QDateTime>

#include "ctl/commands.h"
#include "ctl/commissioningrecord.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/textlanguage.h"
#include "ctl/tool.h"
#include "ctl/toolcontext.h"
#include "ctl/tooloptions.h"
#include "module/modulereading.h"
#include "platform/appinfo.h"
#include "platform/filesave.h"
#include "platform/qsettingsstore.h"
#include "report/commissioningreport.h"
#include "report/reportpages.h"
#include "report/translationfile.h"

namespace tq::ctl {

namespace {

// The language of the page: --lang or TQ7420_LANG when given (the tool's
// text language then), else the console's own choice, else its locale rule.
Language ReportLanguage(const ToolContext& ctx) {
    // An option or environment variable that is set has already decided ctx.language. An empty one
    // counts as not given, and the saved settings are asked instead.
    const TextLanguageSources sources =
        TextLanguageSourcesHere(ctx.args().value(QStringLiteral("lang")));
    if (!sources.option.isEmpty() || !sources.environment.isEmpty()) return ctx.language;
    return StartLanguage(QSettingsStore(ApplicationName()), std::nullopt);
}

// The module's eight temperatures now; nothing after a message.
std::optional<TemperatureReading> ReadTemperatures(ToolContext& ctx, ModuleClient& client) {
    // The reader answers through a callback, so the event loop runs until it comes. The reading is
    // copied before done() ends the loop, and a reading without an answer becomes the client's
    // message and exit code.
    ModuleReader reader(client.session());
    TemperatureReading reading;
    WaitUntilDone([&](const std::function<void()>& done) {
        reader.readTemperatures(TemperatureBlocks{}, [&reading, done](const TemperatureReading& r) {
            reading = r;
            done();
        });
    });
    if (reading.status.answered()) return reading;
    ctx.fail(client.exitCode(), client.failureText(ctx.model));
    return std::nullopt;
}

}  // namespace

// Works from the cheapest check to the slowest step: arguments, target files, the module, the
// records, and last the two files. Nothing is written until everything the report needs has been
// read, so an earlier failure leaves existing reports alone.
int RunReport(ToolContext& ctx) {
    const Arguments& args = ctx.args();
    if (args.positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("report takes no arguments; -o FILE.pdf names "
                                                  "the report"));
    const QString pdf = args.value(QStringLiteral("output"));
    // An absent -o and one with an empty name both end here.
    if (pdf.isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("report needs -o FILE.pdf (FILE.json is "
                                                  "written beside it)"));
    const QString json = ReportJsonPath(pdf);
    const Language language = ReportLanguage(ctx);
    // Files that could not be written are found before the module is read.
    for (const QString& path : {pdf, json})
        if (const auto problem = SaveTargetProblem(path))
            return ctx.fail(ExitFileError, QStringLiteral("cannot write %1").arg(problem->text()));
    const QString folder = RecordsFolder(ctx);

    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    ModuleClient client(*link, ctx.station, ctx.transactions);
    // The dump comes first because its hardware ID picks this module's rows from the records
    // below.
    const std::optional<ConfigDump> dump = ReadModuleDump(ctx, client);
    if (!dump) return ctx.lastExit;
    const std::optional<TemperatureReading> temperatures = ReadTemperatures(ctx, client);
    if (!temperatures) return ctx.lastExit;

    FileProblem problem;
    const auto calibrations =
        ReadCalibrationRecords(CalibrationRecordPath(folder), dump->hardwareId, &problem);
    // Only a record that could not be read ends the report; the test is for a missing result, not
    // for an empty one.
    if (!calibrations)
        return ctx.fail(ExitUsage, QStringLiteral("cannot read the record %1").arg(problem.text()));
    // The same problem variable serves both reads. It is looked at only right after a read that
    // failed, so the first read cannot be blamed for the second.
    const auto relayTests =
        ReadRelayTestRecords(RelayTestRecordPath(folder), dump->hardwareId, &problem);
    if (!relayTests)
        return ctx.fail(ExitUsage, QStringLiteral("cannot read the record %1").arg(problem.text()));

    CommissioningReport report;
    const QDateTime now = QDateTime::currentDateTime();
    // Gives the time an explicit offset from UTC without moving the clock: 14:03 at +08:00 stays
    // 14:03. Written as ISO text it then carries its offset, which a plain local QDateTime leaves
    // out.
    report.time = now.toOffsetFromUtc(now.offsetFromUtc());
    report.language = language;
    report.technician = args.value(QStringLiteral("technician"));
    report.site = args.value(QStringLiteral("site"));
    report.notes = args.value(QStringLiteral("notes"));
    report.port = link->label();
    report.baud = ctx.line.baud;
    report.station = ctx.station;
    report.dump = *dump;
    report.temperatures = *temperatures;
    report.calibrations = ReportCalibrations(*calibrations, {}, dump->hardwareId);
    report.relayTests = ReportRelayTests(*relayTests, {}, dump->hardwareId);
    // Has to come before ReportJson and ReportPdf, so that the texts they use are in the report's
    // language. Missing English texts only bring a warning, and the report is still made.
    if (!ShowTextsIn(language))
        ctx.err() << "tq7420ctl: warning: the English texts are missing; the report is in "
                     "Chinese\n";

    // The files are saved one after the other, and the message speaks only of the file it names:
    // when the PDF fails, the JSON beside it has already been replaced.
    if (const auto failed = SaveWholeFile(json, ReportJson(report)))
        return ctx.fail(
            ExitFileError,
            QStringLiteral("cannot write %1 (the file is as it was)").arg(failed->text()));
    if (const auto failed = SaveWholeFile(pdf, ReportPdf(report)))
        return ctx.fail(
            ExitFileError,
            QStringLiteral("cannot write %1 (the file is as it was)").arg(failed->text()));
    // The counts are the command's result and go to standard output; the file names are a notice
    // and go to standard error.
    ctx.out() << "hardware ID " << dump->hardwareId << ": " << report.calibrations.size()
              << " calibrated channels, " << report.relayTests.size() << " tested relays\n";
    ctx.err() << "wrote " << pdf << " and " << json << "\n";
    return ExitDone;
}

// Decides from the words alone, before a command is run. Words that do not parse, no command at
// all, or report with --help give false, since no page is drawn then.
bool DrawsPages(const QStringList& words) {
    const Arguments args = ParseArguments(words, ToolOptions());
    return args.error.isEmpty() && !args.positional.isEmpty() &&
           args.positional.first() == QLatin1String("report") && !args.has(QStringLiteral("help"));
}

}  // namespace tq::ctl
