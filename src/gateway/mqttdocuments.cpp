#include "gateway/mqttdocuments.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "module/parameterjson.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"

namespace tq::gateway {

namespace {

constexpr const char* kDefaultDiscoveryPrefix = "homeassistant";
constexpr int kDiscoveryQos = 1;
constexpr int kStateChannels = 8;
constexpr int kStateRelays = 4;
// The fixed-key commands, which only an allowlist that names them lets through.
constexpr const char* kFixedKeyCommands[] = {"restart", "reset-comm"};
// A value is a few characters; a longer payload is refused unread, so that
// no refusal echoes a megabyte into the log and the result topic.
constexpr int kLongestCommandPayload = 64;
// Text from the broker that a refusal repeats, at most this long.
constexpr int kLongestEcho = 80;

QString Echo(const QString& text) {
    return text.size() <= kLongestEcho ? text : text.left(kLongestEcho) + QStringLiteral("...");
}

// A value in the module's resolution: tenths, or hundredths where the value
// has them (a high-resolution channel); from the raw digits, so that no
// binary noise of the double shows ("26.1", never "26.100000000000001").
QString ReadingText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("null");
    const auto hundredths = static_cast<qint32>(std::llround(value * 100));
    return hundredths % 10 == 0 ? FormatTenths(hundredths / 10) : FormatHundredths(hundredths);
}

QString ReadingOrNull(const std::optional<double>& value) {
    return value ? ReadingText(*value) : QStringLiteral("null");
}

QString DocumentMember(const char* name, const QString& json) {
    return JsonString(QLatin1String(name)) + QLatin1Char(':') + json;
}

bool ChannelHasReading(const ModuleState& module, int c) {
    return module.temperature[c].has_value() && !module.sensorError[c];
}

QString DiscoveryPrefixOf(const GatewayConfig& config) {
    QString prefix = config.mqtt ? config.mqtt->discoveryPrefix : QString();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    return prefix.isEmpty() ? QLatin1String(kDefaultDiscoveryPrefix) : prefix;
}

// One sensor of a module's device: its object ("ch1", "device_temperature"),
// the name Home Assistant shows and where its value stands in the state.
struct DiscoverySensor {
    QString object;
    QString name;
    QString valueTemplate;
};

QList<DiscoverySensor> DiscoverySensors() {
    QList<DiscoverySensor> sensors;
    for (int c = 1; c <= kStateChannels; ++c)
        sensors.append({QStringLiteral("ch%1").arg(c), QStringLiteral("CH%1").arg(c),
                        QStringLiteral("{{ value_json.temperatures[%1] }}").arg(c - 1)});
    sensors.append({QStringLiteral("device_temperature"), QStringLiteral("Device temperature"),
                    QStringLiteral("{{ value_json.device_temperature }}")});
    return sensors;
}

QString DiscoveryTopic(const GatewayConfig& config, const QString& device, const QString& object) {
    return DiscoveryPrefixOf(config) + QStringLiteral("/sensor/") + HomeAssistantId(device) +
           QLatin1Char('/') + object + QStringLiteral("/config");
}

const ModuleConfig* CommandModule(const LineConfig& line, int station) {
    for (const ModuleConfig& m : line.modules)
        if (m.station == station) return &m;
    return nullptr;
}

const LineConfig* CommandLine(const GatewayConfig& config, const QString& name) {
    for (const LineConfig& l : config.lines)
        if (l.name == name) return &l;
    return nullptr;
}

bool OnCommandList(const QStringList& allowlist, const QString& name) {
    for (const QString& entry : allowlist)
        if (entry.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

// Topics are put together, not formatted: a prefix from the file may hold '%'.
QString MqttTopics::status() const {
    return prefix_ + QStringLiteral("/status");
}

QString MqttTopics::moduleTopic(const QString& line, int station, const QString& leaf) const {
    return prefix_ + QLatin1Char('/') + line + QLatin1Char('/') + QString::number(station) +
           QLatin1Char('/') + leaf;
}

QString MqttTopics::state(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("state"));
}

QString MqttTopics::channel(const QString& line, int station, int channel) const {
    return moduleTopic(line, station, QStringLiteral("ch") + QString::number(channel));
}

QString MqttTopics::available(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("available"));
}

QString MqttTopics::result(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("result"));
}

QString MqttTopics::setFilter() const {
    return prefix_ + QStringLiteral("/+/+/set/+");
}

QString TopicPrefixOf(const GatewayConfig& config) {
    QString prefix = config.mqtt ? config.mqtt->topicPrefix : QString();
    // A trailing '/' would give every topic an empty level.
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    return prefix.isEmpty() ? QStringLiteral("tq7420/") + config.id : prefix;
}

QByteArray StateDocument(const ModuleState& module) {
    QStringList members;
    members << DocumentMember(
        "time", module.readAtMs ? JsonString(TimestampText(QDateTime::fromMSecsSinceEpoch(
                                      *module.readAtMs, Qt::OffsetFromUTC, module.readAtOffsetS)))
                                : QStringLiteral("null"));
    members << DocumentMember("hardware_id", module.hardwareId ? QString::number(*module.hardwareId)
                                                               : QStringLiteral("null"));
    members << DocumentMember("model", JsonString(ModelText(module.model)));

    QStringList temperatures;
    QStringList errors;
    for (int c = 0; c < kStateChannels; ++c) {
        temperatures << (ChannelHasReading(module, c) ? ReadingText(*module.temperature[c])
                                                      : QStringLiteral("null"));
        if (module.sensorError[c])
            errors << JsonString(QStringLiteral("ch%1").arg(c + 1)) + QStringLiteral(":\"sensor\"");
    }
    members << DocumentMember(
        "temperatures", QLatin1Char('[') + temperatures.join(QLatin1Char(',')) + QLatin1Char(']'));
    if (!errors.isEmpty())
        members << DocumentMember(
            "errors", QLatin1Char('{') + errors.join(QLatin1Char(',')) + QLatin1Char('}'));
    if (module.deviceTemperature)
        members << DocumentMember("device_temperature", ReadingText(*module.deviceTemperature));

    bool anyRelay = false;
    QStringList relays;
    for (int r = 0; r < kStateRelays; ++r) {
        anyRelay = anyRelay || module.relayUpper[r] || module.relayLower[r];
        relays << QLatin1Char('{') + DocumentMember("upper", ReadingOrNull(module.relayUpper[r])) +
                      QLatin1Char(',') +
                      DocumentMember("lower", ReadingOrNull(module.relayLower[r])) +
                      QLatin1Char('}');
    }
    if (anyRelay)
        members << DocumentMember(
            "relays", QLatin1Char('[') + relays.join(QLatin1Char(',')) + QLatin1Char(']'));
    return (QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

QList<MqttMessage> LiveMessages(const MqttTopics& topics, const ModuleState& module, int qos) {
    QList<MqttMessage> messages;
    messages.append({topics.state(module.line, module.station), StateDocument(module), true, qos});
    // The channels are not retained: a channel that falls into sensor error
    // publishes nothing, and a retained number would stand for it forever.
    for (int c = 0; c < kStateChannels; ++c)
        if (ChannelHasReading(module, c))
            messages.append({topics.channel(module.line, module.station, c + 1),
                             ReadingText(*module.temperature[c]).toUtf8(), false, qos});
    return messages;
}

QString HomeAssistantId(const QString& name) {
    static const QRegularExpression suffixShape(QStringLiteral("_[0-9a-f]{4}$"));
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_-]"));
    QString id = name;
    id.replace(outside, QStringLiteral("_"));
    if (id == name && !suffixShape.match(name).hasMatch()) return id;
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return id + QLatin1Char('_') + QString::fromLatin1(digest.left(2).toHex());
}

QString DiscoveryDeviceId(const GatewayConfig& config, const QString& line, int station) {
    return QStringLiteral("tq7420_") + config.id + QLatin1Char('_') + line + QLatin1Char('_') +
           QString::number(station);
}

QList<MqttMessage> DiscoveryMessages(const GatewayConfig& config, const ModuleState& module) {
    if (config.mqtt && !config.mqtt->discovery) return {};
    // Never a device with empty fields: its identity comes first.
    if (!module.hardwareId) return {};
    const MqttTopics topics(TopicPrefixOf(config));
    const QString device = DiscoveryDeviceId(config, module.line, module.station);
    const QJsonObject deviceObject{
        {QStringLiteral("identifiers"), QJsonArray{device}},
        {QStringLiteral("name"), module.name},
        {QStringLiteral("model"), ModelText(module.model)},
        {QStringLiteral("serial_number"), QString::number(*module.hardwareId)},
    };
    const QJsonArray availability{
        QJsonObject{{QStringLiteral("topic"), topics.status()}},
        QJsonObject{{QStringLiteral("topic"), topics.available(module.line, module.station)}},
    };
    QList<MqttMessage> messages;
    for (const DiscoverySensor& sensor : DiscoverySensors()) {
        const QString uniqueId = device + QLatin1Char('_') + sensor.object;
        const QJsonObject sensorConfig{
            {QStringLiteral("unique_id"), uniqueId},
            {QStringLiteral("object_id"), HomeAssistantId(uniqueId)},
            {QStringLiteral("name"), sensor.name},
            {QStringLiteral("state_topic"), topics.state(module.line, module.station)},
            {QStringLiteral("value_template"), sensor.valueTemplate},
            {QStringLiteral("device_class"), QStringLiteral("temperature")},
            {QStringLiteral("state_class"), QStringLiteral("measurement")},
            {QStringLiteral("unit_of_measurement"), QStringLiteral("°C")},
            {QStringLiteral("availability"), availability},
            {QStringLiteral("availability_mode"), QStringLiteral("all")},
            {QStringLiteral("device"), deviceObject},
        };
        messages.append({DiscoveryTopic(config, device, sensor.object),
                         QJsonDocument(sensorConfig).toJson(QJsonDocument::Compact), true,
                         kDiscoveryQos});
    }
    return messages;
}

QList<MqttMessage> DiscoveryRemovals(const GatewayConfig& config, const QString& line,
                                     int station) {
    const QString device = DiscoveryDeviceId(config, line, station);
    QList<MqttMessage> messages;
    for (const DiscoverySensor& sensor : DiscoverySensors())
        messages.append({DiscoveryTopic(config, device, sensor.object), {}, true, kDiscoveryQos});
    return messages;
}

CommandRequest ParseCommand(const MqttTopics& topics, const QString& topic,
                            const QByteArray& payload, bool retained, const QStringList& allowlist,
                            const GatewayConfig& config) {
    CommandRequest request;
    const auto refuse = [&](const QString& why) {
        request.refusal = why;
        return request;
    };
    const QString start = topics.prefix() + QLatin1Char('/');
    const QStringList levels =
        topic.startsWith(start) ? topic.mid(start.size()).split(QLatin1Char('/')) : QStringList();
    if (levels.size() != 4 || levels[2] != QLatin1String("set") || levels[3].isEmpty())
        return refuse(QStringLiteral("not a command topic: %1").arg(Echo(topic)));
    request.parameterName = levels[3];

    const LineConfig* line = CommandLine(config, levels[0]);
    if (!line) return refuse(QStringLiteral("no line named %1").arg(Echo(levels[0])));
    request.line = line->name;
    bool isNumber = false;
    const int station = levels[1].toInt(&isNumber);
    // Only the form the gateway's own topics have: "7", not "07" or "+7".
    if (!isNumber || QString::number(station) != levels[1])
        return refuse(QStringLiteral("no station %1 on %2").arg(Echo(levels[1]), line->name));
    if (station == 0) return refuse(QStringLiteral("station 0 (broadcast) is refused"));
    const ModuleConfig* module = CommandModule(*line, station);
    if (!module)
        return refuse(QStringLiteral("no module at station %1 on %2").arg(station).arg(line->name));
    request.station = station;

    // At every reconnect the broker would hand a retained command over again.
    if (retained) return refuse(QStringLiteral("a retained command is not run"));

    const QString name = request.parameterName;
    for (const char* fixedKey : kFixedKeyCommands) {
        const QString command = QLatin1String(fixedKey);
        if (name.compare(command, Qt::CaseInsensitive) != 0) continue;
        if (!OnCommandList(allowlist, command))
            return refuse(QStringLiteral("%1 is not on the command list").arg(command));
        request.command = command;
        return request;
    }
    const std::optional<ModuleParameter> parameter = ParameterNamed(name);
    if (!parameter) return refuse(QStringLiteral("unknown parameter %1").arg(Echo(name)));
    request.parameter = parameter;
    // A new station or line setting would take the module off the line the
    // gateway polls it on.
    if (IsSerialSetting(*parameter))
        return refuse(QStringLiteral("%1 is a serial setting and is not written by command")
                          .arg(parameter->name));
    if (!OnCommandList(allowlist, parameter->name))
        return refuse(QStringLiteral("%1 is not on the command list").arg(parameter->name));
    if (payload.size() > kLongestCommandPayload)
        return refuse(QStringLiteral("%1: a value of more than %2 bytes is refused")
                          .arg(parameter->name)
                          .arg(kLongestCommandPayload));
    QString error;
    request.raw =
        ParseValue(*parameter, QString::fromUtf8(payload), module->model.value_or(-1), &error);
    if (!request.raw) return refuse(error);
    return request;
}

QByteArray CommandResultDocument(const QString& parameter, const QString& value,
                                 const QString& result) {
    return (QStringLiteral("{\"parameter\":%1,\"value\":%2,\"result\":%3}")
                .arg(JsonString(parameter), JsonString(value), JsonString(result)))
        .toUtf8();
}

}  // namespace tq::gateway
