#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "gateway/gatewayconfig.h"
#include "link/transactionengine.h"
#include "platform/clock.h"

namespace tq::gateway {

// How a transaction ended, as the metrics count it.
enum class TransactionOutcome { Ok, Timeout, Crc, Exception, Mismatch, PortError, LineBusy };
inline constexpr int TransactionOutcomeCount = 7;
// "ok", "timeout", "crc", "exception", "mismatch", "port_error", "line_busy".
const char* OutcomeLabel(TransactionOutcome outcome);
TransactionOutcome OutcomeOf(TransactionResult::Status status);

// The model a module's series and documents name: the configured one, else
// the family's "TQ7420", since a model cannot be read from the module.
QString ModelText(const std::optional<int>& model);

// The module's fixed-key commands, run from a command of the MQTT output.
enum class FixedCommand { Restart, ResetComm };

// What the gateway knows of one module: the last values read and when, and
// how its transactions went. Values stay as last read; whether they are
// fresh is asked with the time of now (isFresh).
struct ModuleState {
    QString line;  // the line's name
    int station = 1;
    QString name;              // the module's name
    std::optional<int> model;  // the configured model
    bool hires = false;        // CH1..CH4 in hundredths, as configured
    // The channels its configuration lists, and their names.
    std::array<bool, 8> channelListed{true, true, true, true, true, true, true, true};
    std::array<QString, 8> channelNames{};
    bool up = false;  // the last round's reading was answered

    // The eight channels, °C; nothing where never read. sensorError[c]: the
    // module gave its sensor-error value for the channel at the last reading.
    std::array<std::optional<double>, 8> temperature{};
    std::array<bool, 8> sensorError{};
    std::optional<double> deviceTemperature;
    std::array<std::optional<double>, 4> relayUpper{};
    std::array<std::optional<double>, 4> relayLower{};
    // List codes as read: a relay's mode (0 alarm, 1 temperature control)
    // and its input source (0 remote control, 1..8 a channel).
    std::array<std::optional<int>, 4> relayMode{};
    std::array<std::optional<int>, 4> relaySource{};
    std::optional<quint16> hardwareId;
    // Whether the module has each channel enabled, as read with the slow
    // values; nothing until read. A disabled channel's register holds
    // whatever the module gives for it.
    std::array<std::optional<bool>, 8> channelEnabled{};

    // The last answered reading of the temperatures: its arrival in wall
    // time (ms since the epoch, UTC, and the local offset then) and on the
    // clock's tick counter.
    std::optional<qint64> readAtMs;
    int readAtOffsetS = 0;
    quint32 readAtTick = 0;
    int intervalMs = 1000;  // the module's poll interval

    std::array<quint64, TransactionOutcomeCount> transactions{};

    // The temperatures are no older than three intervals at `nowTick`.
    bool isFresh(quint32 nowTick) const;
    // Channel `c` (0..7) exists for every face of the gateway: listed by the
    // configuration and not disabled in the module (one whose enable was
    // never read counts as enabled). A channel that does not exist is no
    // series, no value of the state document and no entity.
    bool channelShown(int c) const;
    // Its configured name, else "CH<n>".
    QString channelName(int c) const;
    // "alarm", "temperature"; "remote", "ch1".."ch8"; empty until read.
    QString relayModeName(int r) const;
    QString relaySourceName(int r) const;
    // The configuration's part of the state: name, model, channels, names.
    void takeConfig(const ModuleConfig& config);
};

// A histogram of round times, seconds, with fixed bounds.
struct RoundHistogram {
    static constexpr std::array<double, 10> Bounds{0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 30, 60};
    std::array<quint64, Bounds.size()> buckets{};  // cumulative counts per bound
    quint64 count = 0;
    double sum = 0;
    void observe(double seconds);
};

// Events of the last hour, counted in one-minute buckets on the tick counter.
struct HourCount {
    static constexpr int Minutes = 60;
    static constexpr quint32 MinuteMs = 60000;
    void add(quint32 nowTick, quint32 n = 1);
    // What was added in the hour up to `nowTick`.
    quint64 total(quint32 nowTick) const;

private:
    std::array<quint32, Minutes> counts_{};
    std::array<quint32, Minutes> startOf_{};  // the tick each bucket's minute began
};

struct LineState {
    QString name;
    QString port;        // as configured
    bool up = false;     // the port is open
    QString reason;      // why it is down
    qint64 sinceMs = 0;  // wall time (ms since the epoch) it went up or down
    RoundHistogram rounds;
    std::optional<double> lastRoundS;  // how long its last round took
    HourCount failures;                // transactions that did not end Ok
    // Replies that came after their request had been given up, dropped.
    quint64 lateReplies = 0;
    std::vector<ModuleState> modules;  // in the configuration's order
};

// What the Modbus TCP face has answered, for the metrics and the page.
struct ModbusTcpCounts {
    // Requests by function ("03", "04", "06", "16", "other") and how they
    // were answered: "cached" (from the readings, no transaction), "line"
    // (the module's own answer, in the line's turn), "module_exception" (the
    // module refused), or "exception_0B" and the like (the gateway refused).
    std::map<std::pair<QString, QString>, quint64> requests;
    quint64 cacheHits = 0;
    RoundHistogram lineSeconds;  // from a request's arrival to the module's answer
    quint64 total() const;
};

// The whole gateway as the metrics page and /healthz see it.
struct GatewayState {
    QString id;
    std::vector<LineState> lines;
};

}  // namespace tq::gateway
