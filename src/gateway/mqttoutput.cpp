/*
 * Turns the poller's readings into broker messages and broker commands into writes. A reading is
 * cached per module and handed to the transport, then availability and discovery follow when they
 * differ from what was last recorded. Commands come back through the transport, are parsed against
 * the allowlist, go out through the writer or runner, and are answered on the result topic when
 * the callback fires. The cached states, the availability map and the ledger of retained topics
 * are shared by these paths, and each connect publishes availability, discovery and the dropped
 * count from them again. Known modules must be loaded before the transport starts.
 */
#include "gateway/mqttoutput.h"

#include <QPointer>

#include "gateway/mqttchannel.h"

namespace tq::gateway {

namespace {

// Fills in the client id when the table leaves it empty: an id of "plant" gives
// "tq7420-gateway-plant". Only this copy is changed; `config_` keeps the table as configured, so
// needsRestartFor compares like with like.
MqttConfig WithDefaults(const GatewayConfig& config) {
    MqttConfig mqtt = config.mqtt.value_or(MqttConfig{});
    if (mqtt.clientId.isEmpty()) mqtt.clientId = QStringLiteral("tq7420-gateway-") + config.id;
    return mqtt;
}

// False for an unknown line as well, where the lookup gives null.
bool IsConfigured(const GatewayConfig& config, const QString& line, int station) {
    const LineConfig* l = config.line(line);
    return l && std::any_of(l->modules.begin(), l->modules.end(),
                            [station](const ModuleConfig& m) { return m.station == station; });
}

// Whether anything was ever read of the module, so that its availability
// means something.
bool EverAsked(const ModuleState& module) {
    return std::any_of(module.transactions.begin(), module.transactions.end(),
                       [](quint64 n) { return n > 0; });
}

}  // namespace

MqttOutput::MqttOutput(const GatewayConfig& config, std::unique_ptr<MqttTransport> transport,
                       CommandWriter writer, CommandRunner runner, QObject* parent)
    : QObject(parent),
      config_(config),
      mqtt_(WithDefaults(config)),
      topics_(TopicPrefixOf(config)),
      writer_(std::move(writer)),
      runner_(std::move(runner)),
      transport_(std::move(transport)) {
    // With an empty allowlist no filter is set, so no command topic is listened on. The transport
    // wants the filter before start(), hence here.
    if (!mqtt_.commands.isEmpty()) transport_->setSubscription(topics_.setFilter());
    connect(transport_.get(), &MqttTransport::logLine, this, &MqttOutput::logLine);
    connect(transport_.get(), &MqttTransport::connectedChanged, this,
            &MqttOutput::connectedChanged);
    connect(transport_.get(), &MqttTransport::queueChanged, this, &MqttOutput::queueChanged);
    connect(transport_.get(), &MqttTransport::messageReceived, this, &MqttOutput::command);
}

MqttOutput::MqttOutput(const GatewayConfig& config, CommandWriter writer, Clock& clock,
                       QObject* parent, CommandRunner runner)
    : MqttOutput(config, ChannelFor(config, clock), std::move(writer), std::move(runner), parent) {}

MqttOutput::~MqttOutput() = default;

// Static, because the delegating constructor calls it before the object exists. It applies the
// same defaults as the constructor, so the channel and `mqtt_` agree on the client id.
std::unique_ptr<MqttTransport> MqttOutput::ChannelFor(const GatewayConfig& config, Clock& clock) {
    return std::make_unique<MqttChannel>(WithDefaults(config),
                                         MqttTopics(TopicPrefixOf(config)).status(),
                                         config.stateDirectory, clock);
}

// Replaces the writer and runner given at construction. Both lambdas hold the poller by reference,
// so it must outlive every command this output may still receive.
void MqttOutput::listenTo(GatewayPoller& poller) {
    connect(&poller, &GatewayPoller::moduleRead, this, &MqttOutput::moduleRead);
    connect(&poller, &GatewayPoller::identityRead, this, &MqttOutput::identityRead);
    connect(&poller, &GatewayPoller::moduleRemoved, this, &MqttOutput::moduleRemoved);
    writer_ = [&poller](const QString& line, int station, const ModuleParameter& parameter,
                        RawValue raw, GatewayPoller::WriteDone done) {
        poller.write(line, station, parameter, raw, std::move(done));
    };
    runner_ = [&poller](const QString& line, int station, FixedCommand command,
                        GatewayPoller::WriteDone done) {
        poller.run(line, station, command, std::move(done));
    };
}

QString MqttOutput::keyOf(const QString& line, int station) {
    return line + QLatin1Char('/') + QString::number(station);
}

// Fills the caches before the transport starts, so that the first connect finds them. A module
// never asked gets no availability entry: its `up` would be announced as "offline" before anyone
// had tried it.
void MqttOutput::start(const std::vector<ModuleState>& known) {
    for (const ModuleState& module : known) {
        if (!IsConfigured(config_, module.line, module.station)) continue;
        const QString key = keyOf(module.line, module.station);
        modules_.insert(key, module);
        if (EverAsked(module)) available_.insert(key, module.up);
    }
    transport_->start();
}

// Only the lines are taken over; the [mqtt] table, id and topics stay, as needsRestartFor sends
// changes of those to a new output. A renamed module's configs differ from the ledger and go out
// again, while those of a module no longer listed are emptied.
void MqttOutput::setLines(const GatewayConfig& config) {
    config_.lines = config.lines;
    refreshDiscovery(false);
}

// Emptying needs a connection and a successor; otherwise the ledger is left alone and
// `clearStatus` stays false. For example, when a default prefix moves from "tq7420/a" to
// "tq7420/b", no old state, availability or status topic is in `kept`, so all are emptied. If only
// the QoS changes, the topics coincide and stay.
void MqttOutput::stop(std::function<void()> done, const std::optional<GatewayConfig>& next) {
    bool clearStatus = false;
    if (next && transport_->isConnected()) {
        // What the next output sets stays for it to overwrite: Home
        // Assistant keeps an entity whose config is replaced, and removes one
        // whose config is emptied.
        const QSet<QString> kept = retainedTopicsOf(*next);
        QSet<QString> ours = moduleTopics_;
        for (auto it = discovery_.constBegin(); it != discovery_.constEnd(); ++it)
            ours.insert(it.key());
        ours.insert(topics_.dropped());
        for (const QString& topic : std::as_const(ours))
            if (!kept.contains(topic)) publishRetained(topic, {});
        clearStatus = !kept.contains(topics_.status());
    }
    // Last, since the emptying messages above need the connection that this closes.
    transport_->stop(clearStatus, std::move(done));
}

ServiceFacts::Mqtt MqttOutput::facts() const {
    const QueueFacts queue = transport_->queue();
    return ServiceFacts::Mqtt{
        transport_->isConnected(), queue.rows, queue.dropped, queue.ok, queue.damaged, QString()};
}

// A failed poll arrives here too, with `up` false: it sends no reading but may change the
// availability.
void MqttOutput::moduleRead(const ModuleState& module) {
    if (!IsConfigured(config_, module.line, module.station)) return;
    const QString key = keyOf(module.line, module.station);
    modules_.insert(key, module);
    if (module.up && module.readAtMs) {
        // The queue first: the reading is kept before anything is sent.
        const MqttMessage state{topics_.state(module.line, module.station), StateDocument(module),
                                true, mqtt_.qos};
        transport_->sendReading(state, LiveMessages(topics_, module, mqtt_.qos));
        moduleTopics_.insert(state.topic);
    }
    // Publishes on the first result and on each change, not at every poll. The map is updated even
    // while disconnected, so the next connect announces the latest value.
    const auto last = available_.constFind(key);
    if (last == available_.constEnd() || *last != module.up) {
        available_.insert(key, module.up);
        publishAvailable(module.line, module.station, module.up);
    }
}

// Discovery needs the hardware ID, so a state without one changes nothing here.
void MqttOutput::identityRead(const ModuleState& module) {
    if (!module.hardwareId || !IsConfigured(config_, module.line, module.station)) return;
    modules_.insert(keyOf(module.line, module.station), module);
    refreshDiscovery(false);
}

void MqttOutput::moduleRemoved(const QString& line, int station) {
    const QString key = keyOf(line, station);
    // Forgotten before the discovery refresh, which then no longer wants this module's configs and
    // empties them, even if `config_` still lists the module.
    modules_.remove(key);
    available_.remove(key);
    if (!transport_->isConnected()) return;
    refreshDiscovery(false);
    // Also what an earlier run may have left of it.
    if (mqtt_.discovery)
        for (const MqttMessage& message : DiscoveryRemovals(config_, line, station))
            if (!discovery_.contains(message.topic)) transport_->publish(message);
    // An empty retained payload takes the module's retained topics away.
    for (const QString& topic : {topics_.available(line, station), topics_.state(line, station)}) {
        publishRetained(topic, {});
        moduleTopics_.remove(topic);
    }
}

// Takes the configuration as a parameter so that stop() can ask what the next output would
// publish, from the same cached modules. Without an [mqtt] table nothing is wanted.
QHash<QString, QByteArray> MqttOutput::wantedDiscovery(const GatewayConfig& config) const {
    QHash<QString, QByteArray> wanted;
    if (!config.mqtt) return wanted;
    for (const MqttMessage& message : GatewayDiscoveryMessages(config))
        wanted.insert(message.topic, message.payload);
    for (const ModuleState& module : modules_) {
        // `modules_` can hold modules that `config` no longer lists, after setLines() or when
        // asked about a next configuration.
        if (!IsConfigured(config, module.line, module.station)) continue;
        for (const MqttMessage& message : DiscoveryMessages(config, module))
            wanted.insert(message.topic, message.payload);
    }
    return wanted;
}

// Brings the broker from the ledger to the wanted set: first empties topics no longer wanted, then
// publishes new or changed ones, and finally makes the wanted set the ledger. With `again`
// unchanged configs go out too, for a broker that lost them.
void MqttOutput::refreshDiscovery(bool again) {
    // Disconnected, the ledger stays as it is: the next connect settles it.
    if (!transport_->isConnected()) return;
    const QHash<QString, QByteArray> wanted = wantedDiscovery(config_);
    for (auto it = discovery_.constBegin(); it != discovery_.constEnd(); ++it)
        if (!wanted.contains(it.key())) publishRetained(it.key(), {});
    // A topic missing from the ledger yields an empty payload here, which differs from a config
    // with content, so new topics count as changed.
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
        if (again || discovery_.value(it.key()) != it.value())
            publishRetained(it.key(), it.value());
    discovery_ = wanted;
}

// Uses the prefix of `config`, not `topics_`. State and availability count for every configured
// module, read or not, whereas discovery counts only for modules whose identity is cached. No
// [mqtt] table gives an empty set, so stop() then empties everything in the ledger.
QSet<QString> MqttOutput::retainedTopicsOf(const GatewayConfig& config) const {
    QSet<QString> topics;
    if (!config.mqtt) return topics;
    const QHash<QString, QByteArray> discovery = wantedDiscovery(config);
    for (auto it = discovery.constBegin(); it != discovery.constEnd(); ++it)
        topics.insert(it.key());
    const MqttTopics next(TopicPrefixOf(config));
    for (const LineConfig& line : config.lines)
        for (const ModuleConfig& module : line.modules) {
            topics.insert(next.state(line.name, module.station));
            topics.insert(next.available(line.name, module.station));
        }
    topics.insert(next.status());
    topics.insert(next.dropped());
    return topics;
}

// An empty payload removes the retained message from the broker. QoS is fixed at 1 here, whatever
// `mqtt_.qos` says for readings and results.
void MqttOutput::publishRetained(const QString& topic, const QByteArray& payload) {
    transport_->publish(MqttMessage{topic, payload, true, 1});
}

void MqttOutput::publishAvailable(const QString& line, int station, bool up) {
    const QString topic = topics_.available(line, station);
    publishRetained(topic, up ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"));
    moduleTopics_.insert(topic);
}

// A disconnect needs no work: the caches stay and serve the next connect.
void MqttOutput::connectedChanged(bool connected) {
    if (!connected) return;
    // A broker without persistence forgets retained messages when it
    // restarts: each connect gives them again.
    for (auto it = available_.constBegin(); it != available_.constEnd(); ++it) {
        // Undoes keyOf: "bus.1/12" splits into "bus.1" and 12. The station is a number, so the
        // last slash is the separator.
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        publishAvailable(it.key().left(slash), it.key().mid(slash + 1).toInt(), it.value());
    }
    refreshDiscovery(true);
    publishDropped();
}

// The queue also signals changes that drop nothing; comparing with the last published count keeps
// those off the broker.
void MqttOutput::queueChanged() {
    if (transport_->isConnected() && transport_->queue().dropped != droppedPublished_)
        publishDropped();
}

void MqttOutput::publishDropped() {
    const quint64 dropped = transport_->queue().dropped;
    // Recorded before publishing, so that a queue change signalled during the publish sees the new
    // count and does not publish it again.
    droppedPublished_ = dropped;
    publishRetained(droppedTopic(), QByteArray::number(dropped));
}

// Every command ends in one of three ways: refused and logged, run as a fixed command, or written
// as a parameter. A refusal is answered only when the topic named a configured line, since the
// result topic is built from it.
void MqttOutput::command(const QString& topic, const QByteArray& payload, bool retained) {
    CommandRequest request =
        ParseCommand(topics_, topic, payload, retained, mqtt_.commands, config_);
    if (request.refusal.isEmpty() && !request.command.isEmpty() && !runner_)
        request.refusal = QStringLiteral("%1 is not run by the gateway").arg(request.command);
    // Guards the dereferences of both optionals in the writer call at the end.
    if (request.refusal.isEmpty() && request.command.isEmpty() &&
        (!request.parameter || !request.raw))
        request.refusal = QStringLiteral("nothing to write");
    // Cut to 64 bytes, so an oversized payload is not echoed whole into the log or a refusal's
    // result.
    const QString value = QString::fromUtf8(payload.left(64)).trimmed();
    if (!request.refusal.isEmpty()) {
        emit logLine(4, QStringLiteral("mqtt: a command on %1 is refused: %2")
                            .arg(topic.left(200), request.refusal));
        // A retained one is not answered either: it would be at every reconnect.
        if (!request.line.isEmpty() && !retained)
            publishResult(request.line, request.station, request.parameterName, value,
                          request.refusal);
        return;
    }
    const std::optional<ModuleParameter> parameter = request.parameter;
    // Captures copies, as `request` is gone when a later reply arrives. A successful switch write
    // with payload "on" reports value "on" and result "ok"; a failure reports an empty value, the
    // error text as the result and no note. A fixed command has no parameter, so its success text
    // is passed on as the value.
    const auto answer =
        [self = QPointer<MqttOutput>(this), line = request.line, station = request.station,
         name = request.command.isEmpty() ? request.parameterName : request.command, parameter,
         value = request.value, note = request.note](bool ok, const QString& valueOrError) {
            // The command may end after the output was let go (a reload).
            if (!self) return;
            const QString named =
                ok && parameter ? ResultValue(*parameter, value, valueOrError) : QString();
            self->publishResult(line, station, name,
                                ok ? (parameter ? named : valueOrError) : QString(),
                                ok ? QStringLiteral("ok") : valueOrError, ok ? note : QString());
        };
    if (!request.command.isEmpty()) {
        emit logLine(6, QStringLiteral("mqtt: sending %1 to %2 station %3")
                            .arg(request.command, request.line)
                            .arg(request.station));
        // Anything but "restart" becomes ResetComm, which relies on ParseCommand setting no third
        // command name.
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

// Not retained, so a client that subscribes later does not take an old result for the answer to
// its own command.
void MqttOutput::publishResult(const QString& line, int station, const QString& parameter,
                               const QString& value, const QString& result, const QString& note) {
    transport_->publish(MqttMessage{topics_.result(line, station),
                                    CommandResultDocument(parameter, value, result, note), false,
                                    mqtt_.qos});
}

}  // namespace tq::gateway
