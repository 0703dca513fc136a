#pragma once

#include <QtGlobal>
#include <optional>

#include "module/modulereading.h"

namespace tq {

// A channel's calibration in numbers, every one kept in hundredths of a
// degree (the finest the module reports) so that the mean, the offset and
// the tolerance are exact: an offset moves the channel's reading by whole
// tenths, within what the channel offset register holds.

inline constexpr qint16 MinChannelOffsetTenths = -128;  // -12.8
inline constexpr qint16 MaxChannelOffsetTenths = 127;   // 12.7
// What a calibration takes unless told otherwise.
inline constexpr int DefaultCalibrationSamples = 10;
inline constexpr qint64 DefaultToleranceHundredths = 20;  // 0.2 degrees
inline constexpr int MaxCalibrationSamples = 100;

// One channel's readings over the samples of a calibration.
class SampleStats {
public:
    // Takes one reading: a temperature, or a sensor error.
    void take(const ModuleValue& value);

    int count() const { return count_; }  // readings with a temperature
    int sensorErrors() const { return sensorErrors_; }
    // The mean to the nearest hundredth (halves to even); 0 without readings.
    qint64 meanHundredths() const;
    qint64 lowestHundredths() const { return lowest_; }
    qint64 highestHundredths() const { return highest_; }
    // Highest minus lowest: how far the readings scatter.
    qint64 spreadHundredths() const { return highest_ - lowest_; }
    // The mean lies within `tolerance` of `reference`, compared exactly.
    bool withinOf(qint64 referenceHundredths, qint64 toleranceHundredths) const;
    // reference × count − sum: what the readings lack of the reference, times the count.
    qint64 shortfallTimesCount(qint64 referenceHundredths) const;

private:
    int count_ = 0;
    int sensorErrors_ = 0;
    qint64 sum_ = 0;
    qint64 lowest_ = 0;
    qint64 highest_ = 0;
};

// Why a channel is not calibrated; nothing is written then.
enum class CalibrationRefusal {
    None,
    ChannelOff,      // its enable is off: it reads 0
    MeasuringRange,  // its input type is a voltage or current range
    SensorError,     // a reading reported a sensor error
    NoReading,       // no sample gave a temperature
    SpreadAboveTolerance,
    OffsetOutOfRange,  // the offset needed lies outside -12.8..12.7
};

// The channel's new offset: the one it has plus what brings the mean to the
// reference, to the nearest tenth (halves to even), whatever its size; the
// samples have a reading.
qint64 NeededOffsetTenths(qint16 offsetTenths, const SampleStats& samples,
                          qint64 referenceHundredths);
// The same, nothing when it lies outside -12.8..12.7 or there is no reading.
std::optional<qint16> OffsetToReference(qint16 offsetTenths, const SampleStats& samples,
                                        qint64 referenceHundredths);

// The checks of the samples before a write, in order: a sensor error, no
// reading, a spread above the tolerance, an offset out of range.
CalibrationRefusal CheckSamples(const SampleStats& samples, qint64 toleranceHundredths,
                                qint16 offsetTenths, qint64 referenceHundredths);

}  // namespace tq
