#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaypoller.h"
#include "gateway/gatewaystate.h"
#include "gateway/metricspage.h"
#include "gateway/mqttdocuments.h"
#include "gateway/mqtttransport.h"
#include "module/moduleparameters.h"
#include "platform/clock.h"

namespace tq::gateway {

// The gateway's MQTT output: each answered reading to the queue and on to
// the broker (its state document, its channels), each module's
// availability, Home Assistant's discovery of every module whose identity
// is known, and the commands of the allowlist written through the poller
// with their results. The dropped count goes, retained, to …/status/dropped
// at every connect and whenever it grows, besides the log and the metrics.
//
// The output keeps a ledger of the retained topics it has set (discovery
// configs, each module's state and availability): a reload that changes
// what they should be publishes the new ones and empties those that no
// longer belong, so that Home Assistant keeps its devices where their
// identifier stays and removes those that are gone.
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

    // The output over `transport`; `config.mqtt` must be set.
    MqttOutput(const GatewayConfig& config, std::unique_ptr<MqttTransport> transport,
               CommandWriter writer, CommandRunner runner = {}, QObject* parent = nullptr);
    // Over a channel of its own to the configured broker.
    MqttOutput(const GatewayConfig& config, CommandWriter writer, Clock& clock,
               QObject* parent = nullptr, CommandRunner runner = {});
    ~MqttOutput() override;

    // The channel to the broker of `config` (its status topic, its queue).
    static std::unique_ptr<MqttTransport> ChannelFor(const GatewayConfig& config, Clock& clock);

    // Listens to `poller`'s readings and writes the commands through it.
    void listenTo(GatewayPoller& poller);

    // Starts with what is known of the modules already (a reload that adds
    // [mqtt] finds them read): discovery goes out at the first connect for
    // every one whose identity is known.
    void start(const std::vector<ModuleState>& known = {});
    // A reload that keeps the [mqtt] table and the id: the lines and modules
    // that commands may reach and discovery describes; discovery follows.
    void setLines(const GatewayConfig& config);
    // Whether `config` needs an output of its own: another [mqtt] table, id
    // or state directory (the connection, its topics or its queue change).
    bool needsRestartFor(const GatewayConfig& config) const {
        return config.mqtt != config_.mqtt || config.id != config_.id ||
               config.stateDirectory != config_.stateDirectory;
    }
    // A clean disconnect and the queue closed; `done` then. With `next` (a
    // reload to another output), the retained topics that the next output
    // will not set are emptied first; without, the status says "offline".
    void stop(std::function<void()> done, const std::optional<GatewayConfig>& next = std::nullopt);

    void moduleRead(const ModuleState& module);
    void identityRead(const ModuleState& module);
    void moduleRemoved(const QString& line, int station);

    // For the metrics page.
    ServiceFacts::Mqtt facts() const;
    QString droppedTopic() const { return topics_.dropped(); }

signals:
    void logLine(int priority, const QString& text);

private:
    static QString keyOf(const QString& line, int station);
    void connectedChanged(bool connected);
    void queueChanged();
    void publishAvailable(const QString& line, int station, bool up);
    void publishDropped();
    void publishRetained(const QString& topic, const QByteArray& payload);
    // The discovery configs that `config_` and the modules' identities call
    // for, topic to payload.
    QHash<QString, QByteArray> wantedDiscovery(const GatewayConfig& config) const;
    // Publishes the discovery configs that changed (all with `again`) and
    // empties those that no longer belong.
    void refreshDiscovery(bool again);
    // Every retained topic an output of `config` sets for the modules known.
    QSet<QString> retainedTopicsOf(const GatewayConfig& config) const;
    void command(const QString& topic, const QByteArray& payload, bool retained);
    void publishResult(const QString& line, int station, const QString& parameter,
                       const QString& value, const QString& result, const QString& note = {});

    GatewayConfig config_;
    MqttConfig mqtt_;
    MqttTopics topics_;
    CommandWriter writer_;
    CommandRunner runner_;
    std::unique_ptr<MqttTransport> transport_;
    // The configured modules only: each one's latest state and availability.
    QHash<QString, ModuleState> modules_;
    QHash<QString, bool> available_;
    // The ledger: discovery configs as published (topic to payload), and the
    // modules' retained state and availability topics.
    QHash<QString, QByteArray> discovery_;
    QSet<QString> moduleTopics_;
    quint64 droppedPublished_ = 0;
};

}  // namespace tq::gateway
