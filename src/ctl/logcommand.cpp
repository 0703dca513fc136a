// log: temperatures with timestamps, one line per round and port.
#include <QDateTime>

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/toolcontext.h"
#include "module/modulesession.h"
#include "module/temperaturecsv.h"
#include "platform/terminationsignal.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"

namespace tq::ctl {

namespace {

// The longest wait between rounds: a day.
constexpr qint64 kLongestIntervalMs = 86400 * 1000;

// "1,3-8" as channel indices 0..7; nothing when it does not read.
std::optional<QList<int>> ChannelList(const QString& text) {
    QList<int> channels;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QStringList ends = piece.trimmed().split(QLatin1Char('-'));
        if (ends.size() > 2) return std::nullopt;
        const auto number = [](const QString& t) -> std::optional<int> {
            if (!ReadsAsWholeNumber(t)) return std::nullopt;
            const auto n = ScaledRoundHalfEven(t, 0, 1, ChannelCount);
            return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        };
        const auto a = number(ends.first());
        const auto b = number(ends.last());
        if (!a || !b || *a > *b) return std::nullopt;
        for (int c = *a; c <= *b; ++c)
            if (!channels.contains(c - 1)) channels << c - 1;
    }
    std::sort(channels.begin(), channels.end());
    return channels;
}

// One line's reading of a round on the event loop: the temperature block,
// then the high-resolution block when asked for, one transaction at a time.
class LineReader {
public:
    using Done = std::function<void(const TemperatureRow& row)>;

    LineReader(ModuleLink& link, int station, TransactionOptions options, QList<int> channels,
               bool wantsLow, bool wantsHigh, bool hires)
        : link_(link),
          session_(link.engine(), station, options),
          channels_(std::move(channels)),
          wantsLow_(wantsLow),
          wantsHigh_(wantsHigh),
          hires_(hires) {}

    void read(Done done) {
        auto row = std::make_shared<TemperatureRow>();
        row->time = TimestampText(QDateTime::currentDateTime());
        row->port = link_.label();
        row->station = session_.station();
        if (!wantsLow_) return readHigh(row, std::move(done));
        send(RegisterId::ChannelTemperature,
             [this, row, done = std::move(done)](const TransactionResult& result) {
                 if (result.ok()) {
                     for (int c : channels_)
                         if (!hires_ || c >= HighResChannelCount)
                             row->cells[c] =
                                 TenthsTextAt(result.reply, 3 + 2 * c, true).value_or(QString());
                 } else {
                     row->note = DescribeResult(result);
                 }
                 readHigh(row, done);
             });
    }

private:
    void readHigh(const std::shared_ptr<TemperatureRow>& row, Done done) {
        if (!wantsHigh_) return done(*row);
        send(RegisterId::HighResTemperature,
             [this, row, done = std::move(done)](const TransactionResult& result) {
                 if (result.ok()) {
                     for (int c : channels_)
                         if (c < HighResChannelCount)
                             row->cells[c] =
                                 HundredthsTextAt(result.reply, 3 + 4 * c).value_or(QString());
                 } else if (row->note.isEmpty()) {
                     row->note = DescribeResult(result);
                 }
                 done(*row);
             });
    }
    void send(RegisterId id, ModuleSession::SendDone done) {
        session_.send(ReadBlockRequestBytes(static_cast<quint8>(session_.station()), id),
                      SessionStep::ReadGroup(id), true, std::move(done));
    }

    ModuleLink& link_;
    ModuleSession session_;
    QList<int> channels_;
    bool wantsLow_;
    bool wantsHigh_;
    bool hires_;
};

}  // namespace

int RunLog(ToolContext& ctx) {
    if (ctx.args().positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("log takes no arguments"));
    // In whole milliseconds from the digits themselves: no NaN, no infinity,
    // nothing that overflows on the way.
    qint64 intervalMs = 1000;
    if (ctx.args().has(QStringLiteral("interval"))) {
        const auto ms = ScaledRoundHalfEven(ctx.args().value(QStringLiteral("interval")), 3, 0,
                                            kLongestIntervalMs);
        if (!ms) return ctx.fail(ExitUsage, QStringLiteral("--interval must be 0..86400 seconds"));
        intervalMs = *ms;
    }
    qint64 count = -1;
    if (ctx.args().has(QStringLiteral("count"))) {
        const QString t = ctx.args().value(QStringLiteral("count"));
        const auto n =
            ReadsAsWholeNumber(t) ? ScaledRoundHalfEven(t, 0, 1, 1000000000) : std::nullopt;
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
    const auto ports = ctx.choosePorts(true, false);
    if (!ports) return ctx.lastExit;

    TemperatureCsvFile csv;
    if (ctx.args().has(QStringLiteral("csv"))) {
        const QString path = ctx.args().value(QStringLiteral("csv"));
        if (path.isEmpty()) return ctx.fail(ExitUsage, QStringLiteral("--csv needs a file name"));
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
        if (!csv.open(path, &problem))
            return ctx.fail(ExitFileError, QStringLiteral("cannot write %1").arg(problem.text()));
    }
    // The ports open one after another (a network port's connection is
    // waited for on a loop of its own); then every round reads them at once.
    std::vector<std::unique_ptr<LineReader>> readers;
    const bool wantsLow = std::any_of(channels.begin(), channels.end(),
                                      [&](int c) { return !hires || c >= HighResChannelCount; });
    const bool wantsHigh = hires && std::any_of(channels.begin(), channels.end(),
                                                [](int c) { return c < HighResChannelCount; });
    for (int i = 0; i < ports->ports.size(); ++i) {
        ModuleLink* link = ctx.openLink(*ports, i, ctx.line);
        if (!link) return ctx.lastExit;
        readers.push_back(std::make_unique<LineReader>(*link, ctx.station, ctx.transactions,
                                                       channels, wantsLow, wantsHigh, hires));
    }
    TerminationSignal::instance().install();

    for (qint64 round = 0;
         (count < 0 || round < count) && !TerminationSignal::instance().isRequested(); ++round) {
        const quint32 roundStart = ctx.clock().tickCount();
        // Rows are printed in the ports' order, each as soon as those before it are.
        std::vector<std::optional<TemperatureRow>> rows(readers.size());
        size_t printed = 0;
        const auto printReady = [&] {
            for (; printed < rows.size() && rows[printed]; ++printed) {
                const TemperatureRow& r = *rows[printed];
                QString line = QStringLiteral("%1 %2 %3").arg(r.time, r.port).arg(r.station);
                for (int c : channels)
                    line += QStringLiteral(" ch%1=%2")
                                .arg(c + 1)
                                .arg(r.cells[c].isEmpty() ? QStringLiteral("-") : r.cells[c]);
                if (!r.note.isEmpty()) line += QStringLiteral(" (") + r.note + QLatin1Char(')');
                ctx.out() << line << "\n";
                ctx.out().flush();
                csv.write(r);
            }
        };
        QList<Started> lines;
        for (size_t i = 0; i < readers.size(); ++i)
            lines << [&, i](const std::function<void()>& done) {
                readers[i]->read([&, i, done](const TemperatureRow& row) {
                    rows[i] = row;
                    printReady();
                    done();
                });
            };
        WaitUntilAllDone(lines);
        if (count >= 0 && round + 1 >= count) break;
        const qint64 spent = elapsedTicks(roundStart, ctx.clock().tickCount());
        if (spent < intervalMs) WaitOnEventLoop(ctx.clock(), static_cast<int>(intervalMs - spent));
    }
    if (csv.isOpen())
        if (const qint64 lost = csv.close(); lost > 0)
            return ctx.fail(ExitFileError, QStringLiteral("%1 rows were not written to %2")
                                               .arg(lost)
                                               .arg(ctx.args().value(QStringLiteral("csv"))));
    return ExitDone;
}

}  // namespace tq::ctl
