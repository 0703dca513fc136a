/*
 * Runs the gateway from its configuration file: polling, the HTTP pages, the Modbus TCP face and
 * the MQTT output, with progress told to the service manager. start() binds the faces before the
 * first poll; reload() reads the same file again and changes only what differs; stop() drains the
 * lines, then the MQTT output, then emits finished. config_ holds the configuration in use, and
 * the pages, the status line and the MQTT start read it. The flags running_, stopping_ and
 * finished_ decide which of these calls still have an effect.
 */
#include "gateway/gatewayservice.h"

#include <QDateTime>

#include "gateway/metricsserver.h"
#include "gateway/modbustcpserver.h"
#include "gateway/mqttoutput.h"
#include "gateway/mqtttransport.h"
#include "gateway/servicelog.h"
#include "gateway/statuspage.h"
#include "gateway/systemdnotifier.h"
#include "platform/appinfo.h"

namespace tq::gateway {

namespace {

// HOST:PORT, an IPv6 host in brackets; `port` when given is the one bound
// (the one asked for unless that was 0).
QString Address(const MetricsConfig& where, quint16 port = 0) {
    // With port 0 in the configuration the system picks one, and the bound port is what a reader
    // needs: host ::1 bound at 40123 gives [::1]:40123.
    const quint16 shown = port ? port : where.port;
    return where.host.contains(QLatin1Char(':'))
               ? QStringLiteral("[%1]:%2").arg(where.host).arg(shown)
               : QStringLiteral("%1:%2").arg(where.host).arg(shown);
}

// The status page may run no script but its own, load nothing from
// elsewhere and be framed by nobody.
constexpr char PageSecurity[] =
    "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
    "style-src 'unsafe-inline'; img-src data:; connect-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

int ModuleCount(const GatewayConfig& config) {
    int count = 0;
    for (const LineConfig& line : config.lines) count += int(line.modules.size());
    return count;
}

// "1 line, 3 modules".
QString Counted(qsizetype count, const char* one, const char* many) {
    // Zero takes the plural: "0 modules".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString LinesAndModules(const GatewayConfig& config) {
    return Counted(config.lines.size(), "line", "lines") + QStringLiteral(", ") +
           Counted(ModuleCount(config), "module", "modules");
}

}  // namespace

GatewayService::GatewayService(Clock& clock, LibraryFactory libraries, ServiceNotifier& notifier,
                               ServiceLog& log, QObject* parent)
    : QObject(parent),
      clock_(clock),
      notifier_(notifier),
      log_(log),
      poller_(std::make_unique<GatewayPoller>(clock, std::move(libraries))) {
    facts_.version = ProgramVersion();
    // Connected before any line exists, so that what the first apply() logs is not lost.
    connect(poller_.get(), &GatewayPoller::logLine, this,
            [this](int priority, const QString& text) { log_.write(priority, text); });
    connect(poller_.get(), &GatewayPoller::lineChanged, this, [this] { sendStatus(); });
}

GatewayService::~GatewayService() = default;

// Returns an exit code when it cannot run, nothing once it does. After a failure running_ is still
// false, so reload() does nothing and stop() finishes at once.
std::optional<int> GatewayService::start(const QString& configPath, bool trace) {
    configPath_ = configPath;
    facts_.startedAtMs = QDateTime::currentMSecsSinceEpoch();
    const ConfigResult result = ReadGatewayConfig(configPath);
    // The first read counts as a reload on the status page, but not for the gap in reload(): the
    // first SIGHUP is served without delay.
    facts_.lastReloadAtMs = QDateTime::currentMSecsSinceEpoch();
    logProblems(result);
    if (!result.config) {
        log_.error(QStringLiteral("%1: invalid configuration; nothing started").arg(configPath));
        return int(ExitInvalid);
    }
    config_ = *result.config;

    // Both are functions rather than values, so each call builds its answer from the poller's
    // state at that moment.
    metrics_ = std::make_unique<MetricsServer>(
        clock_, [this] { return pageWriter_.page(poller_->state(), clock_.tickCount(), facts()); },
        [this] { return HealthOf(poller_->state()); });
    connect(metrics_.get(), &MetricsServer::logLine, this,
            [this](int priority, const QString& text) { log_.write(priority, text); });
    metrics_->route("/", [this] {
        return HttpAnswer{200, "text/html; charset=utf-8", StatusPage(status()), {PageSecurity}};
    });
    metrics_->route("/api/state", [this] {
        return HttpAnswer{200, "application/json", StatusJson(status()), {}};
    });
    // The routes are in place before the port opens, so the first request already finds them.
    if (!listen(config_.metrics)) return int(ExitNoMetricsPort);

    log_.info(QStringLiteral("tq7420-gateway %1 (%2): %3; metrics at http://%4/metrics")
                  .arg(facts_.version, config_.id, LinesAndModules(config_),
                       Address(config_.metrics, metricsPort())));
    if (!applyModbus(config_)) return int(ExitNoModbusPort);
    // Must come before apply(): makeLine() hands the flag to each poller as it is built.
    poller_->setTrace(trace);
    // The output listens before the first reading is taken.
    startMqtt();
    poller_->apply(config_);
    // Set after apply(), so line changes during the start send no status of their own; the
    // sendStatus() below tells the whole.
    running_ = true;
    // Sent whether or not a line is up: a port that does not open is retried by its poller and
    // does not fail the start.
    notifier_.notify("READY=1");
    sendStatus();
    startWatchdog();
    return std::nullopt;
}

// Limits how often the file is read: the first call runs at once, one inside the gap is put off to
// its end, and more calls in the meantime are dropped, as the pending one will read the newest
// file anyway.
void GatewayService::reload() {
    if (!running_ || stopping_ || reloadPending_) return;
    const quint32 now = clock_.tickCount();
    const quint32 since = elapsedTicks(lastReloadTick_, now);
    if (reloadedOnce_ && since < quint32(ReloadGapMs)) {
        // A storm of SIGHUPs is one reload, at the end of the gap.
        reloadPending_ = true;
        // Made and connected once, then reused; a second connection would reload twice per tick.
        if (!reloadTimer_) {
            reloadTimer_ = clock_.createTimer();
            connect(reloadTimer_.get(), &Timer::tick, this, [this] {
                // The timer repeats until stopped, and this makes it fire once.
                reloadTimer_->stop();
                reloadPending_ = false;
                // A stop may have begun while the reload was waiting.
                if (running_ && !stopping_) reloadNow();
            });
        }
        // Only the rest of the gap: were it 5000 ms with 1200 gone, the timer would run 3800. The
        // test above keeps the unsigned difference over zero.
        reloadTimer_->setInterval(int(quint32(ReloadGapMs) - since));
        reloadTimer_->start();
        return;
    }
    reloadNow();
}

// Reads the file and moves the running parts to it, each only as far as it differs. A file that
// does not parse changes nothing but the reported result.
void GatewayService::reloadNow() {
    reloadedOnce_ = true;
    // The gap counts from the start of a reload, not from its end.
    lastReloadTick_ = clock_.tickCount();
    // systemd takes the time stamp to match this reload to its request, and regards the service as
    // reloading until READY=1 follows, so that is sent after a failed reload too.
    notifier_.notify("RELOADING=1\nMONOTONIC_USEC=" +
                     QByteArray::number(notifier_.monotonicUsec()));
    log_.info(QStringLiteral("%1: reloading").arg(configPath_));
    const ConfigResult result = ReadGatewayConfig(configPath_);
    facts_.lastReloadAtMs = QDateTime::currentMSecsSinceEpoch();
    logProblems(result);
    if (!result.config) {
        log_.error(
            QStringLiteral("%1: invalid configuration; the running one stays").arg(configPath_));
        facts_.lastReloadOk = false;
    } else {
        // A copy, as an address that cannot be bound is replaced in it before it becomes config_.
        GatewayConfig next = *result.config;
        bool ok = true;
        if (next.metrics != config_.metrics) {
            if (listen(next.metrics)) {
                log_.info(QStringLiteral("metrics now at http://%1/metrics")
                              .arg(Address(next.metrics, metricsPort())));
            } else {
                // Back to the address that worked, so that the page stays
                // scraped; the next reload tries the new one again.
                listen(config_.metrics);
                // config_ must name the address in use; otherwise the next reload of the same file
                // would see no difference and not try again.
                next.metrics = config_.metrics;
                ok = false;
            }
        }
        if (!applyModbus(next)) {
            // The address that worked stays; the next reload tries again.
            if (next.modbusTcp && config_.modbusTcp) {
                next.modbusTcp->host = config_.modbusTcp->host;
                next.modbusTcp->port = config_.modbusTcp->port;
            }
            ok = false;
        }
        // A running output judges for itself whether it can carry on; with none running, an [mqtt]
        // table in the new file is enough to start one.
        const bool mqttChanged = mqtt_ ? mqtt_->needsRestartFor(next) : next.mqtt.has_value();
        // Before the poller's apply(), so the output knows the new lines when signals about them
        // arrive.
        if (mqtt_ && !mqttChanged) mqtt_->setLines(next);
        poller_->apply(next);
        // Must come before stopMqtt(): without a running output that calls back at once, and
        // startMqtt() reads config_.
        config_ = next;
        facts_.lastReloadOk = ok;
        if (mqttChanged)
            stopMqtt(
                [this] {
                    // The old output may take a while to close, and a stop in that time must not
                    // be followed by a new one.
                    if (!stopping_) startMqtt();
                },
                next.mqtt ? std::optional<GatewayConfig>(next) : std::nullopt);
        log_.info(QStringLiteral("%1: reloaded: %2").arg(configPath_, LinesAndModules(config_)));
    }
    notifier_.notify("READY=1");
    // Forgetting the last text makes the status go out again even if it reads the same as before.
    lastStatus_.clear();
    sendStatus();
}

// Safe to call twice; the second call returns. The exit comes through finished, possibly before
// stop() returns when nothing is running.
void GatewayService::stop() {
    if (stopping_ || finished_) return;
    stopping_ = true;
    notifier_.notify("STOPPING=1");
    if (!running_) {
        finish(ExitClean);
        return;
    }
    log_.info(QStringLiteral("stopping: the lines finish their transactions"));
    // The grace covers the whole chain below, lines and MQTT output together, as only finish()
    // ends the timer.
    stopGrace_ = clock_.createTimer();
    stopGrace_->setInterval(StopGraceMs);
    connect(stopGrace_.get(), &Timer::tick, this, [this] {
        log_.warning(
            QStringLiteral("a line did not finish its transaction in %1 s; stopping anyway")
                .arg(StopGraceMs / 1000));
        finish(ExitClean);
    });
    stopGrace_->start();
    // The lines first, so that their last readings still reach the queue.
    poller_->stop([this] { stopMqtt([this] { finish(ExitClean); }); });
}

// Does nothing without an [mqtt] table or with an output already there, so start() and a reload
// can both call it.
void GatewayService::startMqtt() {
    if (!config_.mqtt || mqtt_) return;
    // A transport factory, when set, replaces the built-in channel.
    std::unique_ptr<MqttTransport> transport =
        transports_ ? transports_(config_) : MqttOutput::ChannelFor(config_, clock_);
    mqtt_ =
        std::make_unique<MqttOutput>(config_, std::move(transport), MqttOutput::CommandWriter{});
    // Connected to the poller before start(), so no reading falls between the two.
    mqtt_->listenTo(*poller_);
    connect(mqtt_.get(), &MqttOutput::logLine, this,
            [this](int priority, const QString& text) { log_.write(priority, text); });
    // A reload that adds the output finds the modules read already: their
    // discovery goes out at its first connect, and the identities not yet
    // known are read now.
    std::vector<ModuleState> known;
    // From start() the poller has no lines yet and the list is empty; after a reload it holds the
    // modules of each current line.
    for (const LineState& line : poller_->state().lines)
        known.insert(known.end(), line.modules.begin(), line.modules.end());
    mqtt_->start(known);
    poller_->readIdentitiesNow();
}

// `done` is called in either case, at once when no output runs, so callers can chain on it. `next`
// is the configuration that will follow, or nothing when the output ends for good.
void GatewayService::stopMqtt(std::function<void()> done,
                              const std::optional<GatewayConfig>& next) {
    if (!mqtt_) return done();
    // The output is let go only once it has said "offline" (or left its
    // topics to the next one) and closed its queue; a reload meanwhile finds
    // none and starts the next at `done`.
    MqttOutput* output = mqtt_.release();
    output->stop(
        [output, done = std::move(done)] {
            // Deleted later, because this callback runs inside the output's own code.
            output->deleteLater();
            done();
        },
        next);
}

// The stored facts hold what changes at a start or reload; the rest is asked of the running parts
// at each call, so an output or face that is not there is simply left out.
ServiceFacts GatewayService::facts() const {
    ServiceFacts facts = facts_;
    if (mqtt_) {
        facts.mqtt = mqtt_->facts();
        if (config_.mqtt) facts.mqtt->broker = config_.mqtt->url;
    }
    if (metrics_) facts.faces.push_back(metrics_->facts());
    if (modbus_) {
        const FaceFacts face = modbus_->faceFacts();
        facts.faces.push_back(face);
        facts.modbusTcp =
            ServiceFacts::ModbusTcp{face.address, face.connections, face.limit,
                                    modbus_->answerer().writes(), modbus_->answerer().counts()};
    }
    return facts;
}

// 0 before the server exists; Address() then falls back to the configured port.
quint16 GatewayService::metricsPort() const {
    return metrics_ ? metrics_->port() : 0;
}

void GatewayService::logProblems(const ConfigResult& result) {
    for (const ConfigProblem& problem : result.problems) log_.error(problem.text());
    // Taken by value, since the message gets a prefix and the result is const.
    for (ConfigProblem warning : result.warnings) {
        warning.message = QStringLiteral("warning: ") + warning.message;
        log_.warning(warning.text());
    }
}

// Brings the Modbus TCP face in line with the configuration: closed without a table, created at
// the first one, otherwise changed in place. False means only that it could not listen; a face
// that is not configured is a success.
bool GatewayService::applyModbus(const GatewayConfig& config) {
    if (!config.modbusTcp) {
        if (modbus_) log_.info(QStringLiteral("Modbus TCP: closed"));
        modbus_.reset();
        return true;
    }
    const ModbusTcpConfig& modbus = *config.modbusTcp;
    const bool fresh = !modbus_;
    if (fresh) {
        modbus_ = std::make_unique<ModbusTcpServer>(clock_, *poller_);
        connect(modbus_.get(), &ModbusTcpServer::logLine, this,
                [this](int priority, const QString& text) { log_.write(priority, text); });
    }
    // Kept to tell below whether the port moved, so a reload that leaves it alone repeats neither
    // the message nor the warning.
    const quint16 before = modbus_->port();
    QString why;
    // Borrowed as a plain host and port pair, so that Address() can format it.
    const MetricsConfig where{modbus.host, modbus.port};
    if (!modbus_->apply(config, &why)) {
        log_.error(
            QStringLiteral("cannot listen for Modbus TCP at %1: %2").arg(Address(where), why));
        // A server made in this call is dropped, so the next try is fresh again; one that was
        // running before is kept.
        if (fresh) modbus_.reset();
        return false;
    }
    int units = 0;
    // Counts only modules reachable here: of three modules, two with a unit give "2 units".
    for (const LineConfig& line : config.lines)
        for (const ModuleConfig& module : line.modules) units += module.unit ? 1 : 0;
    if (fresh || modbus_->port() != before)
        log_.info(QStringLiteral("Modbus TCP at %1: %2 units; %3")
                      .arg(Address(where, modbus_->port()))
                      .arg(units)
                      .arg(modbus.writes.isEmpty() ? QStringLiteral("read-only")
                                                   : QStringLiteral("writes of ") +
                                                         modbus.writes.join(QStringLiteral(", "))));
    if ((fresh || modbus_->port() != before) && !modbus.isLoopback())
        log_.warning(QStringLiteral("Modbus TCP at %1 carries no authentication: anyone who "
                                    "reaches the address reads the modules%2")
                         .arg(Address(where, modbus_->port()),
                              modbus.writes.isEmpty() ? QString()
                                                      : QStringLiteral(" and writes what "
                                                                       "'writes' allows")));
    return true;
}

// The page and /api/state both use this document, so they show the same facts.
QJsonObject GatewayService::status() const {
    return StatusDocument(poller_->state(), clock_.tickCount(), QDateTime::currentMSecsSinceEpoch(),
                          facts(), config_.metrics.isLoopback());
}

// Logs the outcome and leaves the consequence to the caller: start() gives up, a reload goes back
// to the former address.
bool GatewayService::listen(const MetricsConfig& where) {
    QString why;
    if (metrics_->listen(where, &why)) {
        if (!where.isLoopback())
            log_.warning(QStringLiteral("the metrics and the status page at %1 carry no "
                                        "authentication: anyone who reaches the address reads "
                                        "them")
                             .arg(Address(where, metricsPort())));
        return true;
    }
    log_.error(QStringLiteral("cannot listen for metrics at %1: %2").arg(Address(where), why));
    return false;
}

void GatewayService::startWatchdog() {
    const quint64 usec = notifier_.watchdogUsec();
    // Zero means no watchdog was asked for, and no timer is made.
    if (usec == 0) return;
    // At half the interval, on the event loop's own timer: a loop that hangs
    // sends nothing more, and systemd restarts the service.
    watchdog_ = clock_.createTimer();
    // Microseconds to milliseconds and halved in one division: 30000000 gives 15000. The lower
    // bound avoids an interval of 0, and the upper one, a day, fits an int.
    watchdog_->setInterval(int(qBound<quint64>(1, usec / 2000, 24u * 3600 * 1000)));
    connect(watchdog_.get(), &Timer::tick, this, [this] { notifier_.notify("WATCHDOG=1"); });
    watchdog_->start();
    // The first sign of life goes out now, not after half an interval.
    notifier_.notify("WATCHDOG=1");
}

// Composes the one-line state for systemctl, such as "STATUS=1 of 2 lines up; the last reload
// failed". Silent until start() is through.
void GatewayService::sendStatus() {
    if (!running_) return;
    const GatewayState& state = poller_->state();
    int up = 0;
    for (const LineState& line : state.lines) up += line.up ? 1 : 0;
    const QByteArray status =
        QStringLiteral("STATUS=%1 of %2 up%3")
            .arg(up)
            .arg(Counted(qsizetype(state.lines.size()), "line", "lines"))
            .arg(facts_.lastReloadOk ? QString() : QStringLiteral("; the last reload failed"))
            .toUtf8();
    // Only changes: a line that flaps sends no storm of datagrams.
    if (status == lastStatus_) return;
    lastStatus_ = status;
    notifier_.notify(status);
}

// Both the grace timer and the regular end of the chain lead here; the first to arrive wins, so
// finished is emitted once.
void GatewayService::finish(int exitCode) {
    if (finished_) return;
    finished_ = true;
    // Without this the grace timer would still tick after a regular end and log a false warning.
    if (stopGrace_) stopGrace_->stop();
    if (watchdog_) watchdog_->stop();
    log_.info(QStringLiteral("stopped"));
    emit finished(exitCode);
}

}  // namespace tq::gateway
