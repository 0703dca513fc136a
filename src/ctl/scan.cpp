// scan: ports x baud rates x parities, or a sweep of station numbers.

#include <QDateTime>

#include "ctl/commands.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/scandocument.h"
#include "ctl/scanner.h"
#include "ctl/scanoptions.h"
#include "ctl/toolcontext.h"
#include "link/replyframer.h"
#include "platform/terminal.h"
#include "platform/terminationsignal.h"
#include "protocol/stationlist.h"

namespace tq::ctl {

namespace {

// A progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    Progress(QTextStream& err, int total)
        : err_(err), total_(total), shown_(Terminal::ErrorIsTerminal()) {}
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

}  // namespace

int RunScan(ToolContext& ctx) {
    if (ctx.args().positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("scan takes no arguments"));
    const auto settings = LineSettingsToTry(ctx);
    if (!settings) return ctx.lastExit;
    const bool sweeping = ctx.args().has(QStringLiteral("stations"));
    QList<int> stations{0};  // the probe to station 00
    if (sweeping) {
        QString why;
        const auto list = StationListOf(ctx.args().value(QStringLiteral("stations")), &why);
        if (!list)
            return ctx.fail(ExitUsage, QStringLiteral("--stations: %1 (e.g. 1-32)").arg(why));
        stations = *list;
    }
    const bool json = ctx.args().has(QStringLiteral("json"));
    const bool named =
        ctx.args().has(QStringLiteral("port")) || ctx.args().has(QStringLiteral("port-file"));
    const auto ports = ctx.choosePorts(true, true);
    if (!ports) return ctx.lastExit;
    // Ctrl+C or SIGTERM ends the probes in flight at once.
    StopOnInterrupt interrupts([&ctx] { ctx.haltLines(); });
    const QDateTime began = QDateTime::currentDateTime();

    Progress progress(ctx.err(),
                      static_cast<int>(ports->ports.size() * settings->size() * stations.size()));
    // The ports open one after another (a network port's connection is
    // waited for on a loop of its own); the ports of the map that do not
    // open are left out quietly.
    struct PortScan {
        ModuleLink* link = nullptr;
        std::unique_ptr<Scanner> scanner;
        bool found = false;    // the probe to station 00 reaches one module a line
        QStringList collided;  // the line settings where replies to station 00 collided
    };
    std::vector<PortScan> scans;
    for (int i = 0; i < ports->ports.size() && !TerminationSignal::instance().isRequested(); ++i)
        if (ModuleLink* link = ctx.openLink(*ports, i, settings->first(), !named)) {
            scans.emplace_back();
            scans.back().link = link;
        }
    QList<FoundModule> found;
    // Each setting in turn on every port at once: the ports reopen at it one
    // after another, then each line sweeps its stations while the others do.
    for (const LineSettings& at : *settings) {
        if (TerminationSignal::instance().isRequested()) break;
        const TransactionOptions options = ProbeOptions(ctx, at.baud);
        std::function<void(PortScan&, qsizetype, const std::function<void()>&)> sweep;
        sweep = [&](PortScan& scan, qsizetype i, const std::function<void()>& done) {
            if (i >= stations.size() || TerminationSignal::instance().isRequested() ||
                (scan.found && !sweeping))
                return done();
            progress.step(QStringLiteral("%1 %2").arg(scan.link->label(), LineSettingsText(at)));
            scan.scanner->startProbe(
                at, stations.at(i), [&, i, done](const std::optional<FoundModule>& module) {
                    if (scan.scanner->repliesCollided()) scan.collided << LineSettingsText(at);
                    if (module) {
                        found << *module;
                        scan.found = true;
                        progress.clear();
                        if (!json) {
                            ctx.out() << module->port << "  " << LineSettingsText(module->line)
                                      << "  station " << module->station << "  id "
                                      << module->hardwareId << "\n";
                            ctx.out().flush();
                        }
                    }
                    sweep(scan, i + 1, done);
                });
        };
        QList<Started> lines;
        for (PortScan& scan : scans) {
            if (scan.found && !sweeping) continue;
            scan.scanner = std::make_unique<Scanner>(*scan.link, options);
            if (!scan.scanner->openAt(at)) continue;
            lines << [&sweep, &scan](const std::function<void()>& done) { sweep(scan, 0, done); };
        }
        WaitUntilAllDone(lines);
    }
    for (PortScan& scan : scans) scan.link->close();
    progress.clear();
    if (json) ctx.out() << QString::fromUtf8(WriteScanDocument(found, began));
    // Several modules answer station 00 at once and garble each other: say
    // so, and how to find them, rather than that nobody answered.
    bool collisions = false;
    for (const PortScan& scan : scans) {
        if (scan.found || scan.collided.isEmpty()) continue;
        collisions = true;
        ctx.fail(ExitNoReply,
                 QStringLiteral("%1: at %2 the replies to station 00 collided: several modules on "
                                "the line answer it at once; sweep their stations instead with "
                                "--stations 1-254")
                     .arg(scan.link->label(), scan.collided.join(QStringLiteral(", "))));
    }
    if (found.isEmpty() && collisions) return ExitNoReply;
    if (found.isEmpty()) return ctx.fail(ExitNoReply, QStringLiteral("no module answered"));
    return ExitDone;
}

}  // namespace tq::ctl
