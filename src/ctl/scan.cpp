// scan: ports x baud rates x parities, or a sweep of station numbers.
#include <unistd.h>

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/scanner.h"
#include "ctl/toolcontext.h"
#include "link/replyframer.h"
#include "platform/terminationsignal.h"
#include "protocol/numbertext.h"

namespace tq::ctl {

namespace {

// A scan waits only as long as each reply needs at its rate: the line time
// of probe and reply, and this much for the module and the adapter.
constexpr int kScanAllowanceMs = 50;
constexpr int kProbeLength = 8;
constexpr int kProbeReplyLength = 15;

// A progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    Progress(QTextStream& err, int total) : err_(err), total_(total), shown_(::isatty(2) == 1) {}
    ~Progress() {
        if (shown_ && drawn_) err_ << "\r" << QString(60, QLatin1Char(' ')) << "\r" << Qt::flush;
    }
    void step(const QString& what) {
        ++done_;
        if (!shown_ || total_ <= 0) return;
        const int width = 30;
        const int filled = done_ * width / total_;
        err_ << "\r[" << QString(filled, QLatin1Char('#'))
             << QString(width - filled, QLatin1Char('.')) << "] " << what.left(24).leftJustified(24)
             << Qt::flush;
        drawn_ = true;
    }
    // Clears the bar so that a line can be printed.
    void clear() {
        if (shown_ && drawn_) err_ << "\r" << QString(60, QLatin1Char(' ')) << "\r" << Qt::flush;
    }

private:
    QTextStream& err_;
    int total_;
    int done_ = 0;
    bool shown_;
    bool drawn_ = false;
};

std::optional<QList<qint32>> BaudList(ToolContext& ctx) {
    QList<qint32> bauds;
    if (!ctx.args().has(QStringLiteral("bauds"))) {
        for (const QString& text : BaudTextsOnPc()) bauds << text.toInt();
        return bauds;
    }
    for (const QString& piece : ctx.args().value(QStringLiteral("bauds")).split(QLatin1Char(','))) {
        const auto baud = ToolContext::BaudOf(piece);
        if (!baud || !BaudTextsOnPc().contains(QString::number(*baud))) {
            ctx.fail(ExitUsage, QStringLiteral("--bauds: '%1' is not a module rate the PC has (%2)")
                                    .arg(piece, BaudTextsOnPc().join(QLatin1Char(','))));
            return std::nullopt;
        }
        bauds << *baud;
    }
    return bauds;
}

std::optional<QList<int>> ParityList(ToolContext& ctx) {
    if (!ctx.args().has(QStringLiteral("parities"))) return QList<int>{0, 2, 1};
    QList<int> parities;
    for (const QString& piece :
         ctx.args().value(QStringLiteral("parities")).split(QLatin1Char(','))) {
        const auto parity = ToolContext::ParityOf(piece);
        if (!parity) {
            ctx.fail(ExitUsage,
                     QStringLiteral("--parities: '%1' is not none, odd or even").arg(piece));
            return std::nullopt;
        }
        parities << *parity;
    }
    return parities;
}

// "A-B" or "N", within 1..255; nothing after a message.
std::optional<QPair<int, int>> StationRange(ToolContext& ctx) {
    const QString text = ctx.args().value(QStringLiteral("stations")).trimmed();
    const QStringList ends = text.split(QLatin1Char('-'));
    const auto end = [](const QString& t) -> std::optional<int> {
        if (!ReadsAsWholeNumber(t)) return std::nullopt;
        const auto n = ScaledRoundHalfEven(t, 0, 1, 255);
        return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
    };
    const auto a = ends.size() <= 2 ? end(ends.first()) : std::nullopt;
    const auto b = ends.size() == 2 ? end(ends.last()) : a;
    if (!a || !b || *a > *b) {
        ctx.fail(ExitUsage, QStringLiteral("--stations must be A-B within 1..255"));
        return std::nullopt;
    }
    return QPair<int, int>{*a, *b};
}

}  // namespace

int RunScan(ToolContext& ctx) {
    if (ctx.args().positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("scan takes no arguments"));
    const auto bauds = BaudList(ctx);
    if (!bauds) return ctx.lastExit;
    const auto parities = ParityList(ctx);
    if (!parities) return ctx.lastExit;
    std::optional<QPair<int, int>> stations;
    if (ctx.args().has(QStringLiteral("stations"))) {
        stations = StationRange(ctx);
        if (!stations) return ctx.lastExit;
    }
    const bool named =
        ctx.args().has(QStringLiteral("port")) || ctx.args().has(QStringLiteral("port-file"));
    const auto ports = ctx.choosePorts(true, true);
    if (!ports) return ctx.lastExit;
    TerminationSignal::instance().install();

    const int perSetting = stations ? stations->second - stations->first + 1 : 1;
    Progress progress(ctx.err(), static_cast<int>(ports->ports.size() * bauds->size() *
                                                  parities->size() * perSetting));
    // The ports open one after another (a network port's connection is
    // waited for on a loop of its own); the ports of the map that do not
    // open are left out quietly.
    struct PortScan {
        ModuleLink* link = nullptr;
        std::unique_ptr<Scanner> scanner;
        bool found = false;  // the probe to station 00 reaches one module a line
    };
    std::vector<PortScan> scans;
    const LineSettings first{bauds->first(), parities->first(), ctx.line.stopBits};
    for (int i = 0; i < ports->ports.size() && !TerminationSignal::instance().isRequested(); ++i)
        if (ModuleLink* link = ctx.openLink(*ports, i, first, !named)) {
            scans.emplace_back();
            scans.back().link = link;
        }
    const int firstStation = stations ? stations->first : 0;
    const int lastStation = stations ? stations->second : 0;
    int found = 0;
    // Each setting in turn on every port at once: the ports reopen at it one
    // after another, then each line sweeps its stations while the others do.
    for (qint32 baud : *bauds) {
        for (int parity : *parities) {
            if (TerminationSignal::instance().isRequested()) break;
            const LineSettings at{baud, parity, ctx.line.stopBits};
            TransactionOptions options = ctx.transactions;
            if (!ctx.args().has(QStringLiteral("retries"))) options.retries = 0;
            if (options.firstByteTimeoutMs == 0)
                options.firstByteTimeoutMs =
                    LineTiming::FirstByteTimeoutMs(kProbeLength, kProbeReplyLength, baud) -
                    LineTiming::ReplyAllowanceMs + kScanAllowanceMs;
            std::function<void(PortScan&, int, const std::function<void()>&)> sweep;
            sweep = [&](PortScan& scan, int s, const std::function<void()>& done) {
                if (s > lastStation || TerminationSignal::instance().isRequested() ||
                    (scan.found && !stations))
                    return done();
                progress.step(
                    QStringLiteral("%1 %2").arg(scan.link->label(), LineSettingsText(at)));
                scan.scanner->startProbe(
                    at, s, [&, s, done](const std::optional<FoundModule>& module) {
                        if (module) {
                            ++found;
                            scan.found = true;
                            progress.clear();
                            ctx.out() << module->port << "  " << LineSettingsText(module->line)
                                      << "  station " << module->station << "  id "
                                      << module->hardwareId << "\n";
                            ctx.out().flush();
                        }
                        sweep(scan, s + 1, done);
                    });
            };
            QList<Started> lines;
            for (PortScan& scan : scans) {
                if (scan.found && !stations) continue;
                scan.scanner = std::make_unique<Scanner>(*scan.link, options);
                if (!scan.scanner->openAt(at)) continue;
                lines << [&sweep, &scan, firstStation](const std::function<void()>& done) {
                    sweep(scan, firstStation, done);
                };
            }
            WaitUntilAllDone(lines);
        }
    }
    for (PortScan& scan : scans) scan.link->close();
    if (found == 0) return ctx.fail(ExitNoReply, QStringLiteral("no module answered"));
    return ExitDone;
}

}  // namespace tq::ctl
