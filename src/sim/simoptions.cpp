/*
 * Turns the program's arguments into checked settings, or into a text and an exit code for the
 * caller to act on. One table defines the options together with their help texts and default
 * values; the parser is filled from it, and the values are then read back by name, checked one
 * after another and stored. The first value that fails ends the parse with its message. Because
 * defaults come from the same table, an option left out mostly takes the same path as one that was
 * typed. Conflicts between the kinds of line are checked towards the end.
 */
#include "sim/simoptions.h"

#include <QCommandLineParser>
#include <QDir>

#include "platform/appinfo.h"
#include "protocol/numbertext.h"
#include "protocol/stationlist.h"
#include "sim/tcpline.h"

namespace tq::sim {

namespace {

// Shown as it stands, line breaks included. The two numbered places are filled by SimDescription,
// so a further percent sign followed by a digit in this text would be taken as a place to fill as
// well.
const char* const kDescription =
    R"(A virtual TQ7420 eight-channel temperature module that speaks Modbus RTU
(functions 03, 06, 10) on a serial line, for trying the console without
hardware and for tests.

By default it makes a pseudo-terminal, links it at --link PATH and prints
that path: open the path as the serial port. The module answers only when the
port's line settings match its own (at first 9600 baud, 8 data bits, no
parity, 1 stop bit), as a real module would; a pseudo-terminal shows the rate,
the stop bits and odd parity, but not even parity. It answers its own station
address (at first 1) and station 00.

Pseudo-terminals are Linux-only: on Windows give --listen or --device.

Writes of the station address, baud, parity and stop-bit codes are stored at
once and take effect at the next restart. Writing the restart key %1 to
register 0x0025 restarts it: silent for about a second, then on again. The
communication-reset key %2 to register 0x0109 is accepted only within
2 seconds of power-on and brings back station 1, 9600 8N1; later it is
answered with exception 04.

With --listen [HOST:]PORT it serves the module over TCP instead, as a
device server would (ser2net, an Ethernet-to-serial box): one client at a
time, at whatever line settings the client uses; one more may wait, and a
client silent for --idle-timeout while another waits is dropped for it. A
client that negotiates
Telnet gets RFC 2217 (its line settings are answered and taken); any other
gets the raw bytes.

With --stations LIST it is a bus of several modules on the one line, one at
each station of LIST, each with its own settings and memory; a request to
station 00 then gets the colliding replies of all of them, which fail their
CRC.

Every request and reply is logged as hex text with a timestamp.)";

// Both ends belong to the range.
struct Bound {
    int min;
    int max;
};

// Reads a whole decimal number and gives nothing for empty text, trailing characters, a number too
// large for int or one outside the bound. Blanks around it are allowed: " 12 " gives 12, while
// "0x12" and "1.5" give nothing.
std::optional<int> IntegerIn(const QString& text, Bound bound) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < bound.min || value > bound.max) return std::nullopt;
    return value;
}

// Takes a channel as a bare number or with the prefix in either case: "3", "ch3" and "CH 3" all
// give 3, since IntegerIn trims again after the prefix is cut. The result counts from 1, so a
// caller must subtract 1 to index an array.
std::optional<int> ChannelNumber(QString text) {
    text = text.trimmed().toUpper();
    if (text.startsWith(QLatin1String("CH"))) text = text.mid(2);
    return IntegerIn(text, {1, ChannelCount});
}

}  // namespace

// Used both in the help text of --link and as the fallback in ParseSimOptions, so that the path
// shown is the path taken.
QString SimOptions::DefaultLinkPath() {
    return QDir::tempPath() + QStringLiteral("/tq7420-sim");
}

QString SimDescription() {
    // Pads to four digits, as the registers in the text are written: a key of 0xAB would read
    // 0x00AB. The prefix is added outside the upper-casing and keeps its small x.
    const auto hex = [](quint16 key) {
        return QStringLiteral("0x") +
               QString::number(key, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    };
    return QString::fromUtf8(kDescription).arg(hex(RestartKey), hex(CommResetKey));
}

// The names here must match the strings that ParseSimOptions asks for: Qt answers an unknown name
// with a warning and "not set" or empty text, not with an error. The last argument of an option,
// where there is one, is its default; it goes through the same range check as typed text, so a
// default outside its range would make every normal start fail.
QList<SimOption> SimOptionTable() {
    using O = QCommandLineOption;
    return {
        {O(QStringList{QStringLiteral("h"), QStringLiteral("help")},
           QStringLiteral("Shows this help and exits."))},
        {O(QStringList{QStringLiteral("v"), QStringLiteral("version")},
           QStringLiteral("Shows the version and exits."))},
        {O(QStringLiteral("model"),
           QStringLiteral("The model: R (TQ7420R, PT100/PT1000 three-wire and two voltage ranges), "
                          "P (TQ7420P, PT100/PT1000 two-wire) or K (TQ7420K, eight thermocouple "
                          "types and two voltage ranges). It decides which input-type codes the "
                          "channels accept; others are answered with exception 03. Default R."),
           QStringLiteral("R|P|K"), QStringLiteral("R"))},
        {O(QStringLiteral("id"),
           QStringLiteral("The hardware ID (register 0x0021), 0..65535. Default: random, or the "
                          "one kept in the --state file."),
           QStringLiteral("N"))},
        {O(QStringLiteral("open-sensor"),
           QStringLiteral("Makes the sensor of channel CH (1..8) fail: its temperature reads the "
                          "sensor-error value -2048 (and -20480 at the high-resolution registers "
                          "of CH1..CH4). May be given more than once."),
           QStringLiteral("CH"))},
        {O(QStringLiteral("room"),
           QStringLiteral("The room temperature in degrees Celsius that the channels drift around "
                          "(each plus its offset). Default 23.0."),
           QStringLiteral("CELSIUS"), QStringLiteral("23.0"))},
        {O(QStringLiteral("link"),
           QStringLiteral("Where to link the pseudo-terminal (a symbolic link, replaced if one is "
                          "there, removed at exit). Default %1.")
               .arg(SimOptions::DefaultLinkPath()),
           QStringLiteral("PATH"))},
        {O(QStringLiteral("device"),
           QStringLiteral("Serves a real serial port instead of a pseudo-terminal, at the module's "
                          "own line settings (a second PC on a null-modem cable)."),
           QStringLiteral("PATH")),
         QStringLiteral("Excludes --link. The user needs permission for the device (see SERIAL "
                        "PORT PERMISSION).")},
        {O(QStringLiteral("listen"),
           QStringLiteral("Serves the module over TCP at [HOST:]PORT instead of a pseudo-terminal "
                          "(HOST 127.0.0.1 when left out; PORT 0 takes a free port, printed at "
                          "start). One client at a time; raw TCP, or Telnet with RFC 2217 when the "
                          "client negotiates it."),
           QStringLiteral("[HOST:]PORT")),
         QStringLiteral("One more client may wait its turn; any beyond it is refused and logged. "
                        "A Telnet client's line settings are answered and logged. Excludes --link "
                        "and --device.")},
        {O(QStringLiteral("idle-timeout"),
           QStringLiteral("With --listen: drops a client that has sent nothing for S seconds "
                          "(1..86400) while another client waits to be served. Default 30."),
           QStringLiteral("S"), QStringLiteral("30")),
         QStringLiteral("The drop is logged.")},
        {O(QStringLiteral("garbage-on-mismatch"),
           QStringLiteral("When the port's line settings do not match the module's, answer each "
                          "request with framing noise instead of silence."))},
        {O(QStringLiteral("any-line"),
           QStringLiteral("Answers whatever line settings the port uses (no line check)."))},
        {O(QStringLiteral("drop"),
           QStringLiteral("Leaves this percentage (0..100) of the requests unanswered, at random."),
           QStringLiteral("PERCENT"), QStringLiteral("0"))},
        {O(QStringLiteral("delay"), QStringLiteral("Waits MS milliseconds before each reply."),
           QStringLiteral("MS"), QStringLiteral("0"))},
        {O(QStringLiteral("split"),
           QStringLiteral("Sends each reply in two bursts with a gap of MS milliseconds."),
           QStringLiteral("MS"), QStringLiteral("0"))},
        {O(QStringLiteral("twice"), QStringLiteral("Sends each reply twice."))},
        {O(QStringLiteral("echo"),
           QStringLiteral("Echoes every byte of the request before the reply, as some RS-485 "
                          "adapters do."))},
        {O(QStringLiteral("pace"),
           QStringLiteral("Holds each reply back for the line time of the request and the reply "
                          "at the module's baud rate, as a real line would take (a pseudo-terminal "
                          "moves bytes at once)."))},
        {O(QStringLiteral("state"),
           QStringLiteral("Keeps the module's settings and hardware ID in FILE across runs, as the "
                          "module's own memory would. A damaged file is reported and the defaults "
                          "are used; it is replaced at the next change of a setting."),
           QStringLiteral("FILE")),
         QStringLiteral("The file is replaced whole. A FIFO, a device or a folder is refused at "
                        "the start. A bus keeps all its modules in the one file (see STATE FILE); "
                        "a file for another number of modules is reported and not used, as a "
                        "damaged one.")},
        {O(QStringLiteral("stations"),
           QStringLiteral("A bus: one module at each station of LIST (such as 1-8,12), all on the "
                          "one line, each with its own settings, relays and readings (each a tenth "
                          "of a degree warmer than the one before); --id N gives them N, N+1, ... "
                          "in station order, --state keeps them all. Default: one module."),
           QStringLiteral("LIST")),
         QStringLiteral("LIST holds numbers 1..254 and ranges. Without --id each module gets a "
                        "random hardware ID of its own (or the one kept in the --state file). The "
                        "faults above act on the line as a whole.")},
        {O(QStringLiteral("drop-station"),
           QStringLiteral("Cuts the module at station N off the line: it hears nothing and never "
                          "answers. May be given more than once."),
           QStringLiteral("N")),
         QStringLiteral("It never carries out a write either, while the others go on.")},
    };
}

ParsedOptions ParseSimOptions(const QStringList& arguments) {
    ParsedOptions result;
    // An alias into the result, so what is stored through it is returned without a copy step at
    // the end.
    SimOptions& o = result.options;

    QCommandLineParser parser;
    parser.setApplicationDescription(SimDescription());
    // Makes Qt read "-id" as --id. In its default mode a single dash starts a row of one-letter
    // options, here i and d. The real one-letter options -h and -v still work.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const SimOption& entry : SimOptionTable()) parser.addOption(entry.option);
    const auto isSet = [&](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char* name) { return parser.value(QLatin1String(name)); };

    // Records the error and returns a copy of the result for the caller to hand on. Options stored
    // before the failure stay in it, so exitNow has to be looked at before the options are used.
    const auto fail = [&](const QString& why) {
        result.exitNow = true;
        result.exitCode = 2;
        result.output = QStringLiteral("tq7420-sim: %1\nTry --help.\n").arg(why);
        return result;
    };
    // Unlike process(), parse() only reports failure and leaves the process running. It comes
    // ahead of the help test, so an unknown option next to --help gives the error and not the
    // help.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    // Help and version leave exitCode at 0, which tells them from an error although both set
    // exitNow. With both given, help wins.
    if (isSet("help")) {
        result.exitNow = true;
        result.output = parser.helpText();
        return result;
    }
    if (isSet("version")) {
        result.exitNow = true;
        result.output = QStringLiteral("tq7420-sim %1\n").arg(ProgramVersion());
        return result;
    }
    // The program takes options only, so a stray word, such as a value whose option was forgotten,
    // is refused and not silently ignored.
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    const auto parsedModel = ParseModel(value("model"));
    if (!parsedModel) return fail(QStringLiteral("--model must be R, P or K"));
    o.model = *parsedModel;
    // Stored only when given: 0 is a valid ID, so the empty optional is what marks "not chosen".
    if (isSet("id")) {
        const auto parsed = IntegerIn(value("id"), {0, 65535});
        if (!parsed) return fail(QStringLiteral("--id must be a number in 0..65535"));
        o.hardwareId = static_cast<quint16>(*parsed);
    }
    // Naming a channel twice does no harm, as it sets the same flag again. CH1 lands at index 0.
    for (const QString& channel : parser.values(QStringLiteral("open-sensor"))) {
        const auto c = ChannelNumber(channel);
        if (!c) return fail(QStringLiteral("--open-sensor must name a channel 1..8"));
        o.openSensor[*c - 1] = true;
    }
    // A number as typed: no NaN, no infinity, no exponent.
    bool ok = ReadsAsNumber(value("room"));
    if (ok) o.roomCelsius = value("room").trimmed().toDouble(&ok);
    if (!ok || o.roomCelsius < -200.0 || o.roomCelsius > 1000.0)
        return fail(QStringLiteral("--room must be a temperature in -200..1000"));
    // Reads a number option into its target and tells whether it was valid; on failure the target
    // keeps its old value. It doesn't ask whether the option was given, because the table supplies
    // a default for each name used with it, so the table's default replaces the one in the struct.
    const auto number = [&](const char* name, Bound bound, int* target) {
        const auto parsed = IntegerIn(value(name), bound);
        if (parsed) *target = *parsed;
        return parsed.has_value();
    };
    if (!number("drop", {0, 100}, &o.faults.dropPercent))
        return fail(QStringLiteral("--drop must be a percentage 0..100"));
    if (!number("delay", {0, 60000}, &o.faults.delayMs))
        return fail(QStringLiteral("--delay must be 0..60000 milliseconds"));
    if (!number("split", {0, 60000}, &o.faults.splitMs))
        return fail(QStringLiteral("--split must be 0..60000 milliseconds"));
    // The lower end is 1, so there is no value that turns the limit off. The upper end, a day,
    // also keeps the later conversion to milliseconds at 86400000, well within an int.
    if (!number("idle-timeout", {1, 86400}, &o.idleTimeoutS))
        return fail(QStringLiteral("--idle-timeout must be 1..86400 seconds"));
    o.faults.twice = isSet("twice");
    o.faults.echo = isSet("echo");
    o.faults.pace = isSet("pace");
    // Without the option the list stays empty, which stands for a single module at the station of
    // its own settings.
    if (isSet("stations")) {
        QString why;
        const auto list = StationListOf(value("stations"), &why, 254);
        if (!list) return fail(QStringLiteral("--stations: %1").arg(why));
        o.stations = *list;
        // The modules take consecutive IDs, so the last is the first plus the count less one. With
        // --id 65530, six stations end at 65535 and pass, while seven would need 65536 and are
        // refused. The sum is made in a type wider than quint16 and cannot wrap round before the
        // comparison.
        if (o.hardwareId && *o.hardwareId + o.stations.size() - 1 > 65535)
            return fail(QStringLiteral("--id %1 leaves no room for the IDs of %2 modules")
                            .arg(*o.hardwareId)
                            .arg(o.stations.size()));
    }
    // Adds each station in the order given, repeats included. The range is the only check made
    // here; the numbers are not compared with --stations.
    for (const QString& station : parser.values(QStringLiteral("drop-station"))) {
        const auto parsed = IntegerIn(station, {1, 254});
        if (!parsed) return fail(QStringLiteral("--drop-station must be a station 1..254"));
        o.faults.silentStations.append(*parsed);
    }
    o.garbageOnMismatch = isSet("garbage-on-mismatch");
    // The option switches the check off, hence the negation. On a line without the check,
    // --garbage-on-mismatch has nothing to act on.
    o.lineCheck = !isSet("any-line");
    o.statePath = value("state");
    o.devicePath = value("device");
    o.linkPath = value("link");
    // Asks whether --link was given and not what o.linkPath holds, so the default path filled in
    // further down can never count as a conflict.
    if (!o.devicePath.isEmpty() && isSet("link"))
        return fail(QStringLiteral("--link and --device exclude each other"));
    if (isSet("listen")) {
        const auto address = ParseListenAddress(value("listen"));
        if (!address)
            return fail(
                QStringLiteral("--listen must be [HOST:]PORT, HOST an IP address, PORT "
                               "0..65535"));
        // Tested only after the address has parsed, so a malformed --listen is reported before the
        // conflict.
        if (isSet("link") || isSet("device"))
            return fail(QStringLiteral("--listen excludes --link and --device"));
        // The host is kept as text and becomes an address again when the simulator opens the port.
        // A port of 0 or more is what selects TCP there, so PORT 0 counts as given and differs
        // from the -1 of no --listen.
        o.listenHost = address->first.toString();
        o.listenPort = address->second;
    }
    // Comes last and applies whichever line was chosen. With a device or a TCP port the path is
    // simply not used.
    if (o.linkPath.isEmpty()) o.linkPath = SimOptions::DefaultLinkPath();
    return result;
}

}  // namespace tq::sim
