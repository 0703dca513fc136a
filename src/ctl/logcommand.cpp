// log: temperatures with timestamps, one line per round and port.
#include <QDateTime>

#include "ctl/commands.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/logrounds.h"
#include "ctl/logrows.h"
#include "ctl/toolcontext.h"
#include "module/modulesession.h"
#include "module/temperaturecsv.h"
#include "platform/terminal.h"
#include "platform/terminationsignal.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"
#include "protocol/stationlist.h"

namespace tq::ctl {

namespace {

// The longest wait between rounds: a day.
constexpr qint64 kLongestIntervalMs = 86400 * 1000;

// "1,3-8" as channel indices 0..7; nothing when it does not read.
std::optional<QList<int>> ChannelList(const QString& text) {
    // Indices are gathered in the order typed, then sorted: "3,1-2" gives 2, 0, 1 and ends as 0,
    // 1, 2.
    QList<int> channels;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        // A single number is its own first and last end, so "5" runs through the range code as
        // 5-5; "1-2-3" has three ends and is refused.
        const QStringList ends = piece.trimmed().split(QLatin1Char('-'));
        if (ends.size() > 2) return std::nullopt;
        const auto number = [](const QString& t) -> std::optional<int> {
            // Tested first, so that a fraction is refused and not rounded to a channel.
            if (!ReadsAsWholeNumber(t)) return std::nullopt;
            const auto n = ScaledRoundHalfEven(t, 0, 1, ChannelCount);
            return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        };
        const auto a = number(ends.first());
        const auto b = number(ends.last());
        // A reversed range such as "8-3" is an error, not an empty selection.
        if (!a || !b || *a > *b) return std::nullopt;
        // Channels count from 1 for the user and from 0 here; one covered twice, as in "1-3,2", is
        // taken once.
        for (int c = *a; c <= *b; ++c)
            if (!channels.contains(c - 1)) channels << c - 1;
    }
    std::sort(channels.begin(), channels.end());
    return channels;
}

}  // namespace

// Checks the options, opens the CSV file, gives each port to LogRounds and then runs rounds until
// the count is reached or an interrupt comes. Rows leave through one sink, which serves every
// output chosen.
int RunLog(ToolContext& ctx) {
    if (ctx.args().positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("log takes no arguments"));
    // In whole milliseconds from the digits themselves: no NaN, no infinity,
    // nothing that overflows on the way.
    qint64 intervalMs = 1000;
    if (ctx.args().has(QStringLiteral("interval"))) {
        // Read at three decimals: "0.5" becomes 500. Zero is allowed and makes the rounds follow
        // each other without a wait.
        const auto ms = ScaledRoundHalfEven(ctx.args().value(QStringLiteral("interval")), 3, 0,
                                            kLongestIntervalMs);
        if (!ms) return ctx.fail(ExitUsage, QStringLiteral("--interval must be 0..86400 seconds"));
        intervalMs = *ms;
    }
    // -1 stands for no limit; --count itself cannot give it, as its range starts at 1.
    qint64 count = -1;
    if (ctx.args().has(QStringLiteral("count"))) {
        const QString t = ctx.args().value(QStringLiteral("count"));
        const auto n = WholeNumberIn(t, 1, 1000000000);
        if (!n) return ctx.fail(ExitUsage, QStringLiteral("--count must be 1..1000000000"));
        count = *n;
    }
    QList<int> channels{0, 1, 2, 3, 4, 5, 6, 7};
    if (ctx.args().has(QStringLiteral("channels"))) {
        const auto list = ChannelList(ctx.args().value(QStringLiteral("channels")));
        if (!list)
            return ctx.fail(ExitUsage,
                            QStringLiteral("--channels must list channels 1..8, e.g. 1,3-8"));
        channels = *list;
    }
    const bool hires = ctx.args().has(QStringLiteral("hires"));
    // The stations for ports that bring no list of their own.
    QList<int> stations{ctx.station};
    if (ctx.args().has(QStringLiteral("stations"))) {
        if (ctx.args().has(QStringLiteral("station")))
            return ctx.fail(ExitUsage,
                            QStringLiteral("--station and --stations exclude each other"));
        QString why;
        const auto list = StationListOf(ctx.args().value(QStringLiteral("stations")), &why);
        if (!list) return ctx.fail(ExitUsage, QStringLiteral("--stations: %1").arg(why));
        stations = *list;
    }
    const auto ports = ctx.choosePorts(true, false);
    if (!ports) return ctx.lastExit;

    const bool json = ctx.args().has(QStringLiteral("json"));
    // "--csv -": the CSV is standard output's, so are JSON lines; the text
    // rows then go to stderr, and only when a person reads it there.
    const bool csvOut = ctx.args().value(QStringLiteral("csv")) == QLatin1String("-");
    // Two formats mixed on one stream could be read by neither kind of reader.
    if (csvOut && json)
        return ctx.fail(ExitUsage, QStringLiteral("--csv - and --json both want standard output; "
                                                  "give --csv a file"));
    TemperatureCsvFile csv;
    if (ctx.args().has(QStringLiteral("csv")) && !csvOut) {
        const QString path = ctx.args().value(QStringLiteral("csv"));
        if (path.isEmpty())
            return ctx.fail(ExitUsage, QStringLiteral("--csv needs a file name (or - for "
                                                      "standard output)"));
        // Said once a spell (the header's own write included): the rows are
        // held meanwhile, not dropped.
        csv.setFailureSink([&ctx](const FileProblem& p) {
            ctx.fail(ExitFileError, QStringLiteral("cannot write to %1; rows are held (up to %2) "
                                                   "until it takes them again")
                                        .arg(p.text(), ByteSizeText(LineAppender::HoldLimitBytes)));
        });
        csv.setRecoverySink([&ctx, path](qint64 rows) {
            ctx.err() << "tq7420ctl: " << path << ": " << rows << " held rows written\n";
            ctx.err().flush();
        });
        FileProblem problem;
        // Opened after both sinks are set, because writing the header can already fail and must be
        // reported.
        if (!csv.open(path, &problem))
            return ctx.fail(ExitFileError, QStringLiteral("cannot write %1").arg(problem.text()));
    }
    // A port that does not open, or is lost, is tried again while the others
    // go on (LogRounds, ReconnectingLine).
    QTextStream* text = &ctx.out();
    if (csvOut || json) text = Terminal::ErrorIsTerminal() ? &ctx.err() : nullptr;
    if (csvOut) ctx.out() << TemperatureCsvHeader() << "\n" << Qt::flush;
    // Holds `csv` and `ctx` by reference: both are declared before `rounds` and so outlive it.
    // Each row is flushed, so that a program reading the pipe gets it when it is made, not when a
    // buffer fills.
    const auto sink = [&ctx, &csv, text, csvOut, json, channels](const TemperatureRow& row) {
        if (text) *text << LogTextLine(row, channels, ctx.language) << "\n" << Qt::flush;
        if (csvOut) ctx.out() << TemperatureCsvLine(row) << "\n" << Qt::flush;
        if (json) ctx.out() << LogJsonLine(row, channels) << "\n" << Qt::flush;
        if (csv.isOpen()) csv.write(row);
    };
    LogRounds rounds(LogReading{channels, hires, ctx.transactions}, ctx.clock(), ctx.err(), sink);
    // Settings and stations given with a port win over the common ones, so ports with different
    // speeds can share one log.
    for (int i = 0; i < ports->ports.size(); ++i)
        rounds.addLine(ctx.makeLink(*ports, i), ports->lines.at(i).value_or(ctx.line),
                       ports->stations.at(i).isEmpty() ? stations : ports->stations.at(i));
    // Ctrl+C or SIGTERM ends the round in flight at once, its unread rows
    // noted as cancelled.
    StopOnInterrupt interrupts([&ctx] { ctx.haltLines(); });
    rounds.start();

    // The flag is tested before each round, and also after a wait that an interrupt has cut short.
    for (qint64 round = 0;
         (count < 0 || round < count) && !TerminationSignal::instance().isRequested(); ++round) {
        // The interval runs from start to start: with 1000 ms, a round of 300 ms is followed by a
        // wait of 700. A round of 1200 ms is followed by the next at once, and the lost time is
        // not made up.
        const quint32 roundStart = ctx.clock().tickCount();
        rounds.round();
        // Leaves before the wait, so the command does not sit out an interval after its last
        // round.
        if (count >= 0 && round + 1 >= count) break;
        const qint64 spent = elapsedTicks(roundStart, ctx.clock().tickCount());
        // The cast cannot overflow: the longest interval is 86400000 ms, well within an int.
        if (spent < intervalMs) WaitOnEventLoop(ctx.clock(), static_cast<int>(intervalMs - spent));
    }
    // Reached after an interrupt as well, so a log stopped by hand still gets its summary.
    rounds.summarize();
    // Closing tells how many rows never reached the file. Lost rows decide the exit code, even
    // when every station answered.
    if (csv.isOpen())
        if (const qint64 lost = csv.close(); lost > 0)
            return ctx.fail(ExitFileError, QStringLiteral("%1 rows were not written to %2")
                                               .arg(lost)
                                               .arg(ctx.args().value(QStringLiteral("csv"))));
    // An interrupt has no code of its own here; the result depends on what the rounds read.
    return rounds.exitCode();
}

}  // namespace tq::ctl
