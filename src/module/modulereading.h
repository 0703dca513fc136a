#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "link/transactionengine.h"
#include "module/moduleparameters.h"
#include "protocol/registermap.h"

namespace tq {

class ModuleSession;

// One value of a reading as the module gave it: the register word (for
// hundredths the two words) with its encoding, whether it is the group's
// sensor-error value, or that it was not asked for or did not come. Text is
// made from it where a person reads it, never stored in its place.
struct ModuleValue {
    enum class State {
        NotRead,      // not asked for
        NotAnswered,  // asked for; no reply with its words came
        Read,
    };

    // The value of `parameter` decoded from `raw`.
    static ModuleValue Of(const ModuleParameter& parameter, RawValue raw);
    // A value of `parameter` that was asked for and did not come.
    static ModuleValue Missing(const ModuleParameter& parameter);

    bool isRead() const { return state == State::Read; }
    // °C for a read temperature or limit; nothing for a sensor error, a
    // value that did not come, or one that is no temperature.
    std::optional<double> degrees() const;
    // "23.5", "23.45", "-5.5", "4660"; empty for a sensor error, a value
    // that did not come, or a list code.
    QString numberText() const;

    State state = State::NotRead;
    Encoding encoding = Encoding::NotInterpreted;
    RawValue raw = 0;  // sign-extended
    bool sensorError = false;
};

// How a reading ended. One rule for every request of every reading
// (ReadingStatus::take): a reply with its words gives its values; an
// exception reply is the module refusing that one request, so its values do
// not come and the reading goes on to its next request; no reply or a broken
// one (after the retries) ends the reading there, so that a silent module
// costs its time-out once; a request that cannot be written ends it too. A
// reading is answered only when every request it made brought its words.
enum class ReadingOutcome {
    Answered,    // every request brought its words
    Refused,     // the module answered, with an exception to some request
    Unanswered,  // no reply or a broken one ended the reading
    PortLost,    // a request could not be written
    Cancelled,   // the session was cancelled before a request of it
};

struct ReadingStatus {
    ReadingOutcome outcome = ReadingOutcome::Answered;
    // The first request that failed: what notes and logs name.
    std::optional<TransactionResult> failure;

    // Takes one request's result by the rule above; true when the reading
    // goes on to its next request.
    bool take(const TransactionResult& result);
    bool answered() const { return outcome == ReadingOutcome::Answered; }
    // The first failure in the link's words ("no reply", "exception 02
    // (illegal data address)"); empty when none.
    QString note() const;
};

// Which temperature blocks a reading asks for: the eight channels in tenths
// and CH1..CH4 in hundredths. With hundredths CH1..CH4 come from them, the
// tenths then giving CH5..CH8.
struct TemperatureBlocks {
    bool tenths = true;
    bool hundredths = false;
};

// The eight channel temperatures at one moment.
struct TemperatureReading {
    std::array<ModuleValue, ChannelCount> channels{};
    ReadingStatus status;

    std::array<std::optional<double>, ChannelCount> degrees() const;
};

struct RelayLimits {
    ModuleValue upper;
    ModuleValue lower;
};

// The values that change seldom: the device temperature, the hardware ID,
// which channels are enabled, and each relay's limits, mode and input source.
struct SlowReading {
    ModuleValue deviceTemperature;
    ModuleValue hardwareId;
    std::array<ModuleValue, ChannelCount> channelEnables{};  // list codes: 1 on, 0 off
    std::array<RelayLimits, RelayCount> relays{};
    std::array<ModuleValue, RelayCount> relayModes{};    // list codes of the relay mode
    std::array<ModuleValue, RelayCount> relaySources{};  // 0 remote, 1..8 a channel
    ReadingStatus status;

    // Each channel's enable; nothing where it did not come.
    std::array<std::optional<bool>, ChannelCount> enabled() const;
};

// Reads a module's temperatures and slow values through its session, one
// request at a time in the session's station, the requests of a reading
// planned from the register map: a block read per temperature block, one
// register per slow value. Whoever reads a module (the trend, the tool's
// log, the gateway) asks here and keeps only its scheduling.
class ModuleReader : public QObject {
    Q_OBJECT
public:
    using TemperaturesDone = std::function<void(const TemperatureReading& reading)>;
    using SlowDone = std::function<void(const SlowReading& reading)>;

    explicit ModuleReader(ModuleSession& session, QObject* parent = nullptr);
    ~ModuleReader() override;

    void readTemperatures(TemperatureBlocks blocks, TemperaturesDone done);
    // The device temperature, the hardware ID, the channel enables (one
    // block), then each relay's upper and lower limit, mode and input source.
    void readSlow(SlowDone done);
    // One relay's two limits (0..3), the rest of the reading not read.
    void readRelayLimits(int relay, SlowDone done);

    ModuleSession& session() { return session_; }

signals:
    // A request of a reading is about to go, as bytes without the CRC.
    void requestStarting(const QByteArray& request);
    // A request of a reading has ended, however it did.
    void transactionEnded(const TransactionResult& result);

private:
    struct Job;
    void next(const std::shared_ptr<Job>& job);

    ModuleSession& session_;
};

}  // namespace tq
