/*
 * Turns module readings and the gateway's configuration into MQTT topics and payloads, and turns a
 * received command topic and payload back into a checked request. TopicPrefixOf gives the prefix
 * from which MqttTopics builds its topics; StateDocument and LiveMessages fill them with readings.
 * For Home Assistant, ModuleEntities lists what a module offers, EntityConfig adds the shared
 * fields and DiscoveryMessages makes retained messages of them, whose templates index into the
 * JSON that StateDocument writes, so the two must change together. ParseCommand accepts the topics
 * that MqttTopics::command builds and fills its request step by step until a check refuses it.
 * Nothing here sends: the functions return their messages and results to the caller.
 */
#include "gateway/mqttdocuments.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "module/parameterjson.h"
#include "platform/appinfo.h"
#include "platform/timestamptext.h"
#include "protocol/decoders.h"
#include "protocol/listtexts.h"

namespace tq::gateway {

namespace {

// Used when the configuration names no prefix, or one made of slashes alone.
constexpr const char* kDefaultDiscoveryPrefix = "homeassistant";
// Removals go out at the same QoS as the configs they clear.
constexpr int kDiscoveryQos = 1;
// Indexes in the code run from 0, while topics, object names and the "channels" list count from 1.
constexpr int kStateChannels = 8;
constexpr int kStateRelays = 4;
// The fixed-key commands, which only an allowlist that names them lets through.
constexpr const char* kFixedKeyCommands[] = {"restart", "reset-comm"};
// A value is a few characters; a longer payload is refused unread, so that
// no refusal echoes a megabyte into the log and the result topic.
constexpr int kLongestCommandPayload = 64;
// Text from the broker that a refusal repeats, at most this long.
constexpr int kLongestEcho = 80;
// Who makes what the devices describe: the modules' maker, as the console's
// English title names it, and the gateway's own program.
constexpr const char* kModuleMaker = "Lanyu Measurement & Control Co.";
constexpr const char* kGatewayMaker = "tq7420-console";
constexpr const char* kGatewayModel = "tq7420-gateway";
// A relay limit's range and step as the module holds it (signed tenths).
constexpr double kLowestLimit = -3276.8;
constexpr double kHighestLimit = 3276.7;
constexpr double kLimitStep = 0.1;

// Cut text comes out as 83 characters, since the three dots are added after the first 80.
QString Echo(const QString& text) {
    return text.size() <= kLongestEcho ? text : text.left(kLongestEcho) + QStringLiteral("...");
}

// A value in the module's resolution: tenths, or hundredths where the value
// has them (a high-resolution channel); from the raw digits, so that no
// binary noise of the double shows ("26.1", never "26.100000000000001").
QString ReadingText(double value) {
    // JSON has no NaN or infinity, and rounding one to an integer would give no meaningful number.
    if (!std::isfinite(value)) return QStringLiteral("null");
    // 26.1 becomes 2610, which divides by ten and is printed from 261 tenths; 26.15 becomes 2615
    // and is printed in hundredths. A high-resolution reading of exactly 26.10 therefore also
    // shows one decimal.
    const auto hundredths = static_cast<qint32>(std::llround(value * 100));
    return hundredths % 10 == 0 ? FormatTenths(hundredths / 10) : FormatHundredths(hundredths);
}

// Gives JSON text, so a missing value is the bare word null and not a quoted string.
QString ReadingOrNull(const std::optional<double>& value) {
    return value ? ReadingText(*value) : QStringLiteral("null");
}

// Only the name is quoted here: `json` goes in as it stands and must already be valid JSON, so a
// text value has to pass through JsonString first.
QString DocumentMember(const char* name, const QString& json) {
    return JsonString(QLatin1String(name)) + QLatin1Char(':') + json;
}

// A sensor error wins over a temperature that is still present, so a faulty channel counts as
// having no reading both in the state document and on its own topic.
bool ChannelHasReading(const ModuleState& module, int c) {
    return module.channelShown(c) && module.temperature[c].has_value() && !module.sensorError[c];
}

QString DiscoveryPrefixOf(const GatewayConfig& config) {
    // "ha//" becomes "ha", and "/" becomes empty and falls back to the default, so that no topic
    // gets an empty level.
    QString prefix = config.mqtt ? config.mqtt->discoveryPrefix : QString();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    return prefix.isEmpty() ? QLatin1String(kDefaultDiscoveryPrefix) : prefix;
}

// A configuration without an MQTT section does not count as off: the discovery functions then
// still return messages, under the default prefixes.
bool DiscoveryOff(const GatewayConfig& config) {
    return config.mqtt && !config.mqtt->discovery;
}

const QString& Celsius() {
    // The literal is split because C is a hex digit: written in one piece, "\xB0C" would be read
    // as a single escape. The static lives as long as the program, so handing out a reference is
    // sound.
    static const QString unit = QString::fromUtf8(
        "\xC2\xB0"
        "C");
    return unit;
}

// One entity of a device: its platform ("sensor", "number", ...), its
// object ("ch1", "relay1_upper"), and the fields its platform takes beyond
// the ones every entity has.
struct DiscoveryEntity {
    // Serves both as a level of the discovery topic and as the part before the dot in
    // default_entity_id.
    QString component;
    // Goes into the topic unescaped, so it may hold only letters, digits, '_' and '-'. It must
    // also be unique within one device and platform, or two entities would share a topic.
    QString object;
    QJsonObject fields;
};

// Gives for example "homeassistant/sensor/<device>/ch1/config". Only the device passes through
// HomeAssistantId, because it holds names from the configuration; the objects are fixed words of
// this code.
QString DiscoveryTopic(const GatewayConfig& config, const QString& component, const QString& device,
                       const QString& object) {
    return DiscoveryPrefixOf(config) + QLatin1Char('/') + component + QLatin1Char('/') +
           HomeAssistantId(device) + QLatin1Char('/') + object + QStringLiteral("/config");
}

// An entity id's object as Home Assistant takes it: lower-case letters,
// digits and single underscores between them ("tq7420_cabinet_1_bus1_3_ch1").
QString EntitySlug(const QString& text) {
    // Underscores are outside the set as well, so a run such as "-_ " shrinks to a single
    // underscore.
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
    // Lower case has to come first, since the pattern would otherwise replace capitals:
    // "Cabinet-1" gives "cabinet_1", not "abinet_1".
    QString slug = text.toLower();
    slug.replace(outside, QStringLiteral("_"));
    while (slug.startsWith(QLatin1Char('_'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('_'))) slug.chop(1);
    return slug;
}

QJsonObject Origin() {
    return QJsonObject{{QStringLiteral("name"), QLatin1String(kGatewayModel)},
                       {QStringLiteral("sw_version"), ProgramVersion()}};
}

// The fields every entity has, its own added.
QJsonObject EntityConfig(const DiscoveryEntity& entity, const QString& device,
                         const QJsonObject& deviceObject, const QJsonArray& availability) {
    // Built from the device id as it is, not from its escaped topic form. Home Assistant knows an
    // entity by this id, so another way of composing it would make new entities of the existing
    // ones.
    const QString uniqueId = device + QLatin1Char('_') + entity.object;
    // The inserts below replace members of the same name, so an entity cannot override these
    // shared fields through its own.
    QJsonObject config = entity.fields;
    config.insert(QStringLiteral("unique_id"), uniqueId);
    // Home Assistant 2025.10 on; older releases ignore it.
    config.insert(QStringLiteral("default_entity_id"),
                  entity.component + QLatin1Char('.') + EntitySlug(uniqueId));
    config.insert(QStringLiteral("device"), deviceObject);
    config.insert(QStringLiteral("origin"), Origin());
    // With "all", an entity is available only while each listed topic says "online": for a module,
    // the gateway's status and the module's own topic. An empty list leaves both fields out, as
    // the gateway's status sensor needs.
    if (!availability.isEmpty()) {
        config.insert(QStringLiteral("availability"), availability);
        config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
    }
    return config;
}

// `precision` is the number of decimals to display and does not round the published value. Callers
// insert further fields, such as the entity category, into the returned object.
QJsonObject TemperatureSensor(const QString& name, const QString& stateTopic,
                              const QString& valueTemplate, int precision) {
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("state_topic"), stateTopic},
        {QStringLiteral("value_template"), valueTemplate},
        {QStringLiteral("device_class"), QStringLiteral("temperature")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("unit_of_measurement"), Celsius()},
        {QStringLiteral("suggested_display_precision"), precision},
    };
}

QJsonArray JsonArrayOf(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts) array.append(text);
    return array;
}

// The entities of a module: what it has, and what `commands` lets be set.
QList<DiscoveryEntity> ModuleEntities(const GatewayConfig& config, const ModuleState& module) {
    // The same prefix rule as for the published topics, so that the entities listen where
    // LiveMessages publishes.
    const MqttTopics topics(TopicPrefixOf(config));
    const QString state = topics.state(module.line, module.station);
    const QStringList commands = config.mqtt ? config.mqtt->commands : QStringList();
    // Decides whether an entity can be set or only read; ParseCommand checks the allowlist again
    // when a command arrives.
    const auto listed = [&commands](const QString& name) {
        return commands.contains(name, Qt::CaseInsensitive);
    };
    const QString diagnostic = QStringLiteral("diagnostic");
    QList<DiscoveryEntity> entities;
    for (int c = 0; c < kStateChannels; ++c) {
        if (!module.channelShown(c)) continue;
        // Two decimals only on a high-resolution module, and there only on its first
        // HighResChannelCount channels.
        const int precision = module.hires && c < HighResChannelCount ? 2 : 1;
        // The object counts from 1 and the template from 0: "ch3" reads temperatures[2]. This
        // holds with hidden channels too, because StateDocument keeps a place for each of the
        // eight.
        entities.append(
            {QStringLiteral("sensor"), QStringLiteral("ch%1").arg(c + 1),
             TemperatureSensor(module.channelName(c), state,
                               QStringLiteral("{{ value_json.temperatures[%1] }}").arg(c),
                               precision)});
    }
    QJsonObject deviceTemperature =
        TemperatureSensor(QStringLiteral("Device temperature"), state,
                          QStringLiteral("{{ value_json.device_temperature }}"), 1);
    // A diagnostic entity is listed apart from the device's main readings in Home Assistant.
    deviceTemperature.insert(QStringLiteral("entity_category"), diagnostic);
    entities.append(
        {QStringLiteral("sensor"), QStringLiteral("device_temperature"), deviceTemperature});
    entities.append({QStringLiteral("sensor"), QStringLiteral("hardware_id"),
                     QJsonObject{{QStringLiteral("name"), QStringLiteral("Hardware ID")},
                                 {QStringLiteral("state_topic"), state},
                                 {QStringLiteral("value_template"),
                                  QStringLiteral("{{ value_json.hardware_id }}")},
                                 {QStringLiteral("entity_category"), diagnostic}}});
    for (int r = 0; r < kStateRelays; ++r) {
        const QString relay = QStringLiteral("relay%1").arg(r + 1);
        const QString title = QStringLiteral("Relay %1").arg(r + 1);
        // The first arg() fills only the lowest marker, so %2 stays for later: for relay 1 this is
        // "{{ value_json.relays[0].%2 }}", and arg("upper") then completes it.
        const QString item = QStringLiteral("{{ value_json.relays[%1].%2 }}").arg(r);
        // `key` names both the object ("relay1_mode") and the member of the relay in the state
        // document, so the two spellings must stay the same. Home Assistant takes for an enum
        // sensor only a state found in its options, which is why they come from the register's own
        // list.
        const auto listSensor = [&](const char* key, const QString& name, RegisterId id) {
            return DiscoveryEntity{
                QStringLiteral("sensor"), relay + QLatin1Char('_') + QLatin1String(key),
                QJsonObject{{QStringLiteral("name"), title + QLatin1Char(' ') + name},
                            {QStringLiteral("state_topic"), state},
                            {QStringLiteral("value_template"), item.arg(QLatin1String(key))},
                            {QStringLiteral("device_class"), QStringLiteral("enum")},
                            {QStringLiteral("options"), JsonArrayOf(ListNames(id))},
                            {QStringLiteral("entity_category"), diagnostic}}};
        };
        entities.append(listSensor("mode", QStringLiteral("mode"), RegisterId::RelayMode));
        entities.append(
            listSensor("source", QStringLiteral("input source"), RegisterId::RelayInputSource));
        for (const char* bound : {"upper", "lower"}) {
            const QString key = QLatin1String(bound);
            const QString name = title + QLatin1Char(' ') + key + QStringLiteral(" limit");
            // The parameter has a dot, "relay1.upper", where the object has an underscore,
            // "relay1_upper": the first is what a command topic and the allowlist name, the second
            // what a discovery topic can hold.
            const QString parameter = relay + QLatin1Char('.') + key;
            // A limit is offered either as a read-only sensor or as a settable number, never as
            // both. The two have the same object under different platforms, so a change of the
            // allowlist moves the limit to another discovery topic.
            if (!listed(parameter)) {
                QJsonObject limit = TemperatureSensor(name, state, item.arg(key), 1);
                limit.insert(QStringLiteral("entity_category"), diagnostic);
                entities.append({QStringLiteral("sensor"), relay + QLatin1Char('_') + key, limit});
                continue;
            }
            // Shows the value from the state document and writes to the command topic, so a new
            // limit appears here once a later state carries it.
            entities.append({QStringLiteral("number"), relay + QLatin1Char('_') + key,
                             QJsonObject{
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("state_topic"), state},
                                 {QStringLiteral("value_template"), item.arg(key)},
                                 {QStringLiteral("command_topic"),
                                  topics.command(module.line, module.station, parameter)},
                                 {QStringLiteral("device_class"), QStringLiteral("temperature")},
                                 {QStringLiteral("unit_of_measurement"), Celsius()},
                                 {QStringLiteral("min"), kLowestLimit},
                                 {QStringLiteral("max"), kHighestLimit},
                                 {QStringLiteral("step"), kLimitStep},
                                 {QStringLiteral("mode"), QStringLiteral("box")},
                                 {QStringLiteral("entity_category"), QStringLiteral("config")},
                             }});
        }
        // The module takes the manual switch and never tells it: Home
        // Assistant keeps what it sent.
        const QString manual = relay + QStringLiteral(".switch");
        // Offered only when it is listed: without a state to read there is no sensor to fall back
        // on, as there is for the limits.
        if (listed(manual))
            entities.append({QStringLiteral("switch"), relay + QStringLiteral("_switch"),
                             QJsonObject{
                                 {QStringLiteral("name"), title},
                                 {QStringLiteral("command_topic"),
                                  topics.command(module.line, module.station, manual)},
                                 {QStringLiteral("payload_on"), QStringLiteral("on")},
                                 {QStringLiteral("payload_off"), QStringLiteral("off")},
                                 {QStringLiteral("optimistic"), true},
                             }});
    }
    // Of the fixed-key commands only this one gets a button. The payload is there for the sake of
    // form, as ParseCommand goes by the topic alone for these.
    if (listed(QStringLiteral("restart")))
        entities.append(
            {QStringLiteral("button"), QStringLiteral("restart"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Restart")},
                         {QStringLiteral("command_topic"),
                          topics.command(module.line, module.station, QStringLiteral("restart"))},
                         {QStringLiteral("payload_press"), QStringLiteral("restart")},
                         {QStringLiteral("device_class"), QStringLiteral("restart")},
                         {QStringLiteral("entity_category"), QStringLiteral("config")}}});
    return entities;
}

// Every topic a module's discovery may use under `config`: each object of
// each platform it may have.
QStringList EveryDiscoveryTopic(const GatewayConfig& config, const QString& device) {
    // Must name each object that ModuleEntities can produce; one left out here would stay on the
    // broker after a removal. For one module it gives 39 topics: 8 channels, 2 device values, 7
    // for each of the 4 relays and the button.
    QStringList topics;
    const auto add = [&](const char* component, const QString& object) {
        topics << DiscoveryTopic(config, QLatin1String(component), device, object);
    };
    for (int c = 1; c <= kStateChannels; ++c) add("sensor", QStringLiteral("ch%1").arg(c));
    add("sensor", QStringLiteral("device_temperature"));
    add("sensor", QStringLiteral("hardware_id"));
    for (int r = 1; r <= kStateRelays; ++r) {
        const QString relay = QStringLiteral("relay%1_").arg(r);
        for (const char* key : {"mode", "source", "upper", "lower"})
            add("sensor", relay + QLatin1String(key));
        // Both limits are named again as numbers, because the allowlist in force when they were
        // announced may have been another one.
        for (const char* key : {"upper", "lower"}) add("number", relay + QLatin1String(key));
        add("switch", relay + QStringLiteral("switch"));
    }
    add("button", QStringLiteral("restart"));
    return topics;
}

// The configured module at (line, station), if any.
const ModuleConfig* ConfiguredModule(const GatewayConfig& config, const QString& line,
                                     int station) {
    // Null for a line the configuration does not have. The pointer returned below leads into
    // `config` and is good only as long as that is neither changed nor destroyed.
    const LineConfig* l = config.line(line);
    if (!l) return nullptr;
    for (const ModuleConfig& m : l->modules)
        if (m.station == station) return &m;
    return nullptr;
}

// Looks in a line already found; the result points into that line's list and is null when no
// module has the station.
const ModuleConfig* CommandModule(const LineConfig& line, int station) {
    for (const ModuleConfig& m : line.modules)
        if (m.station == station) return &m;
    return nullptr;
}

// The name must match exactly, upper and lower case included, unlike the names of commands and
// parameters.
const LineConfig* CommandLine(const GatewayConfig& config, const QString& name) {
    for (const LineConfig& l : config.lines)
        if (l.name == name) return &l;
    return nullptr;
}

// Node-RED's booleans and their numbers as the words a switch takes.
QString SwitchWord(const QString& text) {
    // "1" and "TRUE" become "on", "0" and "false" become "off". Any other text passes unchanged,
    // so that ParseValue decides on it and words the refusal.
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("on");
    if (text == QLatin1String("0") ||
        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("off");
    return text;
}

// "rounded to 35.0" when `text` is a number finer than the module holds
// `raw` in; empty otherwise.
QString RoundingNote(const ModuleParameter& parameter, const QString& text, RawValue raw) {
    // Other encodings get no note, since the comparison below holds only for a raw value that
    // counts tenths.
    if (Register(parameter.id).encoding != Encoding::SignedTenths) return {};
    bool isNumber = false;
    const double given = text.toDouble(&isNumber);
    // Given 35.04 and raw 350, 350.4 differs by 0.4 and the note is made. The small tolerance
    // keeps the noise of multiplying a double by ten from making a note for a value such as 26.1.
    if (!isNumber || std::fabs(given * 10 - double(raw)) < 1e-6) return {};
    return QStringLiteral("rounded to ") + JsonText(parameter, raw);
}

// Spaces around an entry and differences of case do not matter. An empty list lets nothing
// through.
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

QString MqttTopics::dropped() const {
    return status() + QStringLiteral("/dropped");
}

// The common shape is prefix/line/station/leaf, for example "tq7420/g1/bus1/3/state". ParseCommand
// splits at '/', so a line name that held one would shift the levels and its commands would not be
// recognised.
QString MqttTopics::moduleTopic(const QString& line, int station, const QString& leaf) const {
    return prefix_ + QLatin1Char('/') + line + QLatin1Char('/') + QString::number(station) +
           QLatin1Char('/') + leaf;
}

QString MqttTopics::state(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("state"));
}

QString MqttTopics::replay(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("replay"));
}

// The leaf brings a level of its own, so four levels follow the prefix: line, station, "set" and
// the parameter. ParseCommand checks for exactly these.
QString MqttTopics::command(const QString& line, int station, const QString& parameter) const {
    return moduleTopic(line, station, QStringLiteral("set/") + parameter);
}

// `channel` counts from 1; LiveMessages adds the one to its index.
QString MqttTopics::channel(const QString& line, int station, int channel) const {
    return moduleTopic(line, station, QStringLiteral("ch") + QString::number(channel));
}

QString MqttTopics::available(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("available"));
}

QString MqttTopics::result(const QString& line, int station) const {
    return moduleTopic(line, station, QStringLiteral("result"));
}

// Each '+' stands for exactly one level: line, station and parameter. The gateway's own state and
// result topics do not match, so it does not receive its own messages back through this filter.
QString MqttTopics::setFilter() const {
    return prefix_ + QStringLiteral("/+/+/set/+");
}

QString TopicPrefixOf(const GatewayConfig& config) {
    QString prefix = config.mqtt ? config.mqtt->topicPrefix : QString();
    // A trailing '/' would give every topic an empty level.
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    // The configuration's id keeps gateways apart that share a broker and name no prefix.
    return prefix.isEmpty() ? QStringLiteral("tq7420/") + config.id : prefix;
}

// "tq7420/g1/bus1/3/state" becomes "tq7420/g1/bus1/3/replay". A topic without that ending comes
// back unchanged.
QString ReplayTopicOf(const QString& stateTopic) {
    static const QString state = QStringLiteral("/state");
    return stateTopic.endsWith(state) ? stateTopic.chopped(state.size()) + QStringLiteral("/replay")
                                      : stateTopic;
}

// Put together as text and not through QJsonObject, which would sort the members and print the
// doubles itself; this way the digits are exactly those of ReadingText. "time" and "hardware_id"
// are always present, as null if need be, while several later members are left out when they have
// nothing to say.
QByteArray StateDocument(const ModuleState& module) {
    QStringList members;
    // Written with the UTC offset stored with the reading, not with the one in force when the
    // document is made.
    members << DocumentMember(
        "time", module.readAtMs ? JsonString(TimestampText(QDateTime::fromMSecsSinceEpoch(
                                      *module.readAtMs, Qt::OffsetFromUTC, module.readAtOffsetS)))
                                : QStringLiteral("null"));
    members << DocumentMember("hardware_id", module.hardwareId ? QString::number(*module.hardwareId)
                                                               : QStringLiteral("null"));
    members << DocumentMember("model", JsonString(ModelText(module.model)));

    QStringList temperatures;
    QStringList errors;
    QStringList shown;
    for (int c = 0; c < kStateChannels; ++c) {
        // A hidden or faulty channel still takes its place as null. Leaving it out would move the
        // later ones forward, and temperatures[2] would no longer be channel 3.
        temperatures << (ChannelHasReading(module, c) ? ReadingText(*module.temperature[c])
                                                      : QStringLiteral("null"));
        if (!module.channelShown(c)) continue;
        shown << QString::number(c + 1);
        // Reached only for shown channels, so an error on a hidden one is not reported.
        if (module.sensorError[c])
            errors << JsonString(QStringLiteral("ch%1").arg(c + 1)) + QStringLiteral(":\"sensor\"");
    }
    members << DocumentMember(
        "temperatures", QLatin1Char('[') + temperatures.join(QLatin1Char(',')) + QLatin1Char(']'));
    // Left out when all eight are shown, so a reader takes its absence to mean every channel.
    if (shown.size() < kStateChannels)
        members << DocumentMember(
            "channels", QLatin1Char('[') + shown.join(QLatin1Char(',')) + QLatin1Char(']'));
    if (!errors.isEmpty())
        members << DocumentMember(
            "errors", QLatin1Char('{') + errors.join(QLatin1Char(',')) + QLatin1Char('}'));
    if (module.deviceTemperature)
        members << DocumentMember("device_temperature", ReadingText(*module.deviceTemperature));

    bool anyRelay = false;
    QStringList relays;
    for (int r = 0; r < kStateRelays; ++r) {
        // Only a limit counts: without one for at least one relay the whole array is left out,
        // even if modes or sources are known. Once there is one, all four relays are written, so
        // that relays[r] keeps its meaning.
        anyRelay = anyRelay || module.relayUpper[r] || module.relayLower[r];
        QString relay =
            QLatin1Char('{') + DocumentMember("upper", ReadingOrNull(module.relayUpper[r])) +
            QLatin1Char(',') + DocumentMember("lower", ReadingOrNull(module.relayLower[r]));
        // An unknown mode or source is left out, whereas an unknown limit is written as null.
        if (module.relayMode[r])
            relay += QLatin1Char(',') + DocumentMember("mode", JsonString(module.relayModeName(r)));
        if (module.relaySource[r])
            relay +=
                QLatin1Char(',') + DocumentMember("source", JsonString(module.relaySourceName(r)));
        relays << relay + QLatin1Char('}');
    }
    if (anyRelay)
        members << DocumentMember(
            "relays", QLatin1Char('[') + relays.join(QLatin1Char(',')) + QLatin1Char(']'));
    return (QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

QList<MqttMessage> LiveMessages(const MqttTopics& topics, const ModuleState& module, int qos) {
    QList<MqttMessage> messages;
    // Retained, so that a new subscriber gets the latest state at once and not only after the next
    // reading.
    messages.append({topics.state(module.line, module.station), StateDocument(module), true, qos});
    // The channels are not retained: a channel that falls into sensor error
    // publishes nothing, and a retained number would stand for it forever.
    for (int c = 0; c < kStateChannels; ++c)
        if (ChannelHasReading(module, c))
            messages.append({topics.channel(module.line, module.station, c + 1),
                             ReadingText(*module.temperature[c]).toUtf8(), false, qos});
    return messages;
}

// Makes a name fit the characters Home Assistant allows in a topic while keeping different names
// apart: "cab.1" and "cab 1" would both become "cab_1", so a changed name gets four hex digits
// taken from the original. The result depends on the name alone, and a change to the rule would
// move the discovery topics and leave the old retained ones behind.
QString HomeAssistantId(const QString& name) {
    static const QRegularExpression suffixShape(QStringLiteral("_[0-9a-f]{4}$"));
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_-]"));
    QString id = name;
    id.replace(outside, QStringLiteral("_"));
    // A valid name that already ends like such a suffix, say "cabinet_1a2f", gets one as well;
    // otherwise it could equal the result of another, changed name.
    if (id == name && !suffixShape.match(name).hasMatch()) return id;
    // Hashes the original name, since the replaced one no longer holds the difference. Two bytes
    // make a clash unlikely but do not rule it out.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return id + QLatin1Char('_') + QString::fromLatin1(digest.left(2).toHex());
}

// May still hold characters that a topic level must not have; DiscoveryTopic takes care of that,
// and the identifiers and unique ids use it as it is.
QString DiscoveryDeviceId(const GatewayConfig& config, const QString& line, int station) {
    return QStringLiteral("tq7420_") + config.id + QLatin1Char('_') + line + QLatin1Char('_') +
           QString::number(station);
}

// The module devices name this id in via_device, which places them under the gateway, so both
// sides must take it from here.
QString GatewayDeviceId(const GatewayConfig& config) {
    return QStringLiteral("tq7420_") + config.id;
}

QList<MqttMessage> DiscoveryMessages(const GatewayConfig& config, const ModuleState& read) {
    if (DiscoveryOff(config)) return {};
    // Never a device with empty fields: its identity comes first.
    if (!read.hardwareId) return {};
    // Works on a copy, on which the configured entry is applied before names and shown channels
    // are read. A module that is not configured is announced just as it was read.
    ModuleState module = read;
    if (const ModuleConfig* configured = ConfiguredModule(config, read.line, read.station))
        module.takeConfig(*configured);
    const MqttTopics topics(TopicPrefixOf(config));
    const QString device = DiscoveryDeviceId(config, module.line, module.station);
    const QJsonObject deviceObject{
        {QStringLiteral("identifiers"), QJsonArray{device}},
        {QStringLiteral("name"), module.name},
        {QStringLiteral("manufacturer"), QLatin1String(kModuleMaker)},
        {QStringLiteral("model"), ModelText(module.model)},
        {QStringLiteral("serial_number"), QString::number(*module.hardwareId)},
        {QStringLiteral("via_device"), GatewayDeviceId(config)},
    };
    // The first topic covers a lost gateway, whose last will says "offline" there; the second
    // covers a single module while the gateway itself is up.
    const QJsonArray availability{
        QJsonObject{{QStringLiteral("topic"), topics.status()}},
        QJsonObject{{QStringLiteral("topic"), topics.available(module.line, module.station)}},
    };
    // Retained, so that Home Assistant finds the devices again after its own restart without a new
    // announcement.
    QList<MqttMessage> messages;
    for (const DiscoveryEntity& entity : ModuleEntities(config, module))
        messages.append({DiscoveryTopic(config, entity.component, device, entity.object),
                         QJsonDocument(EntityConfig(entity, device, deviceObject, availability))
                             .toJson(QJsonDocument::Compact),
                         true, kDiscoveryQos});
    return messages;
}

QList<MqttMessage> GatewayDiscoveryMessages(const GatewayConfig& config) {
    if (DiscoveryOff(config)) return {};
    const QString device = GatewayDeviceId(config);
    const QJsonObject deviceObject{
        {QStringLiteral("identifiers"), QJsonArray{device}},
        {QStringLiteral("name"), QStringLiteral("tq7420-gateway ") + config.id},
        {QStringLiteral("manufacturer"), QLatin1String(kGatewayMaker)},
        {QStringLiteral("model"), QLatin1String(kGatewayModel)},
        {QStringLiteral("sw_version"), ProgramVersion()},
    };
    // Its status is its own availability: the sensor says offline itself.
    const DiscoveryEntity status{
        QStringLiteral("binary_sensor"), QStringLiteral("status"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Status")},
                    {QStringLiteral("state_topic"), MqttTopics(TopicPrefixOf(config)).status()},
                    {QStringLiteral("payload_on"), QStringLiteral("online")},
                    {QStringLiteral("payload_off"), QStringLiteral("offline")},
                    {QStringLiteral("device_class"), QStringLiteral("connectivity")},
                    {QStringLiteral("entity_category"), QStringLiteral("diagnostic")}}};
    // The empty array makes EntityConfig leave out availability. With it the sensor would turn
    // unavailable just when it should show "offline".
    return {{DiscoveryTopic(config, status.component, device, status.object),
             QJsonDocument(EntityConfig(status, device, deviceObject, {}))
                 .toJson(QJsonDocument::Compact),
             true, kDiscoveryQos}};
}

// An empty retained payload makes the broker drop the message it holds, and Home Assistant then
// removes the entity. This does not ask whether discovery is on, so it also serves to clear up
// once it is switched off. The topics follow the prefix and id in `config`, so entities announced
// under others need the configuration of that time.
QList<MqttMessage> DiscoveryRemovals(const GatewayConfig& config, const QString& line,
                                     int station) {
    QList<MqttMessage> messages;
    for (const QString& topic :
         EveryDiscoveryTopic(config, DiscoveryDeviceId(config, line, station)))
        messages.append({topic, {}, true, kDiscoveryQos});
    return messages;
}

CommandRequest ParseCommand(const MqttTopics& topics, const QString& topic,
                            const QByteArray& payload, bool retained, const QStringList& allowlist,
                            const GatewayConfig& config) {
    CommandRequest request;
    // Returns the request with all that was filled in so far, so the order of the steps below
    // decides how much a refusal can tell: from the station on it can be answered on that
    // station's result topic.
    const auto refuse = [&](const QString& why) {
        request.refusal = why;
        return request;
    };
    // The slash belongs to the comparison: without it the prefix "tq7420/g1" would also accept
    // topics of "tq7420/g10".
    const QString start = topics.prefix() + QLatin1Char('/');
    // A foreign topic gives an empty list and so fails the check of the four levels below.
    const QStringList levels =
        topic.startsWith(start) ? topic.mid(start.size()).split(QLatin1Char('/')) : QStringList();
    if (levels.size() != 4 || levels[2] != QLatin1String("set") || levels[3].isEmpty())
        return refuse(QStringLiteral("not a command topic: %1").arg(Echo(topic)));
    // Kept before the line and station are checked, so that their refusals carry the name too.
    request.parameterName = levels[3];

    const LineConfig* line = CommandLine(config, levels[0]);
    if (!line) return refuse(QStringLiteral("no line named %1").arg(Echo(levels[0])));
    request.line = line->name;
    bool isNumber = false;
    const int station = levels[1].toInt(&isNumber);
    // Only the form the gateway's own topics have: "7", not "07" or "+7".
    if (!isNumber || QString::number(station) != levels[1])
        return refuse(QStringLiteral("no station %1 on %2").arg(Echo(levels[1]), line->name));
    // Answered on the station's own result topic, configured or not.
    request.station = station;
    // Comes before the lookup, so the answer is the same even if a module were configured at
    // station 0.
    if (station == 0) return refuse(QStringLiteral("station 0 (broadcast) is refused"));
    const ModuleConfig* module = CommandModule(*line, station);
    if (!module)
        return refuse(QStringLiteral("no module at station %1 on %2").arg(station).arg(line->name));

    // At every reconnect the broker would hand a retained command over again.
    if (retained) return refuse(QStringLiteral("a retained command is not run"));

    const QString name = request.parameterName;
    // Tried before the parameters. A match ends the parsing here, with the command in its standard
    // spelling; the payload is not looked at, and neither `parameter` nor `raw` is set.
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
    // Set ahead of the remaining checks, so that their refusals still say which parameter was
    // meant.
    request.parameter = parameter;
    // A new station or line setting would take the module off the line the
    // gateway polls it on.
    if (IsSerialSetting(*parameter))
        return refuse(QStringLiteral("%1 is a serial setting and is not written by command")
                          .arg(parameter->name));
    // Comes after the serial settings, which are thus refused even when the list names them.
    if (!OnCommandList(allowlist, parameter->name))
        return refuse(QStringLiteral("%1 is not on the command list").arg(parameter->name));
    // Counts the bytes as received, before decoding and trimming, so surrounding spaces count
    // towards the 64.
    if (payload.size() > kLongestCommandPayload)
        return refuse(QStringLiteral("%1: a value of more than %2 bytes is refused")
                          .arg(parameter->name)
                          .arg(kLongestCommandPayload));
    // Keeps the sender's own words for the result, while `text` is what gets parsed: for a switch
    // sent as "1", `value` stays "1" and `text` becomes "on".
    request.value = QString::fromUtf8(payload).trimmed();
    QString text = request.value;
    // Only for the switch: elsewhere "1" is a number or a list entry and must stay so.
    if (parameter->id == RegisterId::RelaySwitch) text = SwitchWord(text);
    QString error;
    // The model comes from the configuration, with -1 where none is given. No value means refusal,
    // with the reason that ParseValue left in `error`.
    request.raw = ParseValue(*parameter, text, module->model.value_or(-1), &error);
    if (!request.raw) return refuse(error);
    request.note = RoundingNote(*parameter, text, *request.raw);
    return request;
}

QByteArray CommandResultDocument(const QString& parameter, const QString& value,
                                 const QString& result, const QString& note) {
    // All three texts go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a "%2" inside the parameter or value, which come from the sender, would be
    // taken for a marker.
    QString document = QStringLiteral("{\"parameter\":%1,\"value\":%2,\"result\":%3")
                           .arg(JsonString(parameter), JsonString(value), JsonString(result));
    // The member is left out when there is no note, rather than written as an empty string.
    if (!note.isEmpty()) document += QStringLiteral(",\"note\":") + JsonString(note);
    return (document + QLatin1Char('}')).toUtf8();
}

QString ResultValue(const ModuleParameter& parameter, const QString& payload,
                    const QString& readBack) {
    // For the switch and for list values the result repeats what the sender wrote, trimmed. Any
    // other parameter reports the value read back, so that it shows what the module holds after
    // rounding: 35.0 where 35.04 was sent.
    const bool word = parameter.id == RegisterId::RelaySwitch || HasListTexts(parameter.id);
    return word ? payload.trimmed() : readBack;
}

}  // namespace tq::gateway
