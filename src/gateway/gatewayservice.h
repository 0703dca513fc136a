#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaypoller.h"
#include "gateway/metricspage.h"
#include "platform/clock.h"

namespace tq::gateway {

class MetricsServer;
class ModbusTcpServer;
class MqttOutput;
class MqttTransport;
class ServiceLog;
class ServiceNotifier;

// The exit codes of tq7420-gateway, one table for the program and its page.
enum ServiceExit {
    ExitClean = 0,          // stopped cleanly; --check-config: valid
    ExitInvalid = 1,        // an invalid configuration, or bad usage
    ExitNoMetricsPort = 2,  // could not listen for metrics
    ExitNoModbusPort = 3,   // could not listen for Modbus TCP
};

// The running gateway: its configuration read from a file, the poller of
// every line and the metrics server over the poller's state, and what
// systemd hears of them (readiness, reloads, the watchdog, a status line).
// A reload reads the file again and keeps the running configuration when
// the new one is invalid; a stop lets every line finish its transaction.
class GatewayService : public QObject {
    Q_OBJECT
public:
    // Longest a stop waits for the lines to finish their transactions.
    static constexpr int StopGraceMs = 10000;

    GatewayService(Clock& clock, LibraryFactory libraries, ServiceNotifier& notifier,
                   ServiceLog& log, QObject* parent = nullptr);
    ~GatewayService() override;

    // Reads `configPath` and starts polling and serving; the exit code when
    // it cannot (nothing is then left running), else nothing.
    std::optional<int> start(const QString& configPath, bool trace);
    // SIGHUP: the file again; reloads that come closer together than
    // ReloadGapMs are taken as one at the end of the gap.
    void reload();
    static constexpr int ReloadGapMs = 1000;

    // How the MQTT output reaches its broker: a channel of its own unless a
    // test hands in another.
    using MqttTransports = std::function<std::unique_ptr<MqttTransport>(const GatewayConfig&)>;
    void setMqttTransports(MqttTransports transports) { transports_ = std::move(transports); }
    // SIGTERM, SIGINT: finished(ExitClean) once every line is idle.
    void stop();

    const GatewayConfig& config() const { return config_; }
    // What the metrics page shows of the service, the MQTT output's facts
    // included while it runs.
    ServiceFacts facts() const;
    // The status page's document, made now.
    QJsonObject status() const;
    quint16 metricsPort() const;

signals:
    void finished(int exitCode);

private:
    void logProblems(const ConfigResult& result);
    bool listen(const MetricsConfig& where);
    // The Modbus TCP face of `config`: started, moved or stopped; false
    // when its address could not be bound (said in the log).
    bool applyModbus(const GatewayConfig& config);
    void startWatchdog();
    void sendStatus();
    void finish(int exitCode);
    void reloadNow();
    // The MQTT output of `config_`, when it has an [mqtt] table.
    void startMqtt();
    // Stops the output, if any, then `done`; `next`: the configuration a
    // reload moves to, whose output takes over the retained topics.
    void stopMqtt(std::function<void()> done,
                  const std::optional<GatewayConfig>& next = std::nullopt);

    Clock& clock_;
    ServiceNotifier& notifier_;
    ServiceLog& log_;
    std::unique_ptr<GatewayPoller> poller_;
    // Keeps the series' texts between scrapes.
    MetricsPageWriter pageWriter_;
    std::unique_ptr<MetricsServer> metrics_;
    std::unique_ptr<MqttOutput> mqtt_;
    std::unique_ptr<ModbusTcpServer> modbus_;
    std::unique_ptr<Timer> watchdog_;
    std::unique_ptr<Timer> stopGrace_;
    std::unique_ptr<Timer> reloadTimer_;  // a coalesced reload waits on it
    bool reloadPending_ = false;
    bool reloadedOnce_ = false;
    quint32 lastReloadTick_ = 0;
    MqttTransports transports_;
    QString configPath_;
    GatewayConfig config_;
    ServiceFacts facts_;
    QByteArray lastStatus_;
    bool running_ = false;
    bool stopping_ = false;
    bool finished_ = false;
};

}  // namespace tq::gateway
