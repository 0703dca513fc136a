/*
 * Turns the words of a command line into one run of one command and an exit code. RunTool parses
 * the words against ToolOptions(), finds the command in the table of Commands(), refuses options
 * that command does not list, and hands the rest to its run function in a ToolContext. The help
 * texts are built from the same two tables, so what is accepted and what is described cannot drift
 * apart by name. Help and version are answered before a context exists, so neither needs valid
 * line options nor touches a port.
 */
#include "ctl/tool.h"

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/helptext.h"
#include "ctl/listvalueshelp.h"
#include "ctl/toolcontext.h"
#include "ctl/tooloptions.h"
#include "platform/appinfo.h"

namespace tq::ctl {

namespace {

// Builds the general help from the command table and the line options. The options particular to
// one command are left to CommandHelp, which the last paragraph but one points to; the table of
// exit codes ends both texts.
QString ToolHelp(int width) {
    // The column where the descriptions start. The longest name now, "reset-comm", takes 12
    // characters with its indent of two, which leaves two blanks; a longer command name may need a
    // wider column.
    constexpr int kCommandColumn = 14;
    QString text = QStringLiteral("Usage: tq7420ctl COMMAND [OPTIONS] [ARGUMENTS]\n");
    text += Wrapped(QStringLiteral("Reads and writes TQ7420 temperature modules over Modbus RTU, "
                                   "as the console window does, and scans, dumps, compares, "
                                   "restores, provisions and logs them."),
                    width);
    text += QStringLiteral("\nCommands:\n");
    // The list follows the order of the table. Only the first sentence of a description appears
    // here, so that sentence has to make sense alone and say what the command does, with the
    // details after it.
    for (const Command& c : Commands())
        text += HelpEntry(QStringLiteral("  ") + c.name, FirstSentence(c.description),
                          kCommandColumn, width);
    // The heading holds as long as each entry of Commands() has lineOptions set; CommandHelp and
    // the option check in RunTool both look at that flag for each command.
    text += QStringLiteral("\nLine options (every command):\n");
    text += OptionHelp(OptionDefinitions(LineOptionNames()), width);
    text +=
        QStringLiteral("\n") +
        Wrapped(QStringLiteral("'tq7420ctl COMMAND --help' shows a command's own options."), width);
    text += QStringLiteral("\n") + QLatin1String(ExitCodeTable);
    return text;
}

// Builds the help of one command: usage, the whole description, then the sections that apply to
// it. A section without content is left out with its heading, so restart, which has no options of
// its own, goes straight from its description to the line options.
QString CommandHelp(const Command& c, int width) {
    QString text =
        Wrapped(QStringLiteral("Usage: tq7420ctl %1 %2").arg(c.name, c.synopsis), width, 4);
    text += QStringLiteral("\n") + Wrapped(c.description, width);
    if (!c.options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + OptionHelp(OptionDefinitions(c.options), width);
    // The same names that RunTool accepts for a command with this flag, so a new line option
    // appears in each command's help at once.
    if (c.lineOptions)
        text += QStringLiteral("\nLine options:\n") +
                OptionHelp(OptionDefinitions(LineOptionNames()), width);
    // Optional in the table: get and set give a function here that adds the list values, and the
    // other entries leave it empty, so it must be tested before the call.
    if (c.moreHelp) text += QStringLiteral("\n") + c.moreHelp(width);
    text += QStringLiteral("\n") + QLatin1String(ExitCodeTable);
    return text;
}

}  // namespace

// The order of the steps decides which message the user gets: a parse error first, then version or
// help without a command, an unknown command, help for a command, an option the command does not
// take, and last a bad value of a common option. Only after all of these does the command run.
// Wrong usage is told on `err` and help goes to `out`, so the help can be piped.
int RunTool(const QStringList& words, QTextStream& out, QTextStream& err) {
    Arguments args = ParseArguments(words, ToolOptions());
    // One form for the usage errors found before there is a ToolContext; it returns the code so
    // that a caller can write the message and leave in one statement. Later errors go through
    // ToolContext::fail, which has the same "tq7420ctl: " prefix but no hint at --help.
    const auto usage = [&](const QString& why) {
        err << "tq7420ctl: " << why << "\nTry tq7420ctl --help.\n";
        return static_cast<int>(ExitUsage);
    };
    // Comes before help: words that do not parse end here even when --help is among them.
    if (!args.error.isEmpty()) return usage(args.error);
    // Without a command only version and help have an answer, version first when both are given.
    // Other options beside them are not checked here, so "--baud 1 --help" still prints the help.
    if (args.positional.isEmpty()) {
        if (args.has(QStringLiteral("version"))) {
            out << "tq7420ctl " << ProgramVersion() << "\n";
            return ExitDone;
        }
        if (args.has(QStringLiteral("help"))) {
            out << ToolHelp(HelpWidth());
            return ExitDone;
        }
        return usage(QStringLiteral("a command is needed"));
    }
    const QString name = args.positional.first();
    const Command* command = nullptr;
    // The pointer stays valid to the end of the run because the table is a static list that never
    // changes. Names are compared exactly, with no abbreviations and no other case: "Get" is an
    // unknown command. The loop has no early end, so the names must differ, or the later entry
    // would win.
    for (const Command& c : Commands())
        if (c.name == name) command = &c;
    if (!command) return usage(QStringLiteral("unknown command '%1'").arg(name));
    // Before the check of the options, so that "get --csv x --help" shows the help of get and not
    // a complaint about --csv.
    if (args.has(QStringLiteral("help"))) {
        out << CommandHelp(*command, HelpWidth());
        return ExitDone;
    }
    // The parser knows the options of all commands together, so it lets through one that belongs
    // to another command. Ignoring it would hide a mistake: "restart --dry-run" must not restart
    // the module, and ends here with "restart takes no --dry-run".
    for (auto it = args.values.cbegin(); it != args.values.cend(); ++it) {
        const bool allowed = command->options.contains(it.key()) ||
                             (command->lineOptions && LineOptionNames().contains(it.key()));
        if (!allowed) return usage(QStringLiteral("%1 takes no --%2").arg(command->name, it.key()));
    }
    // `args` is moved from here on, so later code has to use ctx.args(). The context owns the
    // links and their serial libraries, and its destructor runs when this function returns, after
    // the command's code is known.
    ToolContext ctx(std::move(args), out, err);
    // The message is already on stderr and fail() has left its code in lastExit; nothing has been
    // opened yet.
    if (!ctx.checkCommonOptions()) return ctx.lastExit;
    const int code = command->run(ctx);
    // Both streams are written out while the context still exists, so the command's last lines do
    // not wait for the caller to flush.
    out.flush();
    err.flush();
    return code;
}

// The table of commands, built at the first call and kept to the end of the program, so references
// and pointers into it may be held. A new command needs only an entry here and its run function:
// dispatch, the option check and both help texts follow from it.
const QList<Command>& Commands() {
    // Each entry gives name, synopsis, description, own options, whether it takes the line
    // options, the run function, and a function for more help where there is one. Each option name
    // must be defined in ToolOptions(), since the help looks it up there and uses the result
    // directly. port-file stands in the lists of single commands and not among the line options
    // because set, restart, reset-comm, raw and restore do not take it. The descriptions state
    // limits and exit codes that are kept elsewhere, so a change there has to be repeated here.
    static const QList<Command> commands{
        {QStringLiteral("get"),
         QStringLiteral("NAME... | all"),
         QStringLiteral(
             "Reads named parameters and prints 'name = value', list values with the window's "
             "texts and their code, a sensor error as 错误, a value the module holds that "
             "cannot be written back with its range ('offset1 = 50.0 (outside "
             "−12.8..12.7)'). Names: station, baud, stop-bits, "
             "parity, id, device-temp, temp1..temp8, temps, temp1.hires..temp4.hires, "
             "temps-hires, type1..type8, enable1..enable8, offset1..offset8, relay1..relay4 "
             ".mode .source .upper .lower, all. Input types show as codes unless --model is "
             "given.\n\n"
             "With --stations (or a scan document as --port-file) each station is read in turn "
             "and each line begins 'station N: '; a station that does not answer is said on "
             "stderr and the others are still read.\n\n"
             "--json prints one object: each value as the module holds it (a list value as its "
             "code, numbers in their unit, a sensor error as null), and beside them the objects "
             "\"text\" and \"name\" (each list value's text and ASCII name) and \"errors\" "
             "(\"temp3\": \"sensor\" for a sensor error), always present. With several "
             "stations the object holds one such object per station number, null for a station "
             "that did not answer. A single station that does not answer prints {\"error\": "
             "\"REASON\"} with the exit code."),
         {QStringLiteral("json"), QStringLiteral("stations"), QStringLiteral("port-file")},
         true,
         RunGet,
         ListValuesHelp},
        {QStringLiteral("set"),
         QStringLiteral("NAME VALUE..."),
         QStringLiteral(
             "Writes parameters in the window's encodings and reads each back. A list value is "
             "its ASCII name, its text (both case-insensitive: on or 开启, temperature or "
             "温控模式, ch3 or CH3温度) or #N for a raw code; baud 43000 and 56000 are refused. "
             "offsetN takes -12.8..12.7 and is written to --station; relayN.upper/lower "
             "-3276.8..3276.7; typeN is written with the other seven input types as read; "
             "relayN.switch on|off switches a relay by hand. Invalid input sends nothing."),
         {QStringLiteral("no-verify")},
         true,
         RunSet,
         ListValuesHelp},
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
             "Resets station, baud, parity and stop bits to 1, 9600 8N1. The module accepts it "
             "only within 2 s after power-on (else exception 04). Never retried."),
         {},
         true,
         RunResetComm},
        {QStringLiteral("raw"),
         QStringLiteral("HEX..."),
         QStringLiteral("Sends the bytes with the CRC appended and prints the reply as hex. The "
                        "bytes may be spaced (01 03 00 1E 00 01), with 0x (0x01 0x03 ...) or run "
                        "together (0103001E0001)."),
         {},
         true,
         RunRaw},
        {QStringLiteral("dump"),
         QStringLiteral("[-o FILE | -o FOLDER/]"),
         QStringLiteral(
             "Writes the module's configuration and identity as JSON (tq7420-config, version "
             "1). With --stations (or a scan document as --port-file) each station's goes to "
             "FOLDER/station-N.json of -o FOLDER/. A module holding a value its restore would "
             "refuse (an offset of 50.0, which the window can write) gets no dump: the value is "
             "named with its range, exit 2."),
         {QStringLiteral("output"), QStringLiteral("stations"), QStringLiteral("port-file")},
         true,
         RunDump},
        {QStringLiteral("diff"),
         QStringLiteral("FILE | -"),
         QStringLiteral("Compares the module with a dump (- reads it from standard input): exit 0 "
                        "same, 4 differs. With --stations each station is compared with the one "
                        "file in turn, its lines beginning 'station N: '."),
         {QStringLiteral("stations"), QStringLiteral("port-file")},
         true,
         RunDiff},
        {QStringLiteral("restore"),
         QStringLiteral("FILE | -"),
         QStringLiteral(
             "Writes what differs from a dump (- reads it from standard input), serial settings "
             "last, each read back. A dump of another model than --model is refused without "
             "--force. The serial settings take effect at the module's restart: "
             "--apply-line-settings restarts it and confirms it answers at the new settings, "
             "rescanning the line when it does not."),
         {QStringLiteral("dry-run"), QStringLiteral("force"),
          QStringLiteral("apply-line-settings")},
         true,
         RunRestore},
        {QStringLiteral("scan"),
         QString(),
         QStringLiteral(
             "Looks for modules on ports x baud rates x parities with the probe to station 0, or "
             "sweeps --stations on each line setting, and prints each module found. Several "
             "ports are scanned at once, one transaction at a time per line. --json prints one "
             "document of what it found (format tq7420-scan), which --port-file reads back."),
         {QStringLiteral("port-file"), QStringLiteral("bauds"), QStringLiteral("parities"),
          QStringLiteral("stations"), QStringLiteral("json")},
         true,
         RunScan},
        {QStringLiteral("log"),
         QString(),
         QStringLiteral(
             "Reads temperatures each round and prints one line per round, port and station. "
             "With --csv it appends time,port,station,ch1..ch8,note (flushed every line; a "
             "sensor error an empty cell and 'chN sensor error' in the note); --csv - writes "
             "the CSV, its header first, to standard output, and --json one JSON object a row "
             "(JSON lines), the text rows then on stderr only when it is a terminal. Missing "
             "replies "
             "leave empty cells and a note; Ctrl+C ends it cleanly. Several ports are read at "
             "once, the stations of a port in turn, one transaction at a time per line. A port "
             "that is lost or does not open is tried again after 1 s, doubling up to 30 s, "
             "while the others go on: one warning on stderr per outage, rows noted 'port lost: "
             "REASON', then 'reconnected'. At the end a summary on stderr; exit 0 when any "
             "reading was answered, 2 when none was, 5 when no port ever opened."),
         {QStringLiteral("port-file"), QStringLiteral("interval"), QStringLiteral("count"),
          QStringLiteral("csv"), QStringLiteral("channels"), QStringLiteral("hires"),
          QStringLiteral("stations"), QStringLiteral("json")},
         true,
         RunLog},
        {QStringLiteral("provision"),
         QStringLiteral("TEMPLATE.json --csv RECORD.csv"),
         QStringLiteral(
             "Commissions modules one after the other from a dump as template. It waits for a "
             "module at factory settings (station 1, 9600 8N1, or --at; with --find at any line "
             "settings, as scan looks), writes the template and the next station number, "
             "verifies, restarts, confirms it at the new settings, appends "
             "time,hardware_id,station,result to the record, and waits until it is taken away "
             "or another module comes.\n\n"
             "Station numbers never repeat: without --first-station they go on after the "
             "highest station in the record (a new record starts at the template's), a number "
             "the record gives to another hardware ID is never given again, numbers stop at "
             "254, and before writing station N the tool asks N on the line: when a module with "
             "another hardware ID answers there, it takes the next free number and says so. A "
             "hardware ID already in the record is skipped. Ctrl+C ends after the current "
             "module; at the end a summary (provisioned, failed, skipped) and the record's path "
             "go to stderr."),
         {QStringLiteral("csv"), QStringLiteral("first-station"), QStringLiteral("at"),
          QStringLiteral("find"), QStringLiteral("bauds"), QStringLiteral("parities"),
          QStringLiteral("port-file"), QStringLiteral("force")},
         true,
         RunProvision},
    };
    return commands;
}

}  // namespace tq::ctl
