#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

#include "gateway/configreader.h"
#include "link/linesettings.h"
#include "protocol/registermap.h"

namespace tq::gateway {

// Where the gateway looks when no --config is given.
inline constexpr const char* DefaultConfigPath = "/etc/tq7420/gateway.toml";

// Stations a gateway polls: the module's own range; above 247 is outside
// Modbus's unicast range and draws a warning, not a refusal.
inline constexpr int HighestStation = 254;
inline constexpr int HighestModbusStation = 247;

// One module on a line, as the file gives it.
struct ModuleConfig {
    int station = 1;
    QString name;                   // "boiler-1"; a label of its series and topics
    std::optional<int> model;       // index of inputtypes.h (0 TQ7420R, 1 P, 2 K), when given
    std::optional<int> intervalMs;  // its own poll interval, else its line's, else the gateway's
    bool hires = false;             // CH1..CH4 in hundredths
    // The channels its `channels` key lists (all when it has none); a
    // channel the module has disabled is left out besides.
    std::array<bool, ChannelCount> channels{true, true, true, true, true, true, true, true};
    std::array<QString, ChannelCount> channelNames{};  // [line.module.names]; empty: none
    // Its unit identifier on the Modbus TCP face: its `unit`, else its
    // station when no other module of the gateway without a `unit` has that
    // station; nothing otherwise (not reachable there).
    std::optional<int> unit;
    int fileLine = 0;  // where it stands in the file, for messages

    bool operator==(const ModuleConfig&) const = default;
};

// One line (bus): a port, its settings, and the modules on it.
struct LineConfig {
    QString name;    // [A-Za-z0-9_.-]+, unique; a label of every series and topic
    QString port;    // as written: a device path, tcp://HOST:PORT, rfc2217://HOST:PORT, COMn
    QString device;  // what opens: the device path or the network address
    LineSettings settings;
    int timeoutMs = 0;  // first-byte time-out; 0: the line timing's own
    int retries = 1;
    std::optional<int> intervalMs;  // its modules' poll interval, else the gateway's
    QList<ModuleConfig> modules;
    int fileLine = 0;

    // The same port at the same settings: a reload keeps such a line open.
    bool sameLineAs(const LineConfig& other) const {
        return device == other.device && settings == other.settings &&
               timeoutMs == other.timeoutMs && retries == other.retries;
    }
    bool operator==(const LineConfig&) const = default;
};

// Where the metrics are served.
struct MetricsConfig {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 9742;
    bool isLoopback() const;
    bool operator==(const MetricsConfig&) const = default;
};

// The [mqtt] table; absent: no MQTT output.
struct MqttConfig {
    QString url;  // mqtt://HOST:PORT or mqtts://HOST:PORT
    QString host;
    quint16 port = 1883;
    bool tls = false;
    QString caFile;
    QString certFile;
    QString keyFile;   // as passwordFile: a relative one is in $CREDENTIALS_DIRECTORY
    QString clientId;  // default "tq7420-gateway-<id>"
    QString username;
    QString passwordFile;  // a file name; a relative one is looked up in $CREDENTIALS_DIRECTORY
    int keepaliveS = 60;
    QString topicPrefix;  // default "tq7420/<id>"
    int qos = 1;
    bool discovery = true;
    QString discoveryPrefix = QStringLiteral("homeassistant");
    qint64 maxQueue = 1000000;
    QStringList commands;  // "relay1.switch", ...; empty: none
    bool operator==(const MqttConfig&) const = default;
};

// The [modbus_tcp] table; absent: no Modbus TCP face.
struct ModbusTcpConfig {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 1502;
    int maxConnections = 16;
    int idleTimeoutMs = 60000;
    QStringList writes;       // parameter names a client may write; empty: read-only
    bool cachedReads = true;  // false: every read goes to the line, for measuring
    bool isLoopback() const;
    bool operator==(const ModbusTcpConfig&) const = default;
};

// Unit identifiers a module may be given (Modbus's unicast range).
inline constexpr int HighestUnit = 247;

struct GatewayConfig {
    QString id;                  // labels every series and topic
    int intervalMs = 1000;       // default poll interval
    int slowIntervalMs = 60000;  // device temperature, relay limits, hardware ID
    MetricsConfig metrics;
    QMap<int, QString> ports;  // the [ports] table: COMn -> device
    QList<LineConfig> lines;
    std::optional<MqttConfig> mqtt;
    std::optional<ModbusTcpConfig> modbusTcp;
    QString stateDirectory;  // default $STATE_DIRECTORY, else /var/lib/tq7420-gateway

    const LineConfig* line(const QString& name) const;
    bool operator==(const GatewayConfig&) const = default;
};

struct ConfigResult {
    std::optional<GatewayConfig> config;  // set when there is no problem
    QList<ConfigProblem> problems;        // each refusal, in the file's order
    QList<ConfigProblem> warnings;        // a station above 247, ...
};

// The gateway's configuration from TOML text; `fileName` only names the
// place in messages. COMn words resolve through the [ports] table, else
// TQ7420_PORTS, else the defaults.
ConfigResult ParseGatewayConfig(const QByteArray& text, const QString& fileName);
// The same from a file, read with a bound (a FIFO or a huge file is refused).
ConfigResult ReadGatewayConfig(const QString& path);

}  // namespace tq::gateway
