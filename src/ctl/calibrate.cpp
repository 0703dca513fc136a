// calibrate: a channel's offset against a reference the technician applies.
#include <QDateTime>

#include "ctl/commands.h"
#include "ctl/commissioningrecord.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/toolcontext.h"
#include "ctl/writeplan.h"
#include "module/channelcalibrator.h"
#include "module/commissioningrecords.h"
#include "platform/terminal.h"
#include "protocol/decoders.h"
#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"
#include "protocol/numbertext.h"
#include "protocol/stationlist.h"

namespace tq::ctl {

namespace {

using ChannelOutcome = ChannelCalibration::Outcome;

// Temperatures the channel registers can hold.
constexpr qint64 kLowestReference = -327680;
// Both limits are in hundredths of a degree: -32768 and 32767 tenths, the ends of a signed 16-bit
// value, times ten. So 3276.7 degrees is 327670 here.
constexpr qint64 kHighestReference = 327670;
constexpr qint64 kHighestTolerance = 10000;  // 100 degrees

// Narrowing to 32 bits loses nothing for references and tolerances, since the option limits keep
// them within 327680 either way.
QString Hundredths(qint64 value) {
    return FormatHundredths(static_cast<qint32>(value));
}

QString Tenths(qint64 value) {
    return FormatTenths(static_cast<qint32>(value));
}

// --channel N, a list (1,3-8) or all: channels 0..7.
std::optional<QList<int>> ChannelsOf(const QString& text) {
    // Case and surrounding blanks do not matter, so "ALL" works as well.
    if (text.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // The list syntax is that of station lists, bounded by ChannelCount. No error text is asked
    // for, as RunCalibrate words its own message.
    const auto list = StationListOf(text, nullptr, ChannelCount);
    if (!list) return std::nullopt;
    QList<int> channels;
    // Users count channels from 1, the calibrator from 0: "1,3-5" becomes 0, 2, 3, 4. The order is
    // kept because references are matched to channels by position.
    for (int n : *list) channels << n - 1;
    return channels;
}

// Degrees as text become whole hundredths, and `min` and `max` are in hundredths too: "21.5" gives
// 2150. A tie at the third decimal goes to the even neighbour, so "0.125" gives 12. Nothing is
// returned for text that is no number.
std::optional<qint64> DegreesOf(const QString& text, qint64 min, qint64 max) {
    if (!ReadsAsNumber(text)) return std::nullopt;
    return ScaledRoundHalfEven(text, 2, min, max);
}

// The same code can read differently from model to model, so the list is asked with the model; a
// code it has no text for is shown bare.
QString InputTypeText(int model, int code) {
    if (const auto text = ListText(RegisterId::InputType, code, model))
        return QStringLiteral("%1 (%2)").arg(*text).arg(code);
    return QStringLiteral("code %1").arg(code);
}

// The four texts fill %1 to %4 in one call; the second call then fills the lowest marker left, %5,
// with the count.
QString ReadingsText(const SampleStats& s) {
    return QStringLiteral("mean %1, spread %2 (%3..%4) over %5 readings")
        .arg(Hundredths(s.meanHundredths()), Hundredths(s.spreadHundredths()),
             Hundredths(s.lowestHundredths()), Hundredths(s.highestHundredths()))
        .arg(s.count());
}

// Words the reason a channel was refused, from the readings taken before any write. The text is
// empty when there was no refusal, so it is meant for the Refused outcome.
QString CalibrationRefusalText(const ChannelCalibration& c, int model) {
    const SampleStats& s = c.before;
    switch (c.refusal) {
        case CalibrationRefusal::ChannelOff:
            return QStringLiteral("the channel is switched off (enable%1)").arg(c.channel + 1);
        case CalibrationRefusal::MeasuringRange:
            return QStringLiteral(
                       "its input type %1 is a voltage or current range, no "
                       "temperature")
                .arg(InputTypeText(model, c.inputType));
        // count() leaves out readings with a sensor error, so the total is the sum of both: 2
        // errors and 18 good readings give "2 of 20".
        case CalibrationRefusal::SensorError:
            return QStringLiteral("a sensor error in %1 of %2 readings")
                .arg(s.sensorErrors())
                .arg(s.sensorErrors() + s.count());
        case CalibrationRefusal::NoReading:
            return QStringLiteral("no reading");
        case CalibrationRefusal::SpreadAboveTolerance:
            return QStringLiteral("the readings spread %1 (%2..%3), more than the tolerance %4")
                .arg(Hundredths(s.spreadHundredths()), Hundredths(s.lowestHundredths()),
                     Hundredths(s.highestHundredths()), Hundredths(c.toleranceHundredths));
        // The offset is worked out again for the message from the same inputs: the old offset, the
        // readings and the reference. The range is that of a signed byte counting tenths, -128 to
        // 127.
        case CalibrationRefusal::OffsetOutOfRange:
            return QStringLiteral("%1; the offset needed, %2, lies outside -12.8..12.7")
                .arg(ReadingsText(s), Tenths(NeededOffsetTenths(c.offsetBefore.value_or(0), s,
                                                                c.referenceHundredths)));
        case CalibrationRefusal::None:
            break;
    }
    return {};
}

// The channel's line of the report on standard output.
QString CalibrationLine(const ChannelCalibration& c, int model) {
    const QString head = QStringLiteral("CH%1: reference %2: ")
                             .arg(c.channel + 1)
                             .arg(Hundredths(c.referenceHundredths));
    // An old offset that is not known is shown as zero, a new one that is not known as "-".
    const QString offsets = QStringLiteral("offset %1 -> %2")
                                .arg(Tenths(c.offsetBefore.value_or(0)),
                                     c.offsetAfter ? Tenths(*c.offsetAfter) : QStringLiteral("-"));
    switch (c.outcome) {
        // Both outcomes mean the offset was written and differ only in the word "within" or
        // "outside". The mean is asked for only when there are readings after the write, as an
        // empty set has none.
        case ChannelOutcome::Calibrated:
        case ChannelOutcome::OutsideTolerance: {
            const QString after =
                c.after && c.after->count() > 0
                    ? QStringLiteral("mean %1").arg(Hundredths(c.after->meanHundredths()))
                    : QStringLiteral("no reading");
            return head + QStringLiteral("%1; %2; after: %3, %4 %5 of the reference")
                              .arg(ReadingsText(c.before), offsets, after,
                                   c.outcome == ChannelOutcome::Calibrated
                                       ? QStringLiteral("within")
                                       : QStringLiteral("outside"),
                                   Hundredths(c.toleranceHundredths));
        }
        case ChannelOutcome::DryRun:
            return head + QStringLiteral("%1; %2 (dry run: not written)")
                              .arg(ReadingsText(c.before), offsets);
        case ChannelOutcome::Refused:
            return head + QStringLiteral("refused: ") + CalibrationRefusalText(c, model);
        case ChannelOutcome::Withheld:
            return head + QStringLiteral("not written: another channel was refused");
        case ChannelOutcome::Stopped:
            return head + QStringLiteral("interrupted before writing");
        case ChannelOutcome::Failed:
            // A failure after the write still names the offsets, because the module may already
            // hold the new one; a failure before it leaves them out.
            return head +
                   (c.written ? QStringLiteral("%1 (written, not confirmed): ").arg(offsets)
                              : QString()) +
                   QStringLiteral("failed: ") + c.failure;
    }
    // Reached only by an outcome without a case above; the line then ends after the reference.
    return head;
}

// "sample 3 of 20" over itself on a terminal's standard error.
class CalibrationProgress {
public:
    // When standard error is no terminal, show() draws nothing and clear() has nothing to wipe, so
    // a redirected log gets no carriage returns.
    explicit CalibrationProgress(QTextStream& err)
        : err_(err), shown_(Terminal::ErrorIsTerminal()) {}
    // Wipes what is still drawn when the command leaves early. The stream is held by reference and
    // must outlive this object.
    ~CalibrationProgress() { clear(); }
    void show(int done, int total) {
        if (!shown_) return;
        // The carriage return draws over the previous text, and the trailing blanks cover what a
        // longer one left. Without a newline the text needs the flush to appear.
        err_ << "\rreading " << done << " of " << total << "   ";
        err_.flush();
        drawn_ = true;
    }
    void clear() {
        if (!drawn_) return;
        // The blanks are enough for "reading 100 of 100" with its three trailing blanks, 21
        // characters.
        err_ << "\r                          \r";
        err_.flush();
        drawn_ = false;
    }

private:
    QTextStream& err_;
    bool shown_;
    bool drawn_ = false;
};

}  // namespace

// Works in stages, each returning its exit code before the next begins: options, station, record
// file, line, calibration, report. Nothing reaches the module until the options are valid and the
// record is open.
int RunCalibrate(ToolContext& ctx) {
    const Arguments& args = ctx.args();
    // The command's own name is the first positional word, so one word means no arguments.
    if (args.positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("calibrate takes no arguments; --channel N "
                                                  "--reference C name the channel"));
    if (!args.has(QStringLiteral("channel")) || !args.has(QStringLiteral("reference")))
        return ctx.fail(ExitUsage, QStringLiteral("calibrate needs --channel N (1..8, a list or "
                                                  "all) and --reference C"));
    const auto channels = ChannelsOf(args.value(QStringLiteral("channel")));
    if (!channels)
        return ctx.fail(ExitUsage,
                        QStringLiteral("--channel must be a channel 1..8, a list (1,3-8) or all"));
    // References are a comma list in hundredths: "20,21.5" becomes 2000 and 2150. One bad word
    // refuses the whole command.
    QList<qint64> references;
    for (const QString& word : args.value(QStringLiteral("reference")).split(QLatin1Char(','))) {
        const auto degrees = DegreesOf(word, kLowestReference, kHighestReference);
        if (!degrees)
            return ctx.fail(ExitUsage, QStringLiteral("--reference must be degrees -3276.8..3276.7 "
                                                      "(one, or one per channel), not '%1'")
                                           .arg(word));
        references << *degrees;
    }
    // A single reference serves every channel: channels 1-3 with "20" get 2000 three times. After
    // the check below both lists have the same length, which matching them by position relies on.
    if (references.size() == 1)
        while (references.size() < channels->size()) references << references.first();
    if (references.size() != channels->size())
        return ctx.fail(ExitUsage, QStringLiteral("--reference gives %1 temperatures for %2 "
                                                  "channels; give one, or one per channel")
                                       .arg(references.size())
                                       .arg(channels->size()));
    ChannelCalibrator::Request request;
    request.channels = *channels;
    request.referenceHundredths = references;
    request.model = ctx.model;
    request.dryRun = args.has(QStringLiteral("dry-run"));
    // An option not given leaves the default of the request in place, here and for the tolerance.
    if (args.has(QStringLiteral("samples"))) {
        const QString t = args.value(QStringLiteral("samples"));
        const auto n = WholeNumberIn(t, 1, MaxCalibrationSamples);
        if (!n) return ctx.fail(ExitUsage, QStringLiteral("--samples must be 1..100"));
        request.samples = static_cast<int>(*n);
    }
    if (args.has(QStringLiteral("tolerance"))) {
        const auto t = DegreesOf(args.value(QStringLiteral("tolerance")), 0, kHighestTolerance);
        if (!t) return ctx.fail(ExitUsage, QStringLiteral("--tolerance must be degrees 0..100"));
        request.toleranceHundredths = *t;
    }
    if (!RequireOneModule(ctx, QStringLiteral("calibrate"))) return ctx.lastExit;

    // The record takes what was written; a dry run writes nothing.
    CommissioningRecord record(ctx);
    // Opening the record before the line means an unusable file ends the run while the module is
    // still untouched. In a dry run it stays closed, and its append() and close() do nothing.
    if (!request.dryRun &&
        !record.open(CalibrationRecordPath(RecordsFolder(ctx)), CalibrationRecordHeader()))
        return ctx.lastExit;

    // From here an interrupt ends the run before its first write.
    ChannelCalibrator* running = nullptr;
    // The handler sees `running` by reference and finds it null until a calibrator exists. The
    // pointer is declared first so that it outlives the handler.
    StopOnInterrupt interrupts([&running] {
        if (running) running->stop();
    });
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    ModuleClient client(*link, ctx.station, ctx.transactions);
    const int model = ctx.model;
    const QString where = link->label();
    // Model and label are captured as copies, so the function depends on no local variable of this
    // call.
    request.describeFailure = [model, where](const ModuleSession& s) {
        return s.failureText(model, where);
    };
    ChannelCalibrator calibrator(client.session());
    running = &calibrator;
    CalibrationProgress progress(ctx.err());
    QObject::connect(&calibrator, &ChannelCalibrator::sampled, &calibrator,
                     [&progress](int done, int total) { progress.show(done, total); });
    // An interrupt that came while the line was being opened found `running` still null; it is
    // passed on here, before the start.
    if (StopOnInterrupt::requested()) calibrator.stop();
    CalibrationRun run;
    // Events are processed until done() is called. The result has to be copied into `run` first,
    // because done() ends the wait and the code below reads it.
    WaitUntilDone([&](const std::function<void()>& done) {
        calibrator.start(request, [&run, done](const CalibrationRun& r) {
            run = r;
            done();
        });
    });
    // The calibrator is destroyed before `interrupts`, so the pointer is cleared to keep a late
    // interrupt from calling into a dead object.
    running = nullptr;
    // The progress text has no newline; it is wiped before the report so that the first channel's
    // line does not start behind it.
    progress.clear();

    for (const ChannelCalibration& c : run.channels) ctx.out() << CalibrationLine(c, model) << "\n";
    ctx.out().flush();
    // A run that wrote nothing leaves no rows. The time is taken once, so all rows of a run carry
    // the same stamp.
    if (run.wroteAny())
        for (const CalibrationRecord& r : RecordsOf(run, QDateTime::currentDateTime()))
            record.append(CalibrationRecordLine(r));
    // Closing now tells whether rows were lost; the code is kept until the calibration's own
    // result has been reported.
    const int recorded = record.close();

    int code = ExitDone;
    bool failed = false;
    bool stopped = false;
    bool outside = false;
    // The flags are gathered over all channels first, because the exit code follows a fixed
    // precedence and not the channel order: refused, stopped, failed, outside. With CH1 outside
    // the tolerance and CH2 failed, the failure decides.
    for (const ChannelCalibration& c : run.channels) {
        failed = failed || c.outcome == ChannelOutcome::Failed;
        stopped = stopped || c.outcome == ChannelOutcome::Stopped;
        outside = outside || c.outcome == ChannelOutcome::OutsideTolerance;
    }
    if (run.refused())
        code = ctx.fail(ExitUsage, QStringLiteral("calibration refused: nothing written"));
    else if (stopped)
        code = InterruptedBeforeWriting(ctx);
    else if (failed)
        code = ctx.fail(client.exitCode(), run.wroteAny()
                                               ? QStringLiteral("the calibration failed after "
                                                                "writing; see the record")
                                               : QStringLiteral("the calibration failed before "
                                                                "writing: nothing written"));
    else if (outside)
        code = ctx.fail(ExitDifference, QStringLiteral("written, but outside the tolerance"));
    // Lost record rows outrank every calibration result, even a good one, since the module was
    // changed without a full record. close() has already given the message.
    if (recorded != ExitDone) return recorded;
    return code;
}

}  // namespace tq::ctl
