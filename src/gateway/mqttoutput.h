#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaypoller.h"
#include "gateway/gatewaystate.h"
#include "gateway/metricspage.h"
#include "gateway/mqttchannel.h"
#include "gateway/mqttdocuments.h"
#include "module/moduleparameters.h"
#include "platform/clock.h"

namespace tq::gateway {

// The gateway's MQTT output: each answered reading to the queue and on to
// the broker (its state document, its channels), each module's
// availability, Home Assistant's discovery once a module's identity is
// known, and the commands of the allowlist written through the poller with
// their results. The dropped count goes, retained, to …/status/dropped at
// every connect and whenever it grows, besides the log and the metrics.
class MqttOutput : public QObject {
    Q_OBJECT
public:
    // How a command is written: GatewayPoller::write, or a stand-in.
    using CommandWriter =
        std::function<void(const QString& line, int station, const ModuleParameter& parameter,
                           RawValue raw, GatewayPoller::WriteDone done)>;

    // How a listed restart or reset-comm is sent: GatewayPoller::run, or a
    // stand-in; none: such commands are refused.
    using CommandRunner = std::function<void(const QString& line, int station, FixedCommand command,
                                             GatewayPoller::WriteDone done)>;

    // `config.mqtt` must be set.
    MqttOutput(const GatewayConfig& config, CommandWriter writer, Clock& clock,
               QObject* parent = nullptr, CommandRunner runner = {});
    // Listens to `poller` and writes the commands through it.
    MqttOutput(const GatewayConfig& config, GatewayPoller& poller, Clock& clock,
               QObject* parent = nullptr)
        : MqttOutput(
              config,
              [&poller](const QString& line, int station, const ModuleParameter& parameter,
                        RawValue raw, GatewayPoller::WriteDone done) {
                  poller.write(line, station, parameter, raw, std::move(done));
              },
              clock, parent,
              [&poller](const QString& line, int station, FixedCommand command,
                        GatewayPoller::WriteDone done) {
                  poller.run(line, station, command, std::move(done));
              }) {
        connect(&poller, &GatewayPoller::moduleRead, this, &MqttOutput::moduleRead);
        connect(&poller, &GatewayPoller::identityRead, this, &MqttOutput::identityRead);
        connect(&poller, &GatewayPoller::moduleRemoved, this, &MqttOutput::moduleRemoved);
    }
    ~MqttOutput() override;

    void start();
    // A reload that keeps the [mqtt] table and the id: the lines and modules
    // that commands may reach and discovery describes.
    void setLines(const GatewayConfig& config) { config_.lines = config.lines; }
    // Whether `config` needs an output of its own: another [mqtt] table, id
    // or state directory (the connection, its topics or its queue change).
    bool needsRestartFor(const GatewayConfig& config) const {
        return config.mqtt != config_.mqtt || config.id != config_.id ||
               config.stateDirectory != config_.stateDirectory;
    }
    // "offline", a clean disconnect, the queue closed; `done` then.
    void stop(std::function<void()> done);

    void moduleRead(const ModuleState& module);
    void identityRead(const ModuleState& module);
    void moduleRemoved(const QString& line, int station);

    // For the metrics page.
    ServiceFacts::Mqtt facts() const;
    QString droppedTopic() const { return topics_.status() + QStringLiteral("/dropped"); }

signals:
    void logLine(int priority, const QString& text);

private:
    static QString keyOf(const QString& line, int station);
    void connectedChanged(bool connected);
    void queueChanged(qint64 rows, quint64 dropped);
    void publishAvailable(const QString& line, int station, bool up);
    void publishDropped();
    void command(const QString& topic, const QByteArray& payload, bool retained);
    void publishResult(const QString& line, int station, const QString& parameter,
                       const QString& value, const QString& result);

    GatewayConfig config_;
    MqttConfig mqtt_;
    MqttTopics topics_;
    CommandWriter writer_;
    CommandRunner runner_;
    MqttChannel channel_;
    // The configured modules only: each identity seen (for discovery at
    // every connect) and each one's last availability.
    QHash<QString, ModuleState> identities_;
    QHash<QString, bool> available_;
    quint64 droppedPublished_ = 0;
    bool droppedEverPublished_ = false;
};

}  // namespace tq::gateway
