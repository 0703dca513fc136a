/*
 * Reduces a channel's repeated temperature readings to running totals and works out from them the
 * offset that brings their mean to a reference. The arithmetic stays in whole numbers: the
 * reference is compared with the sum times the count, and division with rounding comes last.
 * CheckSamples puts the refusals in front of that same offset calculation.
 */
#include "module/calibration.h"

#include <algorithm>

namespace tq {

namespace {

// num / den to the nearest whole number, halves to even; den > 0.
qint64 DivideHalfEven(qint64 num, qint64 den) {
    qint64 quotient = num / den;
    qint64 remainder = num % den;
    // C++ division truncates toward zero, so a negative remainder is moved up to make the quotient
    // a floor: -25 / 10 gives -2 rest -5, then -3 rest 5, a tie that goes to the even -2.
    if (remainder < 0) {
        remainder += den;
        --quotient;
    }
    if (2 * remainder > den || (2 * remainder == den && quotient % 2 != 0)) ++quotient;
    return quotient;
}

// A temperature in hundredths, from the tenths or the high-resolution registers.
std::optional<qint64> HundredthsOf(const ModuleValue& value) {
    if (!value.isRead() || value.sensorError) return std::nullopt;
    switch (value.encoding) {
        case Encoding::SignedTenths:
            return value.raw * 10;
        case Encoding::SignedHundredths:
            return value.raw;
        default:
            return std::nullopt;
    }
}

}  // namespace

void SampleStats::take(const ModuleValue& value) {
    if (value.isRead() && value.sensorError) {
        ++sensorErrors_;
        return;
    }
    const std::optional<qint64> h = HundredthsOf(value);
    if (!h) return;
    // The first reading sets both extremes; starting from the initial 0 would make 0 the lowest of
    // 2490 and 2510.
    lowest_ = count_ == 0 ? *h : std::min(lowest_, *h);
    highest_ = count_ == 0 ? *h : std::max(highest_, *h);
    sum_ += *h;
    ++count_;
}

qint64 SampleStats::meanHundredths() const {
    return count_ == 0 ? 0 : DivideHalfEven(sum_, count_);
}

// Reference 2500 with readings 2490, 2493 and 2495 gives 7500 - 7478 = 22.
qint64 SampleStats::shortfallTimesCount(qint64 referenceHundredths) const {
    return referenceHundredths * count_ - sum_;
}

bool SampleStats::withinOf(qint64 referenceHundredths, qint64 toleranceHundredths) const {
    if (count_ == 0) return false;
    const qint64 off = shortfallTimesCount(referenceHundredths);
    return (off < 0 ? -off : off) <= toleranceHundredths * count_;
}

qint64 NeededOffsetTenths(qint16 offsetTenths, const SampleStats& samples,
                          qint64 referenceHundredths) {
    // With that shortfall of 22 over three readings, 22 / 30 rounds to 1, so an offset of 3
    // becomes 4.
    if (samples.count() == 0) return offsetTenths;
    // Hundredths times the count, divided by ten times the count: tenths.
    return offsetTenths +
           DivideHalfEven(samples.shortfallTimesCount(referenceHundredths), 10 * samples.count());
}

std::optional<qint16> OffsetToReference(qint16 offsetTenths, const SampleStats& samples,
                                        qint64 referenceHundredths) {
    if (samples.count() == 0) return std::nullopt;
    const qint64 offset = NeededOffsetTenths(offsetTenths, samples, referenceHundredths);
    // The range is tested on the wide value, before the cast could wrap it.
    if (offset < MinChannelOffsetTenths || offset > MaxChannelOffsetTenths) return std::nullopt;
    return static_cast<qint16>(offset);
}

CalibrationRefusal CheckSamples(const SampleStats& samples, qint64 toleranceHundredths,
                                qint16 offsetTenths, qint64 referenceHundredths) {
    if (samples.sensorErrors() > 0) return CalibrationRefusal::SensorError;
    if (samples.count() == 0) return CalibrationRefusal::NoReading;
    // A spread equal to the tolerance still passes.
    if (samples.spreadHundredths() > toleranceHundredths)
        return CalibrationRefusal::SpreadAboveTolerance;
    if (!OffsetToReference(offsetTenths, samples, referenceHundredths))
        return CalibrationRefusal::OffsetOutOfRange;
    return CalibrationRefusal::None;
}

}  // namespace tq
