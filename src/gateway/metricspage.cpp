#include "gateway/metricspage.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace tq::gateway {

namespace {

// A label value as the text format quotes it: backslash, double quote and
// line feed are the three characters it escapes.
QByteArray Escaped(const QString& value) {
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The shortest text that reads back as the same double; Prometheus parses
// it as Go's ParseFloat does.
QByteArray Number(double value) {
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray Count(quint64 value) {
    return QByteArray::number(value);
}

// Milliseconds since the epoch as seconds with exactly three decimals,
// without a detour through a double that would round the last digit.
QByteArray Seconds(qint64 ms) {
    const std::lldiv_t parts = std::lldiv(qAbs(ms), 1000);
    return (ms < 0 ? "-" : "") + QByteArray::number(parts.quot) + '.' +
           QByteArray::number(parts.rem).rightJustified(3, '0');
}

// In decimal, as the tool's `get id` and the MQTT state document write it,
// so that one module's ID reads the same everywhere.
QString HardwareIdLabel(quint16 id) {
    return QString::number(id);
}

// A set of labels in the order written: {name="value",...}.
class Labels {
public:
    Labels& add(const char* name, const QString& value) {
        text_ += (text_.isEmpty() ? "" : ",") + QByteArray(name) + "=\"" + Escaped(value) + '"';
        return *this;
    }
    Labels with(const char* name, const QString& value) const {
        Labels more = *this;
        more.add(name, value);
        return more;
    }
    QByteArray text() const { return text_.isEmpty() ? QByteArray() : '{' + text_ + '}'; }

private:
    QByteArray text_;
};

// The page, one family after the other: a family's HELP and TYPE go out
// with its first sample, so that a family with no series leaves no trace.
class Exposition {
public:
    void family(const char* name, const char* type, const char* help) {
        pending_ =
            QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }
    void sample(const char* name, const Labels& labels, const QByteArray& value) {
        page_ += pending_;
        pending_.clear();
        page_ += name + labels.text() + ' ' + value + '\n';
    }
    QByteArray take() { return std::move(page_); }

private:
    QByteArray pending_;
    QByteArray page_;
};

Labels GatewayLabels(const GatewayState& state) {
    return Labels().add("gateway", state.id);
}

Labels LineLabels(const GatewayState& state, const LineState& line) {
    return GatewayLabels(state).add("line", line.name);
}

Labels ModuleLabels(const GatewayState& state, const ModuleState& module) {
    return GatewayLabels(state)
        .add("line", module.line)
        .add("station", QString::number(module.station))
        .add("module", module.name);
}

// Calls `write(labels, module)` for every module of every line.
template <typename Write>
void EachModule(const GatewayState& state, Write write) {
    for (const LineState& line : state.lines)
        for (const ModuleState& module : line.modules) write(ModuleLabels(state, module), module);
}

void ServiceFamilies(Exposition& page, const GatewayState& state, const ServiceFacts& facts) {
    page.family("tq7420_gateway_build_info", "gauge", "The gateway's version, as a label.");
    page.sample("tq7420_gateway_build_info", GatewayLabels(state).with("version", facts.version),
                "1");
    page.family("tq7420_config_last_reload_successful", "gauge",
                "Whether the last (re)load of the configuration file was accepted.");
    page.sample("tq7420_config_last_reload_successful", GatewayLabels(state),
                facts.lastReloadOk ? "1" : "0");
    page.family("tq7420_config_last_reload_timestamp_seconds", "gauge",
                "When the configuration file was last (re)loaded, accepted or not.");
    page.sample("tq7420_config_last_reload_timestamp_seconds", GatewayLabels(state),
                Seconds(facts.lastReloadAtMs));
}

void LineFamilies(Exposition& page, const GatewayState& state) {
    page.family("tq7420_line_up", "gauge", "Whether the line's port is open.");
    for (const LineState& line : state.lines)
        page.sample("tq7420_line_up", LineLabels(state, line), line.up ? "1" : "0");

    page.family("tq7420_late_replies_total", "counter",
                "Replies that came after their request had been given up, dropped rather than "
                "taken as the answer to the next.");
    for (const LineState& line : state.lines)
        page.sample("tq7420_late_replies_total", LineLabels(state, line), Count(line.lateReplies));

    page.family("tq7420_poll_round_seconds", "histogram",
                "How long a round over every module of the line took.");
    for (const LineState& line : state.lines) {
        const Labels labels = LineLabels(state, line);
        const RoundHistogram& rounds = line.rounds;
        for (size_t i = 0; i < RoundHistogram::Bounds.size(); ++i)
            page.sample("tq7420_poll_round_seconds_bucket",
                        labels.with("le", QString::fromLatin1(Number(RoundHistogram::Bounds[i]))),
                        Count(rounds.buckets[i]));
        page.sample("tq7420_poll_round_seconds_bucket", labels.with("le", QStringLiteral("+Inf")),
                    Count(rounds.count));
        page.sample("tq7420_poll_round_seconds_sum", labels, Number(rounds.sum));
        page.sample("tq7420_poll_round_seconds_count", labels, Count(rounds.count));
    }
}

void ModuleFamilies(Exposition& page, const GatewayState& state, quint32 nowTick) {
    page.family("tq7420_up", "gauge", "Whether the module answered its last reading.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        page.sample("tq7420_up", labels, module.up ? "1" : "0");
    });

    page.family("tq7420_module_info", "gauge",
                "The module's hardware ID as read from it and its model as configured.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (!module.hardwareId) return;
        page.sample("tq7420_module_info",
                    labels.with("hardware_id", HardwareIdLabel(*module.hardwareId))
                        .with("model", ModelText(module.model)),
                    "1");
    });

    page.family("tq7420_channel_info", "gauge",
                "A channel that exists (listed and enabled), with its name.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (!module.hardwareId) return;  // its enables come with its identity
        for (int c = 0; c < int(module.temperature.size()); ++c)
            if (module.channelShown(c))
                page.sample("tq7420_channel_info",
                            labels.with("channel", QString::number(c + 1))
                                .with("channel_name", module.channelName(c)),
                            "1");
    });

    page.family("tq7420_relay_info", "gauge", "A relay's mode and input source as read.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        for (int r = 0; r < int(module.relayMode.size()); ++r)
            if (module.relayMode[size_t(r)] && module.relaySource[size_t(r)])
                page.sample("tq7420_relay_info",
                            labels.with("relay", QString::number(r + 1))
                                .with("mode", module.relayModeName(r))
                                .with("source", module.relaySourceName(r)),
                            "1");
    });

    page.family("tq7420_transactions_total", "counter",
                "Transactions with the module, by how they ended.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        for (int r = 0; r < TransactionOutcomeCount; ++r)
            page.sample(
                "tq7420_transactions_total",
                labels.with("result", QString::fromLatin1(OutcomeLabel(TransactionOutcome(r)))),
                Count(module.transactions[size_t(r)]));
    });

    // A value that is not current is left out rather than shown as if it
    // were: a temperature while its sensor is in error or once stale, the
    // slower readings once the module no longer answers.
    page.family("tq7420_temperature_celsius", "gauge", "A channel's temperature.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (!module.isFresh(nowTick)) return;
        for (size_t c = 0; c < module.temperature.size(); ++c)
            if (module.temperature[c] && !module.sensorError[c] && module.channelShown(int(c)))
                page.sample("tq7420_temperature_celsius",
                            labels.with("channel", QString::number(c + 1)),
                            Number(*module.temperature[c]));
    });

    page.family("tq7420_sensor_error", "gauge",
                "Whether the module gave its sensor-error value for the channel.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        for (size_t c = 0; c < module.temperature.size(); ++c)
            if ((module.temperature[c] || module.sensorError[c]) && module.channelShown(int(c)))
                page.sample("tq7420_sensor_error", labels.with("channel", QString::number(c + 1)),
                            module.sensorError[c] ? "1" : "0");
    });

    page.family("tq7420_device_temperature_celsius", "gauge", "The temperature inside the module.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (module.deviceTemperature && module.isFresh(nowTick))
            page.sample("tq7420_device_temperature_celsius", labels,
                        Number(*module.deviceTemperature));
    });

    page.family("tq7420_relay_limit_celsius", "gauge", "A relay's switching limit.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (!module.isFresh(nowTick)) return;
        for (size_t r = 0; r < module.relayUpper.size(); ++r) {
            const Labels relay = labels.with("relay", QString::number(r + 1));
            if (module.relayUpper[r])
                page.sample("tq7420_relay_limit_celsius",
                            relay.with("bound", QStringLiteral("upper")),
                            Number(*module.relayUpper[r]));
            if (module.relayLower[r])
                page.sample("tq7420_relay_limit_celsius",
                            relay.with("bound", QStringLiteral("lower")),
                            Number(*module.relayLower[r]));
        }
    });

    page.family("tq7420_last_reading_timestamp_seconds", "gauge",
                "When the module's last answered reading arrived.");
    EachModule(state, [&](const Labels& labels, const ModuleState& module) {
        if (module.readAtMs)
            page.sample("tq7420_last_reading_timestamp_seconds", labels, Seconds(*module.readAtMs));
    });
}

void MqttFamilies(Exposition& page, const GatewayState& state, const ServiceFacts::Mqtt& mqtt) {
    page.family("tq7420_mqtt_connected", "gauge",
                "Whether the gateway is connected to its broker.");
    page.sample("tq7420_mqtt_connected", GatewayLabels(state), mqtt.connected ? "1" : "0");
    page.family("tq7420_mqtt_queue_rows", "gauge", "Readings waiting in the queue for the broker.");
    page.sample("tq7420_mqtt_queue_rows", GatewayLabels(state), Count(quint64(mqtt.queueRows)));
    page.family("tq7420_mqtt_dropped_total", "counter",
                "Readings lost: dropped from the full queue, oldest first, or neither queued "
                "nor sent.");
    page.sample("tq7420_mqtt_dropped_total", GatewayLabels(state), Count(mqtt.droppedTotal));
    page.family("tq7420_mqtt_queue_ok", "gauge", "Whether the queue takes readings.");
    page.sample("tq7420_mqtt_queue_ok", GatewayLabels(state), mqtt.queueOk ? "1" : "0");
    page.family("tq7420_mqtt_queue_damaged_total", "counter",
                "Damaged queue files moved aside and replaced by a fresh queue.");
    page.sample("tq7420_mqtt_queue_damaged_total", GatewayLabels(state), Count(mqtt.queueDamaged));
}

void ModbusTcpFamilies(Exposition& page, const GatewayState& state,
                       const ServiceFacts::ModbusTcp& modbus) {
    page.family("tq7420_modbus_tcp_requests_total", "counter",
                "Modbus TCP requests by function and how they were answered: from the readings "
                "(cached), by the module in the line's turn (line), refused by the module "
                "(module_exception) or by the gateway (exception_NN).");
    for (const auto& [labels, count] : modbus.counts.requests)
        page.sample(
            "tq7420_modbus_tcp_requests_total",
            GatewayLabels(state).with("function", labels.first).with("outcome", labels.second),
            Count(count));
    page.family("tq7420_modbus_tcp_cache_hits_total", "counter",
                "Modbus TCP reads answered from the readings, with no transaction on the line.");
    page.sample("tq7420_modbus_tcp_cache_hits_total", GatewayLabels(state),
                Count(modbus.counts.cacheHits));
    page.family("tq7420_modbus_tcp_line_seconds", "histogram",
                "How long a Modbus TCP request that went to the module waited for its answer.");
    const Labels labels = GatewayLabels(state);
    const RoundHistogram& line = modbus.counts.lineSeconds;
    for (size_t i = 0; i < RoundHistogram::Bounds.size(); ++i)
        page.sample("tq7420_modbus_tcp_line_seconds_bucket",
                    labels.with("le", QString::fromLatin1(Number(RoundHistogram::Bounds[i]))),
                    Count(line.buckets[i]));
    page.sample("tq7420_modbus_tcp_line_seconds_bucket", labels.with("le", QStringLiteral("+Inf")),
                Count(line.count));
    page.sample("tq7420_modbus_tcp_line_seconds_sum", labels, Number(line.sum));
    page.sample("tq7420_modbus_tcp_line_seconds_count", labels, Count(line.count));
}

void FaceFamilies(Exposition& page, const GatewayState& state,
                  const std::vector<FaceFacts>& faces) {
    const auto labels = [&state](const FaceFacts& face) {
        return GatewayLabels(state).with("listener", face.name);
    };
    page.family("tq7420_listener_connections", "gauge", "Connections the listener holds open now.");
    for (const FaceFacts& face : faces)
        page.sample("tq7420_listener_connections", labels(face), Count(quint64(face.connections)));
    page.family("tq7420_listener_connections_limit", "gauge",
                "The most connections the listener holds at once.");
    for (const FaceFacts& face : faces)
        page.sample("tq7420_listener_connections_limit", labels(face), Count(quint64(face.limit)));
    page.family("tq7420_listener_accepted_total", "counter", "Connections taken.");
    for (const FaceFacts& face : faces)
        page.sample("tq7420_listener_accepted_total", labels(face), Count(face.accepted));
    page.family("tq7420_listener_refused_total", "counter",
                "Connections refused at the limit or to keep descriptors for the lines.");
    for (const FaceFacts& face : faces)
        page.sample("tq7420_listener_refused_total", labels(face), Count(face.refused));
    page.family("tq7420_listener_closed_total", "counter",
                "Connections the listener closed, by why: idle, a request not complete in time, "
                "evicted to make room.");
    for (const FaceFacts& face : faces) {
        page.sample("tq7420_listener_closed_total",
                    labels(face).with("reason", QStringLiteral("idle")), Count(face.closedIdle));
        page.sample("tq7420_listener_closed_total",
                    labels(face).with("reason", QStringLiteral("timeout")),
                    Count(face.closedTimeout));
        page.sample("tq7420_listener_closed_total",
                    labels(face).with("reason", QStringLiteral("evicted")),
                    Count(face.closedEvicted));
    }
}

}  // namespace

QByteArray MetricsPage(const GatewayState& state, quint32 nowTick, const ServiceFacts& facts) {
    Exposition page;
    ServiceFamilies(page, state, facts);
    LineFamilies(page, state);
    ModuleFamilies(page, state, nowTick);
    if (facts.mqtt) MqttFamilies(page, state, *facts.mqtt);
    if (facts.modbusTcp) ModbusTcpFamilies(page, state, *facts.modbusTcp);
    FaceFamilies(page, state, facts.faces);
    return page.take();
}

QByteArray Health::body() const {
    if (healthy) return QByteArrayLiteral("ok\n");
    QByteArray text;
    if (!downLines.isEmpty())
        text += "lines down: " + downLines.join(QStringLiteral(", ")).toUtf8() + '\n';
    if (!silentLines.isEmpty())
        text += "lines not answering: " + silentLines.join(QStringLiteral(", ")).toUtf8() + '\n';
    return text;
}

namespace {

// An open line that has finished a round with none of its modules
// answering its last reading.
bool NothingAnswers(const LineState& line) {
    if (line.modules.empty() || line.rounds.count == 0) return false;
    return std::none_of(line.modules.begin(), line.modules.end(),
                        [](const ModuleState& module) { return module.up; });
}

}  // namespace

Health HealthOf(const GatewayState& state) {
    Health health;
    for (const LineState& line : state.lines) {
        if (!line.up)
            health.downLines << line.name;
        else if (NothingAnswers(line))
            health.silentLines << line.name;
    }
    health.healthy = health.downLines.isEmpty() && health.silentLines.isEmpty();
    return health;
}

}  // namespace tq::gateway
