#include "ctl/tool.h"

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
#include "platform/appinfo.h"

namespace tq::ctl {

namespace {

const QList<OptionDefinition>& Options() {
    static const QList<OptionDefinition> definitions{
        {QStringLiteral("help"), {}, QStringLiteral("this help"), QStringLiteral("h")},
        {QStringLiteral("version"), {}, QStringLiteral("the version"), {}},
        {QStringLiteral("port"),
         QStringLiteral("PORT"),
         QStringLiteral("COMn (through the console's port map, TQ7420_PORTS included) or a "
                        "device path; scan and log take several"),
         {}},
        {QStringLiteral("port-file"),
         QStringLiteral("FILE"),
         QStringLiteral("ports, one a line, each with its own line settings and stations if "
                        "wanted: COM3 19200 8E1 stations=1-8 (scan, log)"),
         {}},
        {QStringLiteral("baud"), QStringLiteral("RATE"), QStringLiteral("default 9600"), {}},
        {QStringLiteral("parity"),
         QStringLiteral("none|odd|even"),
         QStringLiteral("default none"),
         {}},
        {QStringLiteral("stop"), QStringLiteral("1|2"), QStringLiteral("default 1"), {}},
        {QStringLiteral("station"),
         QStringLiteral("N"),
         QStringLiteral("0..255, default 1; 0 reaches any single module on the line"),
         {}},
        {QStringLiteral("timeout"),
         QStringLiteral("MS"),
         QStringLiteral("wait for a reply's first byte; default the line time of request and "
                        "reply at 11 bits a character plus 200 ms"),
         {}},
        {QStringLiteral("retries"),
         QStringLiteral("N"),
         QStringLiteral("attempts after the first, default 1 (restart and reset-comm: never)"),
         {}},
        {QStringLiteral("model"),
         QStringLiteral("R|P|K"),
         QStringLiteral("the model, for input-type texts and codes"),
         {}},
        {QStringLiteral("json"), {}, QStringLiteral("one JSON object instead of lines"), {}},
        {QStringLiteral("no-verify"), {}, QStringLiteral("do not read written values back"), {}},
        {QStringLiteral("output"), QStringLiteral("FILE"), QStringLiteral("write to FILE"),
         QStringLiteral("o")},
        {QStringLiteral("dry-run"),
         {},
         QStringLiteral("list what would be written, write nothing"),
         {}},
        {QStringLiteral("force"), {}, QStringLiteral("restore a dump of another model"), {}},
        {QStringLiteral("apply-line-settings"),
         {},
         QStringLiteral("restart the module and confirm it at its new line settings"),
         {}},
        {QStringLiteral("bauds"),
         QStringLiteral("LIST"),
         QStringLiteral("rates to try, e.g. 9600,19200 (default every module rate the PC has)"),
         {}},
        {QStringLiteral("parities"),
         QStringLiteral("LIST"),
         QStringLiteral("parities to try, e.g. none,even (default none)"),
         {}},
        {QStringLiteral("stations"),
         QStringLiteral("LIST"),
         QStringLiteral("scan: sweep A-B instead of the probe to station 0; log: read these "
                        "stations in turn on each line, e.g. 1-8,12"),
         {}},
        {QStringLiteral("interval"),
         QStringLiteral("S"),
         QStringLiteral("seconds between rounds, default 1; 0 for none"),
         {}},
        {QStringLiteral("count"),
         QStringLiteral("N"),
         QStringLiteral("rounds, default until Ctrl+C"),
         {}},
        {QStringLiteral("csv"),
         QStringLiteral("FILE"),
         QStringLiteral("append records to FILE"),
         {}},
        {QStringLiteral("channels"),
         QStringLiteral("LIST"),
         QStringLiteral("channels, e.g. 1,3-8 (default all)"),
         {}},
        {QStringLiteral("hires"),
         {},
         QStringLiteral("hundredths for CH1..CH4 (the high-resolution registers)"),
         {}},
        {QStringLiteral("first-station"),
         QStringLiteral("N"),
         QStringLiteral("station of the first module, default the template's"),
         {}},
        {QStringLiteral("at"),
         QStringLiteral("LINE"),
         QStringLiteral("factory line settings to wait at, e.g. \"9600 8N1\" (default)"),
         {}},
    };
    return definitions;
}

const QStringList kLineOptions{QStringLiteral("port"),    QStringLiteral("baud"),
                               QStringLiteral("parity"),  QStringLiteral("stop"),
                               QStringLiteral("station"), QStringLiteral("timeout"),
                               QStringLiteral("retries"), QStringLiteral("model")};

const OptionDefinition* Definition(const QString& name) {
    for (const OptionDefinition& option : Options())
        if (option.name == name) return &option;
    return nullptr;
}

QString ToolHelp() {
    QString text = QStringLiteral(
        "Usage: tq7420ctl COMMAND [OPTIONS] [ARGUMENTS]\n"
        "Reads and writes TQ7420 temperature modules over Modbus RTU, as the console window "
        "does,\nand scans, dumps, compares, restores, provisions and logs them.\n\nCommands:\n");
    for (const Command& c : Commands())
        text += QStringLiteral("  %1 %2\n")
                    .arg(c.name.leftJustified(11), c.description.section(QLatin1Char('\n'), 0, 0));
    text += QStringLiteral("\nLine options (every command):\n");
    QList<OptionDefinition> line;
    for (const QString& name : kLineOptions) line << *Definition(name);
    text += OptionHelp(line);
    text += QStringLiteral("\n'tq7420ctl COMMAND --help' shows a command's own options.\n\n");
    text += QLatin1String(ExitCodeTable);
    return text;
}

QString CommandHelp(const Command& c) {
    QString text =
        QStringLiteral("Usage: tq7420ctl %1 %2\n\n%3\n").arg(c.name, c.synopsis, c.description);
    QList<OptionDefinition> own;
    for (const QString& name : c.options) own << *Definition(name);
    if (!own.isEmpty()) text += QStringLiteral("\nOptions:\n") + OptionHelp(own);
    if (c.lineOptions) {
        QList<OptionDefinition> line;
        for (const QString& name : kLineOptions) line << *Definition(name);
        text += QStringLiteral("\nLine options:\n") + OptionHelp(line);
    }
    text += QStringLiteral("\n") + QLatin1String(ExitCodeTable);
    return text;
}

}  // namespace

int RunTool(const QStringList& words, QTextStream& out, QTextStream& err) {
    Arguments args = ParseArguments(words, Options());
    const auto usage = [&](const QString& why) {
        err << "tq7420ctl: " << why << "\nTry tq7420ctl --help.\n";
        return static_cast<int>(ExitUsage);
    };
    if (!args.error.isEmpty()) return usage(args.error);
    if (args.positional.isEmpty()) {
        if (args.has(QStringLiteral("version"))) {
            out << "tq7420ctl " << ProgramVersion() << "\n";
            return ExitDone;
        }
        if (args.has(QStringLiteral("help"))) {
            out << ToolHelp();
            return ExitDone;
        }
        return usage(QStringLiteral("a command is needed"));
    }
    const QString name = args.positional.first();
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (c.name == name) command = &c;
    if (!command) return usage(QStringLiteral("unknown command '%1'").arg(name));
    if (args.has(QStringLiteral("help"))) {
        out << CommandHelp(*command);
        return ExitDone;
    }
    for (auto it = args.values.cbegin(); it != args.values.cend(); ++it) {
        const bool allowed = command->options.contains(it.key()) ||
                             (command->lineOptions && kLineOptions.contains(it.key()));
        if (!allowed) return usage(QStringLiteral("%1 takes no --%2").arg(command->name, it.key()));
    }
    ToolContext ctx(std::move(args), out, err);
    if (!ctx.checkCommonOptions()) return ctx.lastExit;
    const int code = command->run(ctx);
    out.flush();
    err.flush();
    return code;
}

const QList<Command>& Commands() {
    static const QList<Command> commands{
        {QStringLiteral("get"),
         QStringLiteral("NAME... | all"),
         QStringLiteral(
             "Reads named parameters and prints 'name = value', list values with the window's\n"
             "texts and their code, a sensor error as 错误.\n"
             "Names: station, baud, stop-bits, parity, id, device-temp, temp1..temp8, temps,\n"
             "temp1.hires..temp4.hires, temps-hires, type1..type8, enable1..enable8,\n"
             "offset1..offset8, relay1..relay4 .mode .source .upper .lower, all.\n"
             "Input types show as codes unless --model is given."),
         {QStringLiteral("json")},
         true,
         RunGet},
        {QStringLiteral("set"),
         QStringLiteral("NAME VALUE..."),
         QStringLiteral(
             "Writes parameters in the window's encodings and reads each back.\n"
             "A list value is its text, case-insensitive (9600, 2.0, even, 温控模式, CH3温度),\n"
             "or #N for a raw code; baud 43000 and 56000 are refused. offsetN takes\n"
             "-12.8..12.7 and is written to --station; relayN.upper/lower -3276.8..3276.7;\n"
             "typeN is written with the other seven input types as read; relayN.switch on|off\n"
             "switches a relay by hand. Invalid input sends nothing."),
         {QStringLiteral("no-verify")},
         true,
         RunSet},
        {QStringLiteral("restart"),
         QString(),
         QStringLiteral("Restarts the module; new serial settings take effect then. Never "
                        "retried."),
         {},
         true,
         RunRestart},
        {QStringLiteral("reset-comm"),
         QString(),
         QStringLiteral(
             "Resets station, baud, parity and stop bits to 1, 9600 8N1. The module accepts\n"
             "it only within 2 s after power-on (else exception 04). Never retried."),
         {},
         true,
         RunResetComm},
        {QStringLiteral("raw"),
         QStringLiteral("HEX..."),
         QStringLiteral("Sends the bytes with the CRC appended and prints the reply as hex."),
         {},
         true,
         RunRaw},
        {QStringLiteral("dump"),
         QStringLiteral("[-o FILE]"),
         QStringLiteral(
             "Writes the module's configuration and identity as JSON (tq7420-config, version "
             "1)."),
         {QStringLiteral("output")},
         true,
         RunDump},
        {QStringLiteral("diff"),
         QStringLiteral("FILE"),
         QStringLiteral("Compares the module with a dump: exit 0 same, 4 differs."),
         {},
         true,
         RunDiff},
        {QStringLiteral("restore"),
         QStringLiteral("FILE"),
         QStringLiteral(
             "Writes what differs from a dump, serial settings last, each read back. A dump of\n"
             "another model than --model is refused without --force. The serial settings take\n"
             "effect at the module's restart: --apply-line-settings restarts it and confirms\n"
             "it answers at the new settings, rescanning the line when it does not."),
         {QStringLiteral("dry-run"), QStringLiteral("force"),
          QStringLiteral("apply-line-settings")},
         true,
         RunRestore},
        {QStringLiteral("scan"),
         QString(),
         QStringLiteral(
             "Looks for modules on ports x baud rates x parities with the probe to station 0,\n"
             "or sweeps --stations on each line setting, and prints each module found.\n"
             "Several ports are scanned at once, one transaction at a time per line."),
         {QStringLiteral("port-file"), QStringLiteral("bauds"), QStringLiteral("parities"),
          QStringLiteral("stations")},
         true,
         RunScan},
        {QStringLiteral("log"),
         QString(),
         QStringLiteral(
             "Reads temperatures each round and prints one line per round, port and station;\n"
             "with --csv appends time,port,station,ch1..ch8,note (flushed every line). Missing\n"
             "replies leave empty cells and a note; Ctrl+C ends it cleanly. Several ports are\n"
             "read at once, the stations of a port in turn, one transaction at a time per line.\n"
             "A port that is lost or does not open is tried again after 1 s, doubling up to\n"
             "30 s, while the others go on: one warning on stderr per outage, rows noted\n"
             "'port lost: REASON', then 'reconnected'. At the end a summary on stderr; exit 0\n"
             "when any reading was answered, 2 when none was, 5 when no port ever opened."),
         {QStringLiteral("port-file"), QStringLiteral("interval"), QStringLiteral("count"),
          QStringLiteral("csv"), QStringLiteral("channels"), QStringLiteral("hires"),
          QStringLiteral("stations")},
         true,
         RunLog},
        {QStringLiteral("provision"),
         QStringLiteral("TEMPLATE.json --csv RECORD.csv"),
         QStringLiteral(
             "Commissions modules one after the other from a dump as template: waits for a\n"
             "module at factory settings (station 1, 9600 8N1, or --at), writes the template\n"
             "and the next station number, verifies, restarts, confirms it at the new settings,\n"
             "appends time,hardware_id,station,result to the CSV, and waits until it is taken\n"
             "away. A hardware ID already in the record is skipped. Ctrl+C ends after the\n"
             "current module."),
         {QStringLiteral("csv"), QStringLiteral("first-station"), QStringLiteral("at"),
          QStringLiteral("force")},
         true,
         RunProvision},
    };
    return commands;
}

}  // namespace tq::ctl
