/*
 * Defines the options of the tool in one table and hands out parts of it by name. RunTool gives
 * the whole table to the parser, and the help texts ask for the entries of the line options or of
 * one command. The line options are a second list of names only, which RunTool also uses to decide
 * what a command accepts. Both lists are built at the first call and never change afterwards, so
 * references into them stay valid to the end of the program.
 */
#include "ctl/tooloptions.h"

namespace tq::ctl {

// All options of all commands in one list, because the words are parsed before the command is
// known. An option therefore has one meaning of its syntax everywhere: it cannot take a value for
// one command and stand alone for another. Being listed here does not make a command accept it;
// its name must also be in the command's own options or in LineOptionNames(), otherwise RunTool
// refuses it. Only help and version are in neither, since RunTool answers them itself.
const QList<OptionDefinition>& ToolOptions() {
    // An entry gives the long name without dashes, the word for its value (empty when it takes
    // none), the short help, the short letter, whether it may be repeated, and a longer note. Only
    // port and port-file may be repeated, and choosePorts reads all their values. Short letters
    // must differ, and case counts: -P is the parity. The texts only describe defaults and ranges:
    // station 1 is set in ToolContext, one retry and the limit 0..255 in checkCommonOptions, so a
    // change has to be made in both places.
    static const QList<OptionDefinition> definitions{
        {QStringLiteral("help"), {}, QStringLiteral("this help"), QStringLiteral("h")},
        {QStringLiteral("version"), {}, QStringLiteral("the version"), {}},
        {QStringLiteral("port"),
         QStringLiteral("PORT"),
         QStringLiteral("COMn (through the console's port map, TQ7420_PORTS included) or a "
                        "device path; scan and log take several"),
         {},
         true,
         QStringLiteral(
             "The other commands take one port; PORT MAP tells how a COMn name is looked up.")},
        {QStringLiteral("port-file"),
         QStringLiteral("FILE"),
         QStringLiteral("ports, one a line, each with its own line settings and stations if "
                        "wanted (COM3 19200 8E1 stations=1-8; scan, log), or what scan --json "
                        "printed: its ports, and for get, dump and diff the stations it found at "
                        "their line settings"),
         {},
         true,
         QStringLiteral(
             "In a list of ports # starts a comment, and a relative path is a path from the "
             "current folder. The stations of a scan document are reached at the line "
             "settings they answered at, unless --baud, --parity, --stop, --station or "
             "--stations say otherwise; JSON OUTPUT shows the document.")},
        {QStringLiteral("baud"), QStringLiteral("RATE"), QStringLiteral("default 9600"),
         QStringLiteral("b"), false,
         QStringLiteral("The PC's baud rate; 9600 is the module's factory setting.")},
        {QStringLiteral("parity"), QStringLiteral("none|odd|even"), QStringLiteral("default none"),
         QStringLiteral("P")},
        {QStringLiteral("stop"), QStringLiteral("1|2"), QStringLiteral("default 1"),
         QStringLiteral("s")},
        {QStringLiteral("station"), QStringLiteral("N"),
         QStringLiteral("0..255, default 1; 0 reaches any single module on the line"),
         QStringLiteral("a"), false,
         QStringLiteral("The short options -b, -P, -s and -a are those of mbpoll(1).")},
        {QStringLiteral("timeout"),
         QStringLiteral("MS"),
         QStringLiteral("wait for a reply's first byte; default the line time of request and "
                        "reply at 11 bits a character plus 550 ms, the reply time the window "
                        "allows"),
         {}},
        {QStringLiteral("retries"),
         QStringLiteral("N"),
         QStringLiteral("attempts after the first, default 1 (restart and reset-comm: never)"),
         {}},
        {QStringLiteral("trace"),
         {},
         QStringLiteral("say on stderr each request and how it ended, and what the line drops: "
                        "a late reply, what came before the first request"),
         {}},
        {QStringLiteral("model"),
         QStringLiteral("R|P|K"),
         QStringLiteral("the model, for input-type texts and codes"),
         {},
         false,
         QStringLiteral(
             "It decides which input-type codes are valid; no register tells it. Without it "
             "(and without a dump that names it) input types are shown and taken as codes.")},
        {QStringLiteral("lang"),
         QStringLiteral("en|zh"),
         QStringLiteral("the language of the text output; default TQ7420_LANG, else English "
                        "under an English locale (en_*), else the module's own texts"),
         {},
         false,
         QStringLiteral(
             "English shows each list value by its ASCII name (enable1 = on (1), parity = none "
             "(0)) and a sensor error as error; under C, POSIX and any other locale the output "
             "keeps the window's texts (开启, NONE, 错误). JSON and CSV are the same in either "
             "language.")},
        {QStringLiteral("json"),
         {},
         QStringLiteral("one JSON object instead of lines (log: one a row, JSON lines)"),
         {},
         false,
         QStringLiteral("JSON OUTPUT shows the objects.")},
        {QStringLiteral("find"),
         {},
         QStringLiteral("wait for a module at any line settings, as scan looks (--bauds, "
                        "--parities), not only at --at"),
         {}},
        {QStringLiteral("no-verify"), {}, QStringLiteral("do not read written values back"), {}},
        {QStringLiteral("output"), QStringLiteral("FILE"),
         QStringLiteral("write to FILE; a folder (FOLDER/) gets FOLDER/station-N.json"),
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
         QStringLiteral("parities to try, e.g. none,even (default none,even,odd)"),
         {}},
        {QStringLiteral("stations"),
         QStringLiteral("LIST"),
         QStringLiteral("stations 1..255, e.g. 1-8,12: get, dump, diff and log reach each in "
                        "turn on the line; scan sweeps them instead of the probe to station 0"),
         {},
         false,
         QStringLiteral("Each station is named once. Not together with --station.")},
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
         QStringLiteral("append records to FILE; log: - writes the CSV to standard output"),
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
         QStringLiteral("station of the first module; default the one after the highest in the "
                        "record (the template's for a new record)"),
         {}},
        {QStringLiteral("at"),
         QStringLiteral("LINE"),
         QStringLiteral("factory line settings to wait at, e.g. \"9600 8N1\" (default)"),
         {}},
    };
    return definitions;
}

// The options that concern the line and the module in general, shared by the commands whose
// lineOptions flag is set. RunTool accepts these names for them and the help shows them under a
// heading of their own, so adding a name here opens the option to all those commands at once. That
// suits only options which checkCommonOptions or the context handles for every command.
const QStringList& LineOptionNames() {
    // The order is the order in the help, which need not be that of ToolOptions(). Each name must
    // be spelled as it is there. port-file is not among them, as only some commands can work with
    // a file of ports; those name it in their own options.
    static const QStringList names{QStringLiteral("port"),    QStringLiteral("baud"),
                                   QStringLiteral("parity"),  QStringLiteral("stop"),
                                   QStringLiteral("station"), QStringLiteral("timeout"),
                                   QStringLiteral("retries"), QStringLiteral("trace"),
                                   QStringLiteral("model"),   QStringLiteral("lang")};
    return names;
}

namespace {

// Finds an option by its long name, without dashes and with the case as written; a short letter
// finds nothing. The pointer leads into the static table, so it needs no owner and stays valid,
// and it is null for a name the table does not hold.
const OptionDefinition* Definition(const QString& name) {
    for (const OptionDefinition& option : ToolOptions())
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

// Gives copies of the entries in the order of `names`, so a command's help lists its options as
// the command table does: for get, json, stations, port-file. An empty list of names gives an
// empty list.
QList<OptionDefinition> OptionDefinitions(const QStringList& names) {
    QList<OptionDefinition> list;
    // The names come from the program's own tables, not from the user's words, and each must be
    // defined: the pointer is used without a test. Define a new option in ToolOptions() before
    // naming it in a command or among the line options.
    for (const QString& name : names) list << *Definition(name);
    return list;
}

}  // namespace tq::ctl
