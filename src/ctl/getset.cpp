// get, set, raw, restart, reset-comm: a module at a station (get: at each of several).
#include "ctl/commands.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/stationtargets.h"
#include "ctl/toolcontext.h"
#include "ctl/writeplan.h"
#include "module/parameterjson.h"
#include "protocol/hextext.h"

namespace tq::ctl {

namespace {

// An RTU frame is at most 256 bytes: a request of at most this many and its CRC.
constexpr qsizetype kLongestRequest = 256 - 2;

// A command that takes no words after its name; false after a message.
bool TakesNoArguments(ToolContext& ctx) {
    // The command's own name is positional word 0, so a count of 1 means nothing follows it.
    if (ctx.args().positional.size() <= 1) return true;
    ctx.fail(ExitUsage, QStringLiteral("%1 takes no arguments ('%2' given)")
                            .arg(ctx.args().positional.first(), ctx.args().positional.at(1)));
    return false;
}

// The parameters named by the words, in the catalogue's order of each
// group; nothing after a message when a name is unknown.
std::optional<QList<ModuleParameter>> NamedForReading(ToolContext& ctx, const QStringList& words) {
    QList<ModuleParameter> params;
    for (const QString& word : words) {
        // One word may stand for several parameters, as 'all' does; an empty list marks a word
        // that names none.
        const QStringList names = ExpandParameterNames(word);
        if (names.isEmpty()) {
            ctx.fail(ExitUsage,
                     QStringLiteral("unknown parameter '%1'; see tq7420ctl get --help").arg(word));
            return std::nullopt;
        }
        for (const QString& name : names) {
            // Dereferenced without a test, so ExpandParameterNames must give only names that
            // ParameterNamed knows.
            const ModuleParameter p = *ParameterNamed(name);
            // A single write-only parameter refuses the whole command, so no shortened list is
            // read in its place.
            if (!p.readable) {
                ctx.fail(ExitUsage, QStringLiteral("%1 can only be written").arg(p.name));
                return std::nullopt;
            }
            // A parameter named twice, or already covered by an earlier word, keeps its first
            // place and is not read or printed again.
            bool seen = false;
            for (const ModuleParameter& q : params) seen = seen || q.name == p.name;
            if (!seen) params << p;
        }
    }
    return params;
}

}  // namespace

// Words are checked first, then stations are chosen, and the port is opened last, so a mistyped
// name ends the command with the port untouched. Each step that fails leaves its code in lastExit,
// which is returned as it stands.
int RunGet(ToolContext& ctx) {
    const QStringList words = ctx.args().positional.mid(1);
    if (words.isEmpty())
        return ctx.fail(ExitUsage, QStringLiteral("get needs parameter names or 'all'"));
    const auto params = NamedForReading(ctx, words);
    if (!params) return ctx.lastExit;
    const auto stations = ChooseStations(ctx);
    if (!stations) return ctx.lastExit;
    ModuleLink* link = OpenForStations(ctx, *stations);
    if (!link) return ctx.lastExit;
    const bool json = ctx.args().has(QStringLiteral("json"));
    QStringList byStation;  // with --json and several stations: "N": {...} or null
    // Runs once for each station and returns that station's exit code; ForEachStation makes the
    // command's one code from them. Text output is written here at once, while JSON for several
    // stations is gathered and printed after the last.
    const int code = ForEachStation(ctx, *link, *stations, [&](const StationTarget& target) {
        ModuleClient client(*link, target.station, ctx.transactions);
        const auto values = client.read(*params);
        const QString key = QStringLiteral("  \"%1\": ").arg(target.station);
        if (!values) {
            // A failed station keeps its key with null, so a script can tell it from one that was
            // not asked for.
            byStation << key + QStringLiteral("null");
            const QString why = client.failureText(ctx.model);
            // A script reads one object whatever happened: the reason under "error".
            if (json && !stations->many)
                ctx.out() << "{\"error\": " << JsonString(why) << "}\n" << Qt::flush;
            return ctx.fail(client.exitCode(), why);
        }
        if (json) {
            const QString object = ParameterValuesJson(*params, *values, ctx.model);
            if (stations->many)
                byStation << key + object;
            else
                ctx.out() << object << "\n";
            // The cast gives the lambda's returns one type, int, which its deduced return type
            // requires.
            return static_cast<int>(ExitDone);
        }
        for (const ModuleParameter& p : *params) {
            const RawValue raw = values->value(p.name);
            ctx.out() << StationPrefix(*stations, target) << p.name << " = "
                      << ctx.valueText(p, raw, ctx.model);
            // A value outside the range that can be written is still printed, with the remark in
            // brackets behind it.
            if (const auto outside = OutsideWritableRange(p, raw, ctx.model))
                ctx.out() << " (" << *outside << ")";
            ctx.out() << "\n";
        }
        return static_cast<int>(ExitDone);
    });
    // Joined at the end so that commas stand only between entries: stations 1 and 2 with the
    // second failing give {"1": {...}, "2": null}, a complete object despite the failure.
    if (json && stations->many)
        ctx.out() << "{\n" << byStation.join(QStringLiteral(",\n")) << "\n}\n";
    return code;
}

// Works in three stages: all pairs are parsed into `writes`, the port is opened, then RunWritePlan
// makes the changes. An error in the last pair therefore leaves the module as it was, even when
// the earlier pairs were good.
int RunSet(ToolContext& ctx) {
    const QStringList words = ctx.args().positional.mid(1);
    if (words.isEmpty() || words.size() % 2 != 0)
        return ctx.fail(ExitUsage, QStringLiteral("set needs NAME VALUE pairs"));
    // Every value is checked before anything is sent.
    QList<ParameterChange> writes;
    // Steps over pairs, the name at i and its value at i + 1; the even count tested above keeps i
    // + 1 in range.
    for (qsizetype i = 0; i < words.size(); i += 2) {
        const std::optional<ModuleParameter> p = ParameterNamed(words[i]);
        if (!p || !p->writable)
            return ctx.fail(ExitUsage, QStringLiteral("'%1' is not a parameter that can be set; "
                                                      "see tq7420ctl set --help")
                                           .arg(words[i]));
        QString error;
        const std::optional<RawValue> raw = ParseValue(*p, words[i + 1], ctx.model, &error);
        // The parser's own message is shown, and the first bad value ends the command.
        if (!raw) return ctx.fail(ExitUsage, error);
        // Never rounded silently: the module holds tenths of a degree.
        if (const auto rounded = RoundedTo(*p, words[i + 1], *raw)) {
            ctx.err() << "tq7420ctl: " << p->name << ": " << words[i + 1].trimmed()
                      << " rounded to " << *rounded << "\n";
            ctx.err().flush();
        }
        // Changes keep the order typed, and a name given twice makes two entries.
        writes.append({*p, 0, *raw});
    }
    // From here an interrupt ends the command at a clean point.
    StopOnInterrupt interrupts;
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    if (StopOnInterrupt::requested()) return InterruptedBeforeWriting(ctx);
    ModuleClient client(*link, ctx.station, ctx.transactions);
    const bool verify = !ctx.args().has(QStringLiteral("no-verify"));
    return RunWritePlan(ctx, client, writes, verify, ctx.model);
}

// Sends bytes as given, with just the CRC added. The sent frame goes to stderr and the reply to
// stdout, so that a script can capture the reply alone.
int RunRaw(ToolContext& ctx) {
    // Joining the words makes a quoted request and one typed as separate words the same text.
    const QString text = ctx.args().positional.mid(1).join(QLatin1Char(' ')).simplified();
    const std::optional<QByteArray> bytes = RequestHexToBytes(text);
    // `bytes` is tested before it is dereferenced. Two bytes are the least a request can have: the
    // station and the function code.
    if (text.isEmpty() || !bytes || bytes->size() < 2)
        return ctx.fail(ExitUsage, QStringLiteral("raw needs a request as hex bytes "
                                                  "(\"01 03 00 1E 00 01\", 0x01 0x03 ... or "
                                                  "0103001E0001; the CRC is appended)"));
    // 254 bytes pass, as 254 + 2 for the CRC is 256; 255 are refused.
    if (bytes->size() > kLongestRequest)
        return ctx.fail(ExitUsage, QStringLiteral("raw: a request is at most %1 bytes before its "
                                                  "CRC (an RTU frame is at most 256); %2 given")
                                       .arg(kLongestRequest)
                                       .arg(bytes->size()));
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    // The frame as the link sends it, its CRC appended there.
    const QMetaObject::Connection told =
        QObject::connect(&link->engine(), &TransactionEngine::sending, [&ctx](const QByteArray& f) {
            ctx.err() << "TX " << BytesToHexText(f) << "\n";
            ctx.err().flush();
        });
    const TransactionResult result = Transact(*link, *bytes, ctx.transactions);
    // The handler goes with the request it was made for, so later frames on this link are not
    // echoed by it.
    QObject::disconnect(told);
    // Printed before the result is judged: an exception reply or a broken one is shown too, and
    // the failure follows on its own.
    if (!result.reply.isEmpty()) ctx.out() << BytesToHexText(result.reply) << "\n";
    ctx.out().flush();
    if (!result.ok()) return ctx.fail(ExitCodeOf(result), DescribeResult(result));
    return ExitDone;
}

int RunRestart(ToolContext& ctx) {
    if (!TakesNoArguments(ctx)) return ctx.lastExit;
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    ModuleClient client(*link, ctx.station, ctx.transactions);
    // The client supplies both the exit code and the text of its last failure, so they describe
    // the same request.
    if (!client.restart()) return ctx.fail(client.exitCode(), client.failureText(ctx.model));
    ctx.out() << "restarting: the module takes new serial settings now\n";
    return ExitDone;
}

int RunResetComm(ToolContext& ctx) {
    if (!TakesNoArguments(ctx)) return ctx.lastExit;
    // The one request is never cut off: an interrupt before it sends nothing,
    // one while it is on its way lets it end and be reported.
    StopOnInterrupt interrupts;
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    // The port is open but nothing has been sent, so this is the last point at which an interrupt
    // can still prevent the reset.
    if (StopOnInterrupt::requested()) return InterruptedBeforeWriting(ctx);
    ModuleClient client(*link, ctx.station, ctx.transactions);
    if (!client.resetComm()) {
        QString text = client.failureText(ctx.model);
        // The hint on timing is added for an exception reply alone, where the module did answer
        // and refused; silence or a port failure has other causes.
        if (client.failure().status == TransactionResult::Status::Exception)
            text += QStringLiteral(" (the module accepts it only within 2 s after power-on)");
        return ctx.fail(client.exitCode(), text);
    }
    ctx.out() << "reset: station 1, 9600 8N1 (the module accepts this only within 2 s after "
                 "power-on)\n";
    return ExitDone;
}

}  // namespace tq::ctl
