/*
 * Calibrates a set of channels in one asynchronous run: it reads their settings, samples them,
 * decides the offsets, writes these one by one and samples again to judge the outcome. Each step
 * is started from the completion of the one before, and run_ gathers the results per channel along
 * the way. Nothing is written unless every requested channel passes its checks. However the run
 * ends, by refusal, stop, failure or judgement, finish() hands run_ to the callback given to
 * start().
 */
#include "module/channelcalibrator.h"

#include "module/modulesession.h"
#include "protocol/inputtypes.h"

namespace tq {

namespace {

using CalibrationOutcome = ChannelCalibration::Outcome;

// The lookup is dereferenced unchecked, so the name must be one that ParameterNamed knows.
ModuleParameter Named(const QString& name) {
    return *ParameterNamed(name);
}

// Channels count from 0 here but from 1 in parameter names: channel 0 has offset1.
ModuleParameter OffsetOf(int channel) {
    return Named(QStringLiteral("offset%1").arg(channel + 1));
}

}  // namespace

bool CalibrationRun::wroteAny() const {
    for (const ChannelCalibration& c : channels)
        if (c.written) return true;
    return false;
}

bool CalibrationRun::refused() const {
    for (const ChannelCalibration& c : channels)
        if (c.outcome == CalibrationOutcome::Refused) return true;
    return false;
}

ChannelCalibrator::ChannelCalibrator(ModuleSession& session, QObject* parent)
    : QObject(parent), session_(session), reader_(std::make_unique<ModuleReader>(session)) {}

ChannelCalibrator::~ChannelCalibrator() = default;

void ChannelCalibrator::start(const Request& request, Done done) {
    request_ = request;
    done_ = std::move(done);
    run_ = CalibrationRun{};
    run_.station = session_.station();
    for (qsizetype i = 0; i < request.channels.size(); ++i) {
        ChannelCalibration c;
        c.channel = request.channels.at(i);
        c.referenceHundredths = request.referenceHundredths.value(i);
        c.toleranceHundredths = request.toleranceHundredths;
        run_.channels << c;
    }
    running_ = true;
    stopRequested_ = false;
    roundsDone_ = 0;
    readSettings();
}

// Only sets a flag, which is looked at before each sample of the first series and once more before
// the writes. After that the run goes on to its end, so that offsets already written are also
// judged.
void ChannelCalibrator::stop() {
    stopRequested_ = true;
}

// Channels below HighResChannelCount are read in hundredths and the others in tenths; a block that
// no requested channel needs is not asked for.
TemperatureBlocks ChannelCalibrator::blocks() const {
    TemperatureBlocks wanted{false, false};
    for (const ChannelCalibration& c : run_.channels) {
        if (c.channel < HighResChannelCount)
            wanted.hundredths = true;
        else
            wanted.tenths = true;
    }
    return wanted;
}

bool ChannelCalibrator::anyRefused() const {
    return run_.refused();
}

void ChannelCalibrator::readSettings() {
    QList<ModuleParameter> parameters{Named(QStringLiteral("id"))};
    for (const ChannelCalibration& c : run_.channels)
        parameters << Named(QStringLiteral("type%1").arg(c.channel + 1))
                   << Named(QStringLiteral("enable%1").arg(c.channel + 1)) << OffsetOf(c.channel);
    session_.read(parameters, [this](const std::optional<ModuleSession::Values>& values) {
        if (!values) return failAll(0);
        run_.hardwareId = static_cast<quint16>(values->value(QStringLiteral("id")));
        for (ChannelCalibration& c : run_.channels) {
            const int n = c.channel + 1;
            c.inputType = static_cast<int>(values->value(QStringLiteral("type%1").arg(n)));
            c.offsetBefore = static_cast<qint16>(values->value(QStringLiteral("offset%1").arg(n)));
            // A channel that is off is refused as such whatever its input type, since this test
            // comes first.
            if (values->value(QStringLiteral("enable%1").arg(n)) == 0)
                c.refusal = CalibrationRefusal::ChannelOff;
            else if (IsMeasuringRange(request_.model, c.inputType))
                c.refusal = CalibrationRefusal::MeasuringRange;
            if (c.refusal != CalibrationRefusal::None) c.outcome = CalibrationOutcome::Refused;
        }
        if (anyRefused()) return decide();
        sample(false, request_.samples);
    });
}

// Takes one round for all channels and calls itself with one less to go; at 0 the first series
// leads to decide() and the second to judge().
void ChannelCalibrator::sample(bool after, int left) {
    if (left == 0) return after ? judge() : decide();
    if (!after && stopRequested_) {
        for (ChannelCalibration& c : run_.channels) c.outcome = CalibrationOutcome::Stopped;
        return finish();
    }
    QPointer<ChannelCalibrator> self(this);
    reader_->readTemperatures(blocks(), [this, self, after, left](const TemperatureReading& r) {
        // The calibrator may have been deleted while the read was under way, so the guard comes
        // before any member is touched.
        if (!self) return;
        if (!r.status.answered()) return failAll(0);
        for (ChannelCalibration& c : run_.channels) {
            if (after) {
                // Stays empty until a round after the writes has been read, which lets judge()
                // tell a channel that was never sampled again.
                if (!c.after) c.after = SampleStats{};
                c.after->take(r.channels[c.channel]);
            } else {
                c.before.take(r.channels[c.channel]);
            }
        }
        // The count runs on through both series: with 10 samples the total is 20, or 10 for a dry
        // run, which has no second series.
        emit sampled(++roundsDone_, (request_.dryRun ? 1 : 2) * request_.samples);
        sample(after, left - 1);
    });
}

void ChannelCalibrator::decide() {
    for (ChannelCalibration& c : run_.channels) {
        if (c.outcome == CalibrationOutcome::Refused) continue;
        c.refusal = CheckSamples(c.before, c.toleranceHundredths, c.offsetBefore.value_or(0),
                                 c.referenceHundredths);
        if (c.refusal != CalibrationRefusal::None) c.outcome = CalibrationOutcome::Refused;
    }
    if (anyRefused()) {
        // A channel whose own samples passed is withheld because another was refused.
        for (ChannelCalibration& c : run_.channels)
            if (c.outcome != CalibrationOutcome::Refused) c.outcome = CalibrationOutcome::Withheld;
        return finish();
    }
    for (ChannelCalibration& c : run_.channels) {
        // CheckSamples has already refused empty samples and offsets out of range, so this yields
        // a value for each channel, which writeNext() relies on when it dereferences it.
        c.offsetAfter =
            OffsetToReference(c.offsetBefore.value_or(0), c.before, c.referenceHundredths);
        if (request_.dryRun) c.outcome = CalibrationOutcome::DryRun;
    }
    // Comes before the stop test: a dry run has nothing left to hold back and reports its offsets
    // even when a stop was asked for.
    if (request_.dryRun) return finish();
    if (stopRequested_) {
        for (ChannelCalibration& c : run_.channels) c.outcome = CalibrationOutcome::Stopped;
        return finish();
    }
    emit writing();
    writeNext(0);
}

// Writes go strictly one after another, the next only once the last has succeeded; past the last
// channel the second series of samples begins.
void ChannelCalibrator::writeNext(int index) {
    if (index >= run_.channels.size()) return sample(true, request_.samples);
    ChannelCalibration& c = run_.channels[index];
    // Set before the result is known: a write reported as failed may still have reached the
    // module, so wroteAny() has to count it.
    c.written = true;
    QPointer<ChannelCalibrator> self(this);
    session_.write(OffsetOf(c.channel), *c.offsetAfter, true, [this, self, index](bool ok) {
        if (!self) return;
        if (!ok) return failAll(index);
        writeNext(index + 1);
    });
}

// A single sensor error in the second series is enough to miss the tolerance, however good the
// mean. The new offset stays in the module either way.
void ChannelCalibrator::judge() {
    for (ChannelCalibration& c : run_.channels)
        c.outcome = c.after && c.after->sensorErrors() == 0 &&
                            c.after->withinOf(c.referenceHundredths, c.toleranceHundredths)
                        ? CalibrationOutcome::Calibrated
                        : CalibrationOutcome::OutsideTolerance;
    finish();
}

void ChannelCalibrator::failAll(int from) {
    const QString why = request_.describeFailure ? request_.describeFailure(session_) : QString();
    for (int i = 0; i < run_.channels.size(); ++i) {
        ChannelCalibration& c = run_.channels[i];
        // Channels written before the failure keep what their read-back confirmed.
        if (c.outcome == CalibrationOutcome::Refused) continue;
        c.outcome = CalibrationOutcome::Failed;
        c.failure = why;
        // Drops offsets that were planned but never sent. If the write at index 1 of three fails,
        // index 2 loses its value while 0 and 1 keep theirs; a failure in the second series passes
        // 0, and there the written flag preserves them all.
        if (i > from && !c.written) c.offsetAfter.reset();
    }
    finish();
}

void ChannelCalibrator::finish() {
    running_ = false;
    if (done_) {
        // The callback is moved out and done_ cleared before the call, so a start() made from
        // inside it keeps the callback it sets.
        Done done = std::move(done_);
        done_ = nullptr;
        done(run_);
    }
}

}  // namespace tq
