/*
 * Turns a gateway state into a Prometheus text page, and the same kind of state into a short
 * health verdict. The labels of a line or module seldom change while the values do, so the writer
 * keeps each such series' finished `name{labels} ` text between pages and puts only a new value
 * behind it. A call first drops the kept texts if the gateway's id changed, then matches them to
 * the state's lines and modules, and then has each group of families append to one Exposition. The
 * matched texts run parallel to the state, so the two must be walked in the same order.
 */
#include "gateway/metricspage.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <vector>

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
    // QByteArray::number takes no notice of the locale, so the decimal separator is a point on
    // every system, as the format needs.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray Count(quint64 value) {
    return QByteArray::number(value);
}

// Milliseconds since the epoch as seconds with exactly three decimals,
// without a detour through a double that would round the last digit.
QByteArray Seconds(qint64 ms) {
    // The sign is taken off first and written by hand, because -500 divides to a quotient of 0,
    // which has no sign: it becomes "-0.500". The padding keeps the remainder's leading zeros, so
    // 12005 gives "12.005" and not "12.5".
    const std::lldiv_t parts = std::lldiv(qAbs(ms), 1000);
    return (ms < 0 ? "-" : "") + QByteArray::number(parts.quot) + '.' +
           QByteArray::number(parts.rem).rightJustified(3, '0');
}

// In decimal, as the tool's `get id` and the MQTT state document write it,
// so that one module's ID reads the same everywhere.
QString HardwareIdLabel(quint16 id) {
    return QString::number(id);
}

}  // namespace

// The texts a writer keeps: types of their own namespace, as its fields.
namespace metricstext {

// A set of labels in the order written: {name="value",...}.
class Labels {
public:
    // Appends in call order, with a comma only from the second label on. Only the value is
    // escaped; the name goes in as it is and must be a valid label name. Returns the object itself
    // so that calls chain.
    Labels& add(const char* name, const QString& value) {
        text_ += (text_.isEmpty() ? "" : ",") + QByteArray(name) + "=\"" + Escaped(value) + '"';
        return *this;
    }
    // Extends a copy, so that one base set can serve many series: a loop over buckets or channels
    // adds its own label each time without the next one inheriting it.
    Labels with(const char* name, const QString& value) const {
        Labels more = *this;
        more.add(name, value);
        return more;
    }
    // An empty set gives no braces at all, which leaves a bare metric name.
    QByteArray text() const { return text_.isEmpty() ? QByteArray() : '{' + text_ + '}'; }

private:
    // Already escaped and joined, without the braces, so that more labels can still be appended.
    QByteArray text_;
};

// A series' name and labels as the page writes them, with the space before
// its value: `name{labels} `.
QByteArray Series(const char* name, const Labels& labels) {
    return name + labels.text() + ' ';
}

// The page, one family after the other: a family's HELP and TYPE go out
// with its first sample, so that a family with no series leaves no trace.
class Exposition {
public:
    explicit Exposition(qsizetype expected) { page_.reserve(expected); }
    // Only holds the header back, replacing one that no sample has claimed. All samples of a
    // family must therefore be written before the next family() call, or they would land under the
    // wrong header. The help text is not escaped, so it must hold no line feed or backslash.
    void family(const char* name, const char* type, const char* help) {
        pending_ =
            QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }
    // For series whose text is not kept between pages, because a label holds a changing value or
    // there are only a few of them.
    void sample(const char* name, const Labels& labels, const QByteArray& value) {
        sample(Series(name, labels), value);
    }
    // A series whose text is made already (Series()).
    void sample(const QByteArray& series, const QByteArray& value) {
        // The first sample after family() writes the header and clears it, so the samples that
        // follow add only their own lines.
        if (!pending_.isEmpty()) {
            page_ += pending_;
            pending_.clear();
        }
        page_ += series;
        page_ += value;
        page_ += '\n';
    }
    // Moves the page out, so it is called once, after the last sample. A header still pending then
    // is dropped with the object.
    QByteArray take() { return std::move(page_); }

private:
    QByteArray pending_;
    QByteArray page_;
};

// Every label set on the page starts from this one. The return copies the set out of the temporary
// that add() refers to, before that temporary ends.
Labels GatewayLabels(const GatewayState& state) {
    return Labels().add("gateway", state.id);
}

// The text of a line's series.
struct LineTexts {
    QByteArray up;
    QByteArray lateReplies;
    std::array<QByteArray, RoundHistogram::Bounds.size()> buckets;
    QByteArray infinity, sum, count;

    // Only the gateway's id and the line's name go into these texts. That is why LineKey() needs
    // nothing but the name, and why page() must drop the texts when the id changes; another label
    // here would need a place in the key.
    LineTexts(const GatewayState& state, const LineState& line) {
        const Labels labels = GatewayLabels(state).add("line", line.name);
        up = Series("tq7420_line_up", labels);
        lateReplies = Series("tq7420_late_replies_total", labels);
        // Bounds holds the finite limits only. The closing bucket that the format requires is made
        // separately, with its limit spelled +Inf.
        for (size_t i = 0; i < RoundHistogram::Bounds.size(); ++i)
            buckets[i] =
                Series("tq7420_poll_round_seconds_bucket",
                       labels.with("le", QString::fromLatin1(Number(RoundHistogram::Bounds[i]))));
        infinity =
            Series("tq7420_poll_round_seconds_bucket", labels.with("le", QStringLiteral("+Inf")));
        sum = Series("tq7420_poll_round_seconds_sum", labels);
        count = Series("tq7420_poll_round_seconds_count", labels);
    }
};

// The text of a module's series; tq7420_module_info's labels are the
// module's values and are made again when those change.
struct ModuleTexts {
    // Kept besides the finished texts for the series made anew on each page, whose further labels
    // are names or modes that can change while the module stays the same.
    Labels labels;
    QByteArray up;
    // The values `info` was last made from; infoFor() compares them with the module's to see
    // whether the text still holds.
    std::optional<quint16> infoId;
    std::optional<int> infoModel;
    QByteArray info;
    // Indexed by the outcome's numeric value, so the outcomes must be numbered from 0 without gaps
    // up to TransactionOutcomeCount.
    std::array<QByteArray, TransactionOutcomeCount> transactions;
    // Index 0 is channel 1, and likewise relay 1 below. ModuleFamilies() loops over the module's
    // own arrays and uses the same index here, so these must be at least as long as those.
    std::array<QByteArray, 8> temperature;
    std::array<QByteArray, 8> sensorError;
    QByteArray deviceTemperature;
    std::array<QByteArray, 4> relayUpper;
    std::array<QByteArray, 4> relayLower;
    QByteArray lastReading;

    // The three labels added to the gateway's are the parts of ModuleKey(): a module whose line,
    // station or name changes gets a new key and so new texts.
    ModuleTexts(const GatewayState& state, const ModuleState& module)
        : labels(GatewayLabels(state)
                     .add("line", module.line)
                     .add("station", QString::number(module.station))
                     .add("module", module.name)) {
        up = Series("tq7420_up", labels);
        for (int r = 0; r < TransactionOutcomeCount; ++r)
            transactions[size_t(r)] = Series(
                "tq7420_transactions_total",
                labels.with("result", QString::fromLatin1(OutcomeLabel(TransactionOutcome(r)))));
        for (size_t c = 0; c < temperature.size(); ++c) {
            const Labels channel = labels.with("channel", QString::number(c + 1));
            temperature[c] = Series("tq7420_temperature_celsius", channel);
            sensorError[c] = Series("tq7420_sensor_error", channel);
        }
        deviceTemperature = Series("tq7420_device_temperature_celsius", labels);
        // Upper and lower limits belong to one family and are told apart by the `bound` label, so
        // relay 1 has two series that end in relay="1",bound="upper" and relay="1",bound="lower".
        for (size_t r = 0; r < relayUpper.size(); ++r) {
            const Labels relay = labels.with("relay", QString::number(r + 1));
            relayUpper[r] =
                Series("tq7420_relay_limit_celsius", relay.with("bound", QStringLiteral("upper")));
            relayLower[r] =
                Series("tq7420_relay_limit_celsius", relay.with("bound", QStringLiteral("lower")));
        }
        lastReading = Series("tq7420_last_reading_timestamp_seconds", labels);
    }

    // The module must have a hardware ID, as it is dereferenced here; the caller checks. The text
    // is made on the first call and again when the ID or the model differs, for instance after
    // another device took the same station. The reference stays good until the next remake.
    const QByteArray& infoFor(const ModuleState& module) {
        if (info.isEmpty() || infoId != module.hardwareId || infoModel != module.model) {
            infoId = module.hardwareId;
            infoModel = module.model;
            info = Series("tq7420_module_info",
                          labels.with("hardware_id", HardwareIdLabel(*module.hardwareId))
                              .with("model", ModelText(module.model)));
        }
        return info;
    }
};

// What identifies a line's or a module's series: every label they carry.
QString LineKey(const LineState& line) {
    return line.name;
}
QString ModuleKey(const ModuleState& module) {
    // The separator keeps neighbouring parts from running together: without it line "a1" with
    // station 2 and line "a" with station 12 would both begin "a12", and one module could get the
    // other's labels.
    return module.line + QChar(0x1f) + QString::number(module.station) + QChar(0x1f) + module.name;
}

}  // namespace metricstext

using metricstext::Exposition;
using metricstext::GatewayLabels;
using metricstext::Labels;
using metricstext::LineKey;
using metricstext::LineTexts;
using metricstext::ModuleKey;
using metricstext::ModuleTexts;

// What the writer remembers from one page to the next. The keys leave out the gateway's id, so
// everything in the two maps belongs to the one id stored beside them.
struct MetricsPageWriter::Texts {
    QString gatewayId;
    std::unordered_map<QString, LineTexts> lines;
    std::unordered_map<QString, ModuleTexts> modules;
    qsizetype lastSize = 0;

    // The texts of the page's lines and modules in its order, made where
    // missing; those of lines and modules gone from the state are dropped.
    std::vector<const LineTexts*> linesOf(const GatewayState& state) {
        // Texts still wanted are moved into a new map, and what remains in the old one goes when
        // it is overwritten. Texts for a removed line thus do not pile up over the life of the
        // writer.
        std::unordered_map<QString, LineTexts> kept;
        for (const LineState& line : state.lines) {
            const QString key = LineKey(line);
            // Lines of the same name share one entry, since their labels would be equal anyway.
            if (kept.count(key)) continue;
            auto it = lines.find(key);
            if (it != lines.end())
                kept.emplace(key, std::move(it->second));
            else
                kept.emplace(key, LineTexts(state, line));
        }
        lines = std::move(kept);
        // The pointers are taken in a second pass, once the map is complete. There is one for each
        // line, repeated names included, so index l matches state.lines[l]. They hold until the
        // next call or until page() clears the map.
        std::vector<const LineTexts*> out;
        out.reserve(state.lines.size());
        for (const LineState& line : state.lines) out.push_back(&lines.at(LineKey(line)));
        return out;
    }
    // Works as linesOf() does, but flattens the modules of all lines into one list. The pointers
    // are not const because infoFor() may remake a text while the page is written.
    std::vector<ModuleTexts*> modulesOf(const GatewayState& state) {
        std::unordered_map<QString, ModuleTexts> kept;
        std::vector<QString> keys;
        for (const LineState& line : state.lines)
            for (const ModuleState& module : line.modules) {
                QString key = ModuleKey(module);
                if (!kept.count(key)) {
                    auto it = modules.find(key);
                    if (it != modules.end())
                        kept.emplace(key, std::move(it->second));
                    else
                        kept.emplace(key, ModuleTexts(state, module));
                }
                // Pushed for repeated keys too, so the list keeps one entry per module. With lines
                // of two and three modules it has five, and index 2 is the second line's first
                // module.
                keys.push_back(std::move(key));
            }
        modules = std::move(kept);
        std::vector<ModuleTexts*> out;
        out.reserve(keys.size());
        for (const QString& key : keys) out.push_back(&modules.at(key));
        return out;
    }
};

namespace {

void ServiceFamilies(Exposition& page, const GatewayState& state, const ServiceFacts& facts) {
    page.family("tq7420_gateway_build_info", "gauge", "The gateway's version, as a label.");
    // The value is a constant 1; the information is in the label. A new version therefore shows as
    // a new series.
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

void LineFamilies(Exposition& page, const GatewayState& state,
                  const std::vector<const LineTexts*>& texts) {
    page.family("tq7420_line_up", "gauge", "Whether the line's port is open.");
    // One loop per family rather than one per line, because the format wants all samples of a
    // family together. `texts` must come from linesOf() with this same state.
    for (size_t l = 0; l < state.lines.size(); ++l)
        page.sample(texts[l]->up, state.lines[l].up ? "1" : "0");

    page.family("tq7420_late_replies_total", "counter",
                "Replies that came after their request had been given up, dropped rather than "
                "taken as the answer to the next.");
    for (size_t l = 0; l < state.lines.size(); ++l)
        page.sample(texts[l]->lateReplies, Count(state.lines[l].lateReplies));

    page.family("tq7420_poll_round_seconds", "histogram",
                "How long a round over every module of the line took.");
    for (size_t l = 0; l < state.lines.size(); ++l) {
        const LineTexts& t = *texts[l];
        const RoundHistogram& rounds = state.lines[l].rounds;
        // The bucket counts go out as they stand, with no adding up here, so RoundHistogram must
        // hold them cumulative as the format expects. The +Inf bucket and the _count sample have
        // to be equal, and both take rounds.count.
        for (size_t i = 0; i < RoundHistogram::Bounds.size(); ++i)
            page.sample(t.buckets[i], Count(rounds.buckets[i]));
        page.sample(t.infinity, Count(rounds.count));
        page.sample(t.sum, Number(rounds.sum));
        page.sample(t.count, Count(rounds.count));
    }
}

// Calls `write(texts, module)` for every module of every line.
template <typename Write>
void EachModule(const GatewayState& state, const std::vector<ModuleTexts*>& texts, Write write) {
    // Runs on across the lines and is not reset for each, which matches the flat order modulesOf()
    // builds. Changing either order alone would put values under another module's labels.
    size_t m = 0;
    for (const LineState& line : state.lines)
        for (const ModuleState& module : line.modules) write(*texts[m++], module);
}

void ModuleFamilies(Exposition& page, const GatewayState& state, quint32 nowTick,
                    const std::vector<ModuleTexts*>& texts) {
    page.family("tq7420_up", "gauge", "Whether the module answered its last reading.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        page.sample(t.up, module.up ? "1" : "0");
    });

    page.family("tq7420_module_info", "gauge",
                "The module's hardware ID as read from it and its model as configured.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        // The check also guards infoFor(), which dereferences the ID. A module whose ID is not
        // known has no info series.
        if (module.hardwareId) page.sample(t.infoFor(module), "1");
    });

    page.family("tq7420_channel_info", "gauge",
                "A channel that exists (listed and enabled), with its name.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        if (!module.hardwareId) return;  // its enables come with its identity
        const Labels& labels = t.labels;
        // The channel number counts from 1, as in the temperature series, so a query can join the
        // two on it to get the name. The text is not kept, since a channel's name is no part of
        // ModuleKey().
        for (int c = 0; c < int(module.temperature.size()); ++c)
            if (module.channelShown(c))
                page.sample("tq7420_channel_info",
                            labels.with("channel", QString::number(c + 1))
                                .with("channel_name", module.channelName(c)),
                            "1");
    });

    page.family("tq7420_relay_info", "gauge", "A relay's mode and input source as read.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        const Labels& labels = t.labels;
        // Both the mode and the source must be known; a relay with only one of them is left out
        // rather than shown with a blank label.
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
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        // Zero counts are written too, so an outcome's series exists before its first event and a
        // rate over it sees the step from 0 to 1.
        for (int r = 0; r < TransactionOutcomeCount; ++r)
            page.sample(t.transactions[size_t(r)], Count(module.transactions[size_t(r)]));
    });

    // A value that is not current is left out rather than shown as if it
    // were: a temperature while its sensor is in error or once stale, the
    // slower readings once the module no longer answers.
    page.family("tq7420_temperature_celsius", "gauge", "A channel's temperature.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        if (!module.isFresh(nowTick)) return;
        // The first test asks whether there is a reading, not whether it is nonzero, so 0 degrees
        // is written like any other.
        for (size_t c = 0; c < module.temperature.size(); ++c)
            if (module.temperature[c] && !module.sensorError[c] && module.channelShown(int(c)))
                page.sample(t.temperature[c], Number(*module.temperature[c]));
    });

    page.family("tq7420_sensor_error", "gauge",
                "Whether the module gave its sensor-error value for the channel.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        // There is no freshness test here, unlike for the temperature. With an error the sample is
        // 1, with a temperature and no error it is 0, and with neither there is no series, so "not
        // read yet" does not pass for "no error".
        for (size_t c = 0; c < module.temperature.size(); ++c)
            if ((module.temperature[c] || module.sensorError[c]) && module.channelShown(int(c)))
                page.sample(t.sensorError[c], module.sensorError[c] ? "1" : "0");
    });

    page.family("tq7420_device_temperature_celsius", "gauge", "The temperature inside the module.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        if (module.deviceTemperature && module.isFresh(nowTick))
            page.sample(t.deviceTemperature, Number(*module.deviceTemperature));
    });

    page.family("tq7420_relay_limit_celsius", "gauge", "A relay's switching limit.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        if (!module.isFresh(nowTick)) return;
        // The two limits are tested separately, so one that is known appears even while the other
        // is not.
        for (size_t r = 0; r < module.relayUpper.size(); ++r) {
            if (module.relayUpper[r]) page.sample(t.relayUpper[r], Number(*module.relayUpper[r]));
            if (module.relayLower[r]) page.sample(t.relayLower[r], Number(*module.relayLower[r]));
        }
    });

    page.family("tq7420_last_reading_timestamp_seconds", "gauge",
                "When the module's last answered reading arrived.");
    EachModule(state, texts, [&](ModuleTexts& t, const ModuleState& module) {
        // Written even when the module is no longer fresh: the time then stands still, and its
        // distance from now tells how long the module has been silent.
        if (module.readAtMs) page.sample(t.lastReading, Seconds(*module.readAtMs));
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
    // Only pairs of function and outcome present in the counts get a series, so with none the
    // whole family is absent, header included.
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
    // Laid out like the line's round histogram, but over all lines together, with the gateway as
    // the only label besides `le`. Its texts are made again for each page.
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
    // Each family goes over the faces again to keep its samples together. With no faces none of
    // these families appears.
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
    // The three reasons can be written face by face, since they are series of the same family and
    // stay under one header.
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

// Defined here, as is the destructor, because the unique_ptr can only create and delete Texts
// where the type is complete.
MetricsPageWriter::MetricsPageWriter() : texts_(std::make_unique<Texts>()) {}

MetricsPageWriter::~MetricsPageWriter() = default;

// Changes the kept texts as it goes and takes no lock, so one writer must not be used by two
// threads at once.
QByteArray MetricsPageWriter::page(const GatewayState& state, quint32 nowTick,
                                   const ServiceFacts& facts) {
    // Every series carries the gateway's id: another id, other texts.
    if (texts_->gatewayId != state.id) {
        // The maps' keys do not hold the id, so the old texts would still be found and would go
        // out with the former gateway's label.
        texts_->lines.clear();
        texts_->modules.clear();
        texts_->gatewayId = state.id;
    }
    // About the size of the last page: one allocation as a rule.
    Exposition page(texts_->lastSize + texts_->lastSize / 8);
    ServiceFamilies(page, state, facts);
    // The vector lives until the call returns, while the texts it points to stay in texts_ for the
    // next page.
    LineFamilies(page, state, texts_->linesOf(state));
    ModuleFamilies(page, state, nowTick, texts_->modulesOf(state));
    // A part that is not set in the facts leaves out its families altogether, rather than showing
    // them as zeros.
    if (facts.mqtt) MqttFamilies(page, state, *facts.mqtt);
    if (facts.modbusTcp) ModbusTcpFamilies(page, state, *facts.modbusTcp);
    FaceFamilies(page, state, facts.faces);
    QByteArray text = page.take();
    // Sets the next page's reserve: after 80000 bytes it is 90000, and the extra eighth takes up
    // longer numbers or a few more series.
    texts_->lastSize = text.size();
    return text;
}

QByteArray MetricsPage(const GatewayState& state, quint32 nowTick, const ServiceFacts& facts) {
    // The writer lasts for this one call, so every text is made afresh. A caller that asks
    // repeatedly does better with a MetricsPageWriter of its own.
    return MetricsPageWriter().page(state, nowTick, facts);
}

// Both kinds of trouble can appear, each on its own line, such as "lines down: A, B" followed by
// "lines not answering: C".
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
    // Both cases need their own answer: none_of is true for an empty list, so a line without
    // modules would count as silent, and before the first round has ended a module may simply not
    // have had its turn.
    if (line.modules.empty() || line.rounds.count == 0) return false;
    return std::none_of(line.modules.begin(), line.modules.end(),
                        [](const ModuleState& module) { return module.up; });
}

}  // namespace

// A closed line is listed as down only and its modules are not looked at, so no line is in both
// lists. One answering module is enough to keep its line out of the silent ones, and a state
// without lines is healthy.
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
