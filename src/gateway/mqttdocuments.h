#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaystate.h"
#include "module/moduleparameters.h"

namespace tq::gateway {

// One message to the broker.
struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
    int qos = 1;
    bool operator==(const MqttMessage&) const = default;
};

// The gateway's topics under its prefix (default "tq7420/<id>"); line names
// are [A-Za-z0-9_.-]+, so no topic holds a wildcard.
class MqttTopics {
public:
    explicit MqttTopics(QString prefix) : prefix_(std::move(prefix)) {}
    QString status() const;                                  // …/status
    QString dropped() const;                                 // …/status/dropped
    QString state(const QString& line, int station) const;   // …/<line>/<station>/state
    QString replay(const QString& line, int station) const;  // …/replay
    QString channel(const QString& line, int station, int channel) const;  // …/ch<N>, N 1..8
    QString available(const QString& line, int station) const;             // …/available
    QString result(const QString& line, int station) const;                // …/result
    // …/<line>/<station>/set/<parameter>
    QString command(const QString& line, int station, const QString& parameter) const;
    QString setFilter() const;  // …/+/+/set/+
    const QString& prefix() const { return prefix_; }

private:
    QString moduleTopic(const QString& line, int station, const QString& leaf) const;
    QString prefix_;
};

// The prefix of a configuration: its topic_prefix, else "tq7420/<id>".
QString TopicPrefixOf(const GatewayConfig& config);
// Where a queued reading of the state topic `stateTopic` is replayed: the
// module's …/replay beside its …/state.
QString ReplayTopicOf(const QString& stateTopic);

// A module's state document: time (the reply's arrival with its offset),
// hardware_id, model (the configured one, else "TQ7420"), temperatures
// (eight numbers, null for a sensor error and for a channel that does not
// exist), channels (the numbers of those that exist, only when some do
// not), errors {"chN": "sensor"} when any, device_temperature and relays
// (limits, mode and source) when read. Compact JSON; numbers in tenths, or
// hundredths where the value has them (a high-resolution channel), as the
// tool's JSON writes them ("26.1", "23.45", "31.0"); time and hardware_id
// null until known, as the tool keeps every key in its place.
QByteArray StateDocument(const ModuleState& module);

// The live messages of one answered reading: the retained state and each
// existing channel's plain number (none for a channel in error or never
// read; not retained, so that no number outlives its sensor's failure).
QList<MqttMessage> LiveMessages(const MqttTopics& topics, const ModuleState& module, int qos);

// Home Assistant's discovery configs of a module, retained, at QoS 1, under
// the discovery prefix, in one device "tq7420_<gateway>_<line>_<station>"
// reached through the gateway's own device: a temperature sensor per
// channel that exists (named as [line.module.names] names it), the device
// temperature and the hardware ID (diagnostic), each relay's mode and
// input source, its limits (a number where `commands` lists them, else a
// diagnostic sensor), its manual switch (an optimistic switch, when
// listed) and restart (a button, when listed). The module's name, model and
// channels come from the configuration, what was read from `module`.
// Nothing until the hardware ID is known, nor with discovery off.
QList<MqttMessage> DiscoveryMessages(const GatewayConfig& config, const ModuleState& module);
// The gateway's own device "tq7420_<gateway>", with its status as a
// connectivity sensor; nothing with discovery off.
QList<MqttMessage> GatewayDiscoveryMessages(const GatewayConfig& config);
// The empty retained payloads that remove every config a module's
// discovery may have published (whatever the discovery setting, so that
// turning it off can clear what was published).
QList<MqttMessage> DiscoveryRemovals(const GatewayConfig& config, const QString& line, int station);

// A name as the discovery topic's node id and an object id take it (letters,
// digits, '_' and '-'): any other character ('.') becomes '_', and a name so
// changed gets "_" and four hex digits of its SHA-1, so that "bus.1" and
// "bus_1" stay two devices. Any other name stands as it is, unless it already
// ends the way such a suffix does ("x_beef"), which then gets one too.
QString HomeAssistantId(const QString& name);
// "tq7420_<gateway>_<line>_<station>" as the file names them: the device's
// identifier and the stem of its entities' unique ids, which take any text.
// A module's name is only its display name: a new name keeps the device.
QString DiscoveryDeviceId(const GatewayConfig& config, const QString& line, int station);
// "tq7420_<gateway>": the gateway's own device, through which its modules'
// devices are reached.
QString GatewayDeviceId(const GatewayConfig& config);

// A command from …/<line>/<station>/set/<parameter>: what to write, or why not.
struct CommandRequest {
    QString line;
    int station = 0;
    QString parameterName;  // as in the topic
    // "restart" or "reset-comm" for those fixed-key commands (parameter and
    // raw then stay empty); empty for a parameter's write.
    QString command;
    std::optional<ModuleParameter> parameter;
    std::optional<RawValue> raw;
    QString value;    // the payload as given, trimmed: what the result names
    QString note;     // "rounded to 35.0" for a value finer than the module holds
    QString refusal;  // empty when it may be written
};
// `retained` messages are refused (they would run again at each reconnect);
// so is anything not on `allowlist`, every serial setting, station 0, and
// restart/reset-comm unless listed. The payload is read as `tq7420ctl set`
// reads a value, under the module's configured model, a switch also taking
// 1, 0, true and false (Node-RED's booleans); a value finer than the module
// holds is rounded as the tool rounds it, and `note` says so (the payload
// of restart and reset-comm is not read; one above 64 bytes is refused).
// `line` and `station` are set as far as the topic names a configured line
// and a station number, for the result topic.
CommandRequest ParseCommand(const MqttTopics& topics, const QString& topic,
                            const QByteArray& payload, bool retained, const QStringList& allowlist,
                            const GatewayConfig& config);
// {"parameter": …, "value": …, "result": "ok" | error}, and "note" when
// one is given.
QByteArray CommandResultDocument(const QString& parameter, const QString& value,
                                 const QString& result, const QString& note = {});
// The value a successful command's result names: the payload's own word
// for a list or a switch ("on", not "1"), else the value read back.
QString ResultValue(const ModuleParameter& parameter, const QString& payload,
                    const QString& readBack);

}  // namespace tq::gateway
