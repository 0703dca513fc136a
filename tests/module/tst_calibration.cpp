// A calibration in numbers: the mean, the spread, the offset that brings the
// mean to the reference, and the checks before a write; then the calibrator
// against the simulator's module in process, on virtual time.
#include <QSignalSpy>
#include <QtTest>

#include "commissioningrig.h"
#include "module/calibration.h"
#include "module/channelcalibrator.h"

using namespace tq;
using namespace tq::test;
using Outcome = ChannelCalibration::Outcome;

// QTest keeps each cell of a data table in a QVariant, so the refusal needs a meta-type before a
// column can hold it. The macro specialises a Qt template and has to stand outside every
// namespace.
Q_DECLARE_METATYPE(tq::CalibrationRefusal)
Q_DECLARE_METATYPE(tq::ChannelCalibration::Outcome)

namespace {

// The raw value is in tenths, as temp5 reads: Tenths(243) is 24.3 and enters the statistics as
// 2430 hundredths.
ModuleValue Tenths(qint64 raw) {
    return ModuleValue::Of(*ParameterNamed(QStringLiteral("temp5")), raw);
}

// Raw hundredths, taken as they are: Hundredths(2301) is 23.01.
ModuleValue Hundredths(qint64 raw) {
    return ModuleValue::Of(*ParameterNamed(QStringLiteral("temp1.hires")), raw);
}

// An empty list takes no sample at all, which is how the "no reading" row gets its statistics.
SampleStats StatsOf(const QList<ModuleValue>& values) {
    SampleStats stats;
    for (const ModuleValue& v : values) stats.take(v);
    return stats;
}

// `ended` stays false when the run does not finish within the rig's time limit; `run` is then
// still empty, so tests look at `ended` before they trust the rest.
struct Calibrated {
    CalibrationRun run;
    bool ended = false;
};

// Runs one calibration from start to end. References pair with channels by position, both in
// hundredths, as is the tolerance: 20 means 0.20. It comes back when the run reports its end or
// after 60000 ms of virtual time, whichever is first.
Calibrated Calibrate(CommissioningRig& rig, const QList<int>& channels,
                     const QList<qint64>& references, qint64 tolerance = 20, bool dryRun = false) {
    ChannelCalibrator calibrator(*rig.session);
    ChannelCalibrator::Request request;
    request.channels = channels;
    request.referenceHundredths = references;
    request.toleranceHundredths = tolerance;
    request.dryRun = dryRun;
    // Supplies the words for a run that fails; the test with the silent module looks for "no
    // reply" in them.
    request.describeFailure = [](const ModuleSession& s) {
        return s.failureText(-1, QStringLiteral("line"));
    };
    Calibrated result;
    calibrator.start(request, [&result](const CalibrationRun& run) {
        result.run = run;
        result.ended = true;
    });
    // Time passes only while this loop advances the clock by 1 ms a step. It watches `ended` by
    // reference, so the callback above stops it.
    rig.runUntil(result.ended);
    return result;
}

}  // namespace

// QTest pairs each slot with the table of the same name plus `_data` and runs it once a row. Tests
// that need a module build their own rig, so registers and heard frames never carry over from one
// row to the next.
class CalibrationTest : public QObject {
    Q_OBJECT

private slots:
    void the_mean_and_spread_are_exact_in_hundredths_data() {
        QTest::addColumn<QList<ModuleValue>>("values");
        QTest::addColumn<qint64>("mean");
        QTest::addColumn<qint64>("spread");
        // 2430, 2430 and 2440 average 2433.33, which becomes 2433; the spread is the highest less
        // the lowest, 10.
        QTest::newRow("tenths") << QList<ModuleValue>{Tenths(243), Tenths(243), Tenths(244)}
                                << qint64(2433) << qint64(10);
        QTest::newRow("hundredths") << QList<ModuleValue>{Hundredths(2301), Hundredths(2304)}
                                    << qint64(2302) << qint64(3);  // 2302.5 to even
        // 2303.5 goes up to 2304 while 2302.5 in the row before goes down to 2302: the pair tells
        // rounding to even from rounding always one way.
        QTest::newRow("a half up to even")
            << QList<ModuleValue>{Hundredths(2303), Hundredths(2304)} << qint64(2304) << qint64(1);
        // Raw -5 and -6 are -50 and -60 hundredths, so the mean is -55 and the spread still
        // positive.
        QTest::newRow("below zero")
            << QList<ModuleValue>{Tenths(-5), Tenths(-6)} << qint64(-55) << qint64(10);
    }
    void the_mean_and_spread_are_exact_in_hundredths() {
        QFETCH(QList<ModuleValue>, values);
        QFETCH(qint64, mean);
        QFETCH(qint64, spread);
        const SampleStats stats = StatsOf(values);
        QCOMPARE(stats.count(), values.size());
        QCOMPARE(stats.meanHundredths(), mean);
        QCOMPARE(stats.spreadHundredths(), spread);
    }

    // The new offset is the present one plus the reference less the mean, in tenths: 0 + (2300 -
    // 2430) / 10 = -13.
    void the_offset_brings_the_mean_to_the_reference_in_tenths_data() {
        QTest::addColumn<int>("offset");      // tenths, in the module now
        QTest::addColumn<qint64>("reading");  // hundredths, every sample
        QTest::addColumn<qint64>("reference");
        QTest::addColumn<int>("expected");  // tenths; -999 for none
        QTest::newRow("reads 1.3 warm") << 0 << qint64(2430) << qint64(2300) << -13;
        // The reading already contains the present offset, so the correction adds to it instead of
        // replacing it: 5 + (2300 - 2260) / 10 = 9.
        QTest::newRow("reads cold, an offset there already")
            << 5 << qint64(2260) << qint64(2300) << 9;
        // The correction is -2.5 tenths here and -3.5 in the next row; they become -2 and -4, the
        // even neighbours.
        QTest::newRow("a half to even, down") << 0 << qint64(2325) << qint64(2300) << -2;
        QTest::newRow("a half to even, up") << 0 << qint64(2335) << qint64(2300) << -4;
        QTest::newRow("at the lowest offset") << -118 << qint64(2400) << qint64(2300) << -128;
        // -119 - 10 = -129, one tenth past the lowest offset of -128, gives no offset at all; it
        // is not clamped to the limit.
        QTest::newRow("beyond the lowest offset") << -119 << qint64(2400) << qint64(2300) << -999;
        // The correction would be +130 tenths.
        QTest::newRow("beyond the highest offset") << 0 << qint64(1000) << qint64(2300) << -999;
        QTest::newRow("an ice bath") << 0 << qint64(-40) << qint64(0) << 4;
    }
    void the_offset_brings_the_mean_to_the_reference_in_tenths() {
        QFETCH(int, offset);
        QFETCH(qint64, reading);
        QFETCH(qint64, reference);
        QFETCH(int, expected);
        // Two equal samples make the mean exactly the reading, so any rounding seen comes from the
        // offset step alone.
        const SampleStats stats = StatsOf({Hundredths(reading), Hundredths(reading)});
        const std::optional<qint16> got =
            OffsetToReference(static_cast<qint16>(offset), stats, reference);
        // -999 stands in for an empty optional; no offset in range can equal it.
        QCOMPARE(got.has_value() ? int(*got) : -999, expected);
    }

    // The rows are judged with a tolerance of 20 hundredths, a present offset of 0 and a reference
    // of 2300.
    void the_checks_before_a_write_come_in_order_data() {
        QTest::addColumn<QList<ModuleValue>>("values");
        QTest::addColumn<CalibrationRefusal>("refusal");
        const ModuleValue error = Tenths(SensorErrorTenths);
        QTest::newRow("steady") << QList<ModuleValue>{Tenths(231), Tenths(232), Tenths(233)}
                                << CalibrationRefusal::None;
        QTest::newRow("a spread at the tolerance")
            << QList<ModuleValue>{Tenths(231), Tenths(233)} << CalibrationRefusal::None;
        // 2310 to 2340 spreads 30; the row before spreads exactly 20 and passes, so the limit
        // itself is allowed.
        QTest::newRow("a spread above it") << QList<ModuleValue>{Tenths(231), Tenths(234)}
                                           << CalibrationRefusal::SpreadAboveTolerance;
        // The two good readings alone spread 80, above the tolerance as well, yet the sensor error
        // is the refusal given: it is checked first.
        QTest::newRow("one sensor error among readings")
            << QList<ModuleValue>{Tenths(231), error, Tenths(239)}
            << CalibrationRefusal::SensorError;
        QTest::newRow("no reading") << QList<ModuleValue>{} << CalibrationRefusal::NoReading;
        // No spread here, but 10.0 against 23.0 would need +130 tenths.
        QTest::newRow("an offset out of range")
            << QList<ModuleValue>{Tenths(100), Tenths(100)} << CalibrationRefusal::OffsetOutOfRange;
    }
    void the_checks_before_a_write_come_in_order() {
        QFETCH(QList<ModuleValue>, values);
        QFETCH(CalibrationRefusal, refusal);
        QCOMPARE(CheckSamples(StatsOf(values), 20, 0, 2300), refusal);
    }

    void a_channel_reading_off_gets_its_offset_at_the_chosen_station_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<qint32>("error");  // hundredths
        QTest::addColumn<qint16>("offsetBefore");
        // The frame is station 01, function 06, the register address and the value: 010602FAFFF3
        // puts FFF3, which is -13 in two's complement, at 02FA.
        QTest::addColumn<QString>("write");  // without the CRC
        QTest::addColumn<qint16>("offsetAfter");
        // CH3's hundredths: 23.00 + 1.30 reads 24.30; its offset -1.3 is FFF3 at 0x02FA.
        QTest::newRow("CH3 1.3 warm") << 2 << 130 << qint16(0) << "010602FAFFF3" << qint16(-13);
        // CH6's tenths: 23.00 - 0.45 reads 22.6 (the module rounds the half up).
        QTest::newRow("CH6 0.45 cold") << 5 << -45 << qint16(0) << "010602FD0004" << qint16(4);
        // CH2 reads 0.5 warm with an offset of +0.5 already in it: -0.5 in all.
        QTest::newRow("CH2 on top of its offset")
            << 1 << 50 << qint16(5) << "010602F9FFFB" << qint16(-5);
    }
    void a_channel_reading_off_gets_its_offset_at_the_chosen_station() {
        QFETCH(int, channel);
        QFETCH(qint32, error);
        QFETCH(qint16, offsetBefore);
        QFETCH(QString, write);
        QFETCH(qint16, offsetAfter);
        sim::ModuleSetup setup = SteadySetup();
        // The sensor error and the offset add up in what the module reads. In the CH2 row that is
        // 2300 + 50 + 50 = 2400, hence 5 - 10 = -5. Both must be set before the rig is built from
        // the setup.
        setup.sensorErrors.offByHundredths[channel] = error;
        setup.settings.offsetTenths[channel] = offsetBefore;
        CommissioningRig rig(setup);
        const Calibrated c = Calibrate(rig, {channel}, {2300});
        QVERIFY(c.ended);
        QCOMPARE(c.run.hardwareId, std::optional<quint16>(0x1234));
        QCOMPARE(c.run.channels.size(), 1);
        const ChannelCalibration& result = c.run.channels.first();
        QCOMPARE(result.outcome, Outcome::Calibrated);
        QCOMPARE(result.offsetBefore, std::optional<qint16>(offsetBefore));
        QCOMPARE(result.offsetAfter, std::optional<qint16>(offsetAfter));
        QCOMPARE(result.before.count(), DefaultCalibrationSamples);
        QCOMPARE(result.after->count(), DefaultCalibrationSamples);
        QVERIFY(result.after->withinOf(2300, 20));
        // One write, to station 1's own channel offset register, never station 00's.
        QCOMPARE(rig.framesOf(0x06), QStringList{write});
        // Channels count from 0, so channel 2 is CH3 at 0x02FA. The register is unsigned, hence
        // the cast of a negative offset.
        QCOMPARE(rig.word(static_cast<quint16>(0x02F8 + channel)), quint16(offsetAfter));
    }

    void a_channel_that_cannot_be_calibrated_is_refused_before_any_write_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<CalibrationRefusal>("refusal");
        // Refusals that follow from the channel's settings come before any reading, with 0 rounds;
        // those judged from samples come after all ten.
        QTest::addColumn<int>("rounds");  // of readings before the refusal
        QTest::newRow("a sensor error") << 2 << CalibrationRefusal::SensorError << 10;
        QTest::newRow("noise above the tolerance")
            << 4 << CalibrationRefusal::SpreadAboveTolerance << 10;
        QTest::newRow("a voltage range") << 5 << CalibrationRefusal::MeasuringRange << 0;
        QTest::newRow("a channel switched off") << 6 << CalibrationRefusal::ChannelOff << 0;
        QTest::newRow("an offset beyond -12.8") << 7 << CalibrationRefusal::OffsetOutOfRange << 10;
    }
    // One module carries all five obstacles, each on a channel of its own, and a row asks for just
    // one channel. The calibrator is built here because the spy must be attached before the start.
    void a_channel_that_cannot_be_calibrated_is_refused_before_any_write() {
        QFETCH(int, channel);
        QFETCH(CalibrationRefusal, refusal);
        QFETCH(int, rounds);
        sim::ModuleSetup setup = SteadySetup();
        setup.openSensor[2] = true;
        setup.sensorErrors.scatterHundredths[4] = 50;
        // A fixed seed keeps the scatter the same on every run.
        setup.sensorErrors.seed = 7;
        setup.settings.inputType[5] = 0x0B;  // PT100+(+300mV)
        setup.settings.enabled[6] = false;
        // 13.00 warm needs -130 tenths, beyond -128.
        setup.sensorErrors.offByHundredths[7] = 1300;
        CommissioningRig rig(setup);
        ChannelCalibrator calibrator(*rig.session);
        QSignalSpy sampled(&calibrator, &ChannelCalibrator::sampled);
        bool ended = false;
        CalibrationRun run;
        ChannelCalibrator::Request request;
        request.channels = {channel};
        request.referenceHundredths = {2300};
        calibrator.start(request, [&](const CalibrationRun& r) {
            run = r;
            ended = true;
        });
        QVERIFY(rig.runUntil(ended));
        QCOMPARE(run.channels.first().outcome, Outcome::Refused);
        QCOMPARE(run.channels.first().refusal, refusal);
        QCOMPARE(sampled.size(), rounds);
        QVERIFY(!run.wroteAny());
        QCOMPARE(rig.framesOf(0x06), QStringList());
    }

    void all_eight_channels_calibrate_in_one_run_each_to_its_own_reference() {
        sim::ModuleSetup setup = SteadySetup();
        // Channel c reads 10 * c hundredths warm, and odd channels get a reference 10 lower.
        // Channel 3 reads 2330 against 2290, which gives -4. Whole tenths throughout keep rounding
        // out of it.
        for (int c = 0; c < ChannelCount; ++c) setup.sensorErrors.offByHundredths[c] = 10 * c;
        CommissioningRig rig(setup);
        QList<qint64> references;
        for (int c = 0; c < ChannelCount; ++c) references << 2300 - 10 * (c % 2);
        const Calibrated c = Calibrate(rig, {0, 1, 2, 3, 4, 5, 6, 7}, references);
        QVERIFY(c.ended);
        for (const ChannelCalibration& ch : c.run.channels) {
            QCOMPARE(ch.outcome, Outcome::Calibrated);
            QCOMPARE(int(*ch.offsetAfter), -ch.channel - ch.channel % 2);
        }
        // Ten rounds before and ten after, each the two temperature blocks.
        QCOMPARE(rig.framesOf(0x03).count(QStringLiteral("010300280008")), 20);
        // The exact count shows that a round reads each block once for all eight channels, not
        // once a channel.
        QCOMPARE(rig.framesOf(0x03).count(QStringLiteral("010302A80008")), 20);
        // One write a channel, CH1 included although its offset comes out as 0.
        QCOMPARE(rig.framesOf(0x06).size(), 8);
    }

    // Channel 1 could be calibrated by itself, but the writes wait until every channel has passed
    // its checks, so a refusal leaves the module as it was.
    void one_refused_channel_withholds_the_writes_of_the_others() {
        sim::ModuleSetup setup = SteadySetup();
        setup.openSensor[3] = true;
        setup.sensorErrors.offByHundredths[1] = 100;
        CommissioningRig rig(setup);
        const Calibrated c = Calibrate(rig, {1, 3}, {2300, 2300});
        QCOMPARE(c.run.channels.at(0).outcome, Outcome::Withheld);
        QCOMPARE(c.run.channels.at(1).outcome, Outcome::Refused);
        QCOMPARE(rig.framesOf(0x06), QStringList());
    }

    void a_dry_run_computes_the_offset_and_writes_nothing() {
        sim::ModuleSetup setup = SteadySetup();
        setup.sensorErrors.offByHundredths[2] = 130;
        CommissioningRig rig(setup);
        const Calibrated c = Calibrate(rig, {2}, {2300}, 20, true);
        QCOMPARE(c.run.channels.first().outcome, Outcome::DryRun);
        // In a dry run this is the computed offset, not one held by the module.
        QCOMPARE(c.run.channels.first().offsetAfter, std::optional<qint16>(-13));
        QVERIFY(!c.run.wroteAny());
        QCOMPARE(rig.framesOf(0x06), QStringList());
    }

    void a_reading_after_the_write_outside_the_tolerance_is_told() {
        // CH1 in hundredths reads 0.46 warm; whole tenths leave it 0.04 off.
        sim::ModuleSetup setup = SteadySetup();
        setup.sensorErrors.offByHundredths[0] = 46;
        CommissioningRig rig(setup);
        // The tolerance of 3 is what makes this fail: 2346 needs -4.6 tenths, -5 is written, and
        // the mean of 2296 is then 4 off.
        const Calibrated c = Calibrate(rig, {0}, {2300}, 3);
        const ChannelCalibration& ch = c.run.channels.first();
        QCOMPARE(ch.outcome, Outcome::OutsideTolerance);
        QCOMPARE(ch.offsetAfter, std::optional<qint16>(-5));
        QCOMPARE(ch.after->meanHundredths(), qint64(2296));
        // The write stands although the outcome is not a success.
        QVERIFY(c.run.wroteAny());
    }

    void a_module_that_falls_silent_ends_the_run_without_a_write() {
        CommissioningRig rig;
        int rounds = 0;
        rig.line.onFrame = [&](const QByteArray& frame) {
            // The 02A8 block is read once a round, so it counts the rounds; the module goes deaf
            // in the fourth of ten, before any offset could be written.
            if (frame.startsWith(QByteArray::fromHex("010302A8")) && ++rounds == 4)
                rig.silent = true;
        };
        const Calibrated c = Calibrate(rig, {0}, {2300});
        // The run must report its end by itself even though no reply comes.
        QVERIFY(c.ended);
        const ChannelCalibration& ch = c.run.channels.first();
        QCOMPARE(ch.outcome, Outcome::Failed);
        QVERIFY2(ch.failure.contains(QLatin1String("no reply")), qPrintable(ch.failure));
        QVERIFY(!ch.written);
        QCOMPARE(rig.framesOf(0x06), QStringList());
    }

    void a_stop_before_the_writes_ends_the_run_without_one() {
        sim::ModuleSetup setup = SteadySetup();
        setup.sensorErrors.offByHundredths[4] = 100;
        CommissioningRig rig(setup);
        ChannelCalibrator calibrator(*rig.session);
        // The stop comes from within the calibrator's own signal, at the end of the third round.
        connect(&calibrator, &ChannelCalibrator::sampled, &calibrator, [&](int done) {
            if (done == 3) calibrator.stop();
        });
        bool ended = false;
        CalibrationRun run;
        ChannelCalibrator::Request request;
        request.channels = {4};
        request.referenceHundredths = {2300};
        calibrator.start(request, [&](const CalibrationRun& r) {
            run = r;
            ended = true;
        });
        QVERIFY(rig.runUntil(ended));
        QCOMPARE(run.channels.first().outcome, Outcome::Stopped);
        // The third round still counts and no fourth is taken.
        QCOMPARE(run.channels.first().before.count(), 3);
        QCOMPARE(rig.framesOf(0x06), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(CalibrationTest)
#include "tst_calibration.moc"
