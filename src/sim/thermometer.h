#pragma once

#include <QtGlobal>

#include "sim/uptime.h"

namespace tq::sim {

// What the module's sensors measure: every channel a room temperature that
// drifts slowly (a few tenths of a degree over minutes, each channel at its
// own pace), the cold junction about 25 degrees. The drift is a function of
// time alone, zero at the start, so a test on virtual time knows the values.
// A steady thermometer holds the room temperature on every channel, a known
// reference for calibrations.
class Thermometer {
public:
    Thermometer(const Clock& clock, double roomCelsius, bool steady = false);

    // Hundredths of a degree at channel 0..7, before the channel's offset.
    qint32 channelHundredths(int channel) const;
    // Tenths of a degree at the cold junction.
    qint16 deviceTenths() const;

    double roomCelsius() const { return room_; }

private:
    Uptime uptime_;
    double room_;
    bool steady_;
};

}  // namespace tq::sim
