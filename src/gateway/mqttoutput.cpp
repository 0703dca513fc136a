#include "gateway/mqttoutput.h"

#include <QPointer>

namespace tq::gateway {

namespace {

MqttConfig WithDefaults(const GatewayConfig& config) {
    MqttConfig mqtt = config.mqtt.value_or(MqttConfig{});
    if (mqtt.clientId.isEmpty()) mqtt.clientId = QStringLiteral("tq7420-gateway-") + config.id;
    return mqtt;
}

}  // namespace

MqttOutput::MqttOutput(const GatewayConfig& config, CommandWriter writer, Clock& clock,
                       QObject* parent, CommandRunner runner)
    : QObject(parent),
      config_(config),
      mqtt_(WithDefaults(config)),
      topics_(TopicPrefixOf(config)),
      writer_(std::move(writer)),
      runner_(std::move(runner)),
      channel_(mqtt_, topics_.status(), config.stateDirectory, clock) {
    if (!mqtt_.commands.isEmpty()) channel_.setSubscription(topics_.setFilter());
    connect(&channel_, &MqttChannel::logLine, this, &MqttOutput::logLine);
    connect(&channel_, &MqttChannel::connectedChanged, this, &MqttOutput::connectedChanged);
    connect(&channel_, &MqttChannel::queueChanged, this, &MqttOutput::queueChanged);
    connect(&channel_, &MqttChannel::messageReceived, this, &MqttOutput::command);
}

MqttOutput::~MqttOutput() = default;

QString MqttOutput::keyOf(const QString& line, int station) {
    return line + QLatin1Char('/') + QString::number(station);
}

void MqttOutput::start() {
    channel_.start();
}

void MqttOutput::stop(std::function<void()> done) {
    channel_.stop(std::move(done));
}

ServiceFacts::Mqtt MqttOutput::facts() const {
    return ServiceFacts::Mqtt{channel_.isConnected(), channel_.queueRows(), channel_.droppedTotal(),
                              QString()};
}

void MqttOutput::moduleRead(const ModuleState& module) {
    if (module.up && module.readAtMs) {
        // The queue first: the reading is kept before anything is sent.
        const MqttMessage state{topics_.state(module.line, module.station), StateDocument(module),
                                true, mqtt_.qos};
        channel_.sendReading(state, LiveMessages(topics_, module, mqtt_.qos));
    }
    const QString key = keyOf(module.line, module.station);
    const auto last = available_.constFind(key);
    if (last == available_.constEnd() || *last != module.up) {
        available_.insert(key, module.up);
        publishAvailable(module.line, module.station, module.up);
    }
}

void MqttOutput::identityRead(const ModuleState& module) {
    if (!module.hardwareId) return;
    identities_.insert(keyOf(module.line, module.station), module);
    if (!mqtt_.discovery || !channel_.isConnected()) return;
    for (const MqttMessage& message : DiscoveryMessages(config_, module)) channel_.publish(message);
}

void MqttOutput::moduleRemoved(const QString& line, int station) {
    const QString key = keyOf(line, station);
    identities_.remove(key);
    available_.remove(key);
    if (!channel_.isConnected()) return;
    if (mqtt_.discovery)
        for (const MqttMessage& message : DiscoveryRemovals(config_, line, station))
            channel_.publish(message);
    // An empty retained payload takes the module's retained topics away.
    channel_.publish(MqttMessage{topics_.available(line, station), {}, true, 1});
    channel_.publish(MqttMessage{topics_.state(line, station), {}, true, 1});
}

void MqttOutput::publishAvailable(const QString& line, int station, bool up) {
    channel_.publish(MqttMessage{topics_.available(line, station),
                                 up ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"),
                                 true, 1});
}

void MqttOutput::connectedChanged(bool connected) {
    if (!connected) return;
    // A broker without persistence forgets retained messages when it
    // restarts: each connect gives them again.
    for (auto it = available_.constBegin(); it != available_.constEnd(); ++it) {
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        publishAvailable(it.key().left(slash), it.key().mid(slash + 1).toInt(), it.value());
    }
    if (mqtt_.discovery)
        for (const ModuleState& module : std::as_const(identities_))
            for (const MqttMessage& message : DiscoveryMessages(config_, module))
                channel_.publish(message);
    publishDropped();
}

void MqttOutput::queueChanged(qint64, quint64 dropped) {
    if (channel_.isConnected() && dropped != droppedPublished_) publishDropped();
}

void MqttOutput::publishDropped() {
    const quint64 dropped = channel_.droppedTotal();
    droppedPublished_ = dropped;
    channel_.publish(MqttMessage{droppedTopic(), QByteArray::number(dropped), true, 1});
}

void MqttOutput::command(const QString& topic, const QByteArray& payload, bool retained) {
    CommandRequest request =
        ParseCommand(topics_, topic, payload, retained, mqtt_.commands, config_);
    if (request.refusal.isEmpty() && !request.command.isEmpty() && !runner_)
        request.refusal = QStringLiteral("%1 is not run by the gateway").arg(request.command);
    if (request.refusal.isEmpty() && request.command.isEmpty() &&
        (!request.parameter || !request.raw))
        request.refusal = QStringLiteral("nothing to write");
    const QString value = QString::fromUtf8(payload.left(64));
    if (!request.refusal.isEmpty()) {
        emit logLine(4, QStringLiteral("mqtt: a command on %1 is refused: %2")
                            .arg(topic.left(200), request.refusal));
        // A retained one is not answered either: it would be at every reconnect.
        if (!request.line.isEmpty() && !retained)
            publishResult(request.line, request.station, request.parameterName, value,
                          request.refusal);
        return;
    }
    const auto answer =
        [self = QPointer<MqttOutput>(this), line = request.line, station = request.station,
         name = request.command.isEmpty() ? request.parameterName : request.command](
            bool ok, const QString& valueOrError) {
            // The command may end after the output was let go (a reload).
            if (!self) return;
            self->publishResult(line, station, name, ok ? valueOrError : QString(),
                                ok ? QStringLiteral("ok") : valueOrError);
        };
    if (!request.command.isEmpty()) {
        emit logLine(6, QStringLiteral("mqtt: sending %1 to %2 station %3")
                            .arg(request.command, request.line)
                            .arg(request.station));
        runner_(request.line, request.station,
                request.command == QLatin1String("restart") ? FixedCommand::Restart
                                                            : FixedCommand::ResetComm,
                answer);
        return;
    }
    emit logLine(6, QStringLiteral("mqtt: writing %1 = %2 at %3 station %4")
                        .arg(request.parameterName, value, request.line)
                        .arg(request.station));
    writer_(request.line, request.station, *request.parameter, *request.raw, answer);
}

void MqttOutput::publishResult(const QString& line, int station, const QString& parameter,
                               const QString& value, const QString& result) {
    channel_.publish(MqttMessage{topics_.result(line, station),
                                 CommandResultDocument(parameter, value, result), false,
                                 mqtt_.qos});
}

}  // namespace tq::gateway
