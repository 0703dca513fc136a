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
    QString status() const;                                 // …/status
    QString state(const QString& line, int station) const;  // …/<line>/<station>/state
    QString channel(const QString& line, int station, int channel) const;  // …/ch<N>, N 1..8
    QString available(const QString& line, int station) const;             // …/available
    QString result(const QString& line, int station) const;                // …/result
    QString setFilter() const;                                             // …/+/+/set/+
    const QString& prefix() const { return prefix_; }

private:
    QString moduleTopic(const QString& line, int station, const QString& leaf) const;
    QString prefix_;
};

// The prefix of a configuration: its topic_prefix, else "tq7420/<id>".
QString TopicPrefixOf(const GatewayConfig& config);

// A module's state document: time (the reply's arrival with its offset),
// hardware_id, model (the configured one, else "TQ7420"), temperatures
// (eight numbers, null for a sensor error), errors {"chN": "sensor"} when any,
// device_temperature and relays when read. Compact JSON; numbers in tenths,
// or hundredths where the value has them (a high-resolution channel), as
// the tool's JSON writes them ("26.1", "23.45", "31.0"); time and
// hardware_id null until known, as the tool keeps every key in its place.
QByteArray StateDocument(const ModuleState& module);

// The live messages of one answered reading: the retained state and each
// channel's plain number (none for a channel in error or never read; not
// retained, so that no number outlives its sensor's failure).
QList<MqttMessage> LiveMessages(const MqttTopics& topics, const ModuleState& module, int qos);

// Home Assistant's discovery configs of a module (a sensor per channel and
// one for the device temperature, in one device "tq7420_<gateway>_<line>_<station>"),
// retained, at QoS 1, under the discovery prefix; its hardware ID as the
// device's serial_number. Nothing until that ID is known, nor with
// discovery off.
QList<MqttMessage> DiscoveryMessages(const GatewayConfig& config, const ModuleState& module);
// The empty retained payloads that remove those configs (whatever the
// discovery setting, so that turning it off can clear what was published).
QList<MqttMessage> DiscoveryRemovals(const GatewayConfig& config, const QString& line, int station);

// A name as the discovery topic's node id and an object id take it (letters,
// digits, '_' and '-'): any other character ('.') becomes '_', and a name so
// changed gets "_" and four hex digits of its SHA-1, so that "bus.1" and
// "bus_1" stay two devices. Any other name stands as it is, unless it already
// ends the way such a suffix does ("x_beef"), which then gets one too.
QString HomeAssistantId(const QString& name);
// "tq7420_<gateway>_<line>_<station>" as the file names them: the device's
// identifier and the stem of its sensors' unique ids, which take any text.
QString DiscoveryDeviceId(const GatewayConfig& config, const QString& line, int station);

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
    QString refusal;  // empty when it may be written
};
// `retained` messages are refused (they would run again at each reconnect);
// so is anything not on `allowlist`, every serial setting, station 0, and
// restart/reset-comm unless listed. The payload is read as `tq7420ctl set`
// reads a value, under the module's configured model (the payload of
// restart and reset-comm is not read; one above 64 bytes is refused). `line` and `station`
// are set as far as the topic names a configured one, for the result topic.
CommandRequest ParseCommand(const MqttTopics& topics, const QString& topic,
                            const QByteArray& payload, bool retained, const QStringList& allowlist,
                            const GatewayConfig& config);
// {"parameter": …, "value": …, "result": "ok" | error}
QByteArray CommandResultDocument(const QString& parameter, const QString& value,
                                 const QString& result);

}  // namespace tq::gateway
