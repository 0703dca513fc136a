#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "module/calibration.h"

namespace tq {

class ModuleSession;
class ModuleReader;

// One channel's calibration as it ended.
struct ChannelCalibration {
    enum class Outcome {
        Calibrated,        // written, read again within the tolerance
        OutsideTolerance,  // written, read again outside it
        DryRun,            // computed, nothing written
        Refused,           // a check stopped the run before any write: `refusal`
        Withheld,          // not written because another channel was refused
        Stopped,           // interrupted before any write
        Failed,            // a request failed: `failure`; `written` when its write went out
    };

    int channel = 0;  // 0..7
    qint64 referenceHundredths = 0;
    qint64 toleranceHundredths = DefaultToleranceHundredths;
    int inputType = -1;                  // as read; -1 before it is
    std::optional<qint16> offsetBefore;  // tenths
    std::optional<qint16> offsetAfter;   // the one written, or computed by a dry run
    SampleStats before;
    std::optional<SampleStats> after;
    Outcome outcome = Outcome::Stopped;
    CalibrationRefusal refusal = CalibrationRefusal::None;
    QString failure;
    bool written = false;  // the offset write went out (it may have reached the module)
};

// A calibration run of one or more channels of one module.
struct CalibrationRun {
    int station = 0;
    std::optional<quint16> hardwareId;
    QList<ChannelCalibration> channels;

    // Something was written to the module, which a record keeps.
    bool wroteAny() const;
    bool refused() const;
};

// Calibrates channels of the module at the session's station against
// references the technician applies: reads each channel's input type, enable
// and offset; reads the channels `samples` times at the line's pace; checks
// them (CheckSamples, and a channel that is off or measures a voltage or
// current range); writes each new offset to the channel offset register of
// that station, with its read-back; reads the channels the same number of
// times again and compares with the tolerance. When any channel is refused
// nothing is written. A failed request ends the run there.
class ChannelCalibrator : public QObject {
    Q_OBJECT
public:
    struct Request {
        QList<int> channels;                // 0..7, each once
        QList<qint64> referenceHundredths;  // one per channel
        int samples = DefaultCalibrationSamples;
        qint64 toleranceHundredths = DefaultToleranceHundredths;
        bool dryRun = false;
        int model = -1;  // for the input types; -1: any model's ranges count
        // A failed request in the face's words.
        std::function<QString(const ModuleSession& session)> describeFailure;
    };
    using Done = std::function<void(const CalibrationRun& run)>;

    ChannelCalibrator(ModuleSession& session, QObject* parent = nullptr);
    ~ChannelCalibrator() override;

    void start(const Request& request, Done done);
    // Before the first write the run stops at its next request; once writing
    // has begun it goes to its end.
    void stop();
    bool isRunning() const { return running_; }

signals:
    // A round of readings has come: `done` of `total` (before and after the writes).
    void sampled(int done, int total);
    // The offsets are being written.
    void writing();

private:
    void readSettings();
    void sample(bool after, int left);
    void decide();
    void writeNext(int index);
    void judge();
    void failAll(int from);
    void finish();
    bool anyRefused() const;
    TemperatureBlocks blocks() const;

    ModuleSession& session_;
    std::unique_ptr<ModuleReader> reader_;
    Request request_;
    CalibrationRun run_;
    Done done_;
    bool running_ = false;
    bool stopRequested_ = false;
    int roundsDone_ = 0;
};

}  // namespace tq
