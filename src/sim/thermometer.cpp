#include "sim/thermometer.h"

#include <cmath>
#include <numbers>

namespace tq::sim {

namespace {

constexpr double kDeviceCelsius = 25.0;

double Wave(qint64 ms, double periodSeconds, double amplitude) {
    return amplitude * std::sin(2.0 * std::numbers::pi * (ms / 1000.0) / periodSeconds);
}

}  // namespace

Thermometer::Thermometer(const Clock& clock, double roomCelsius, bool steady)
    : uptime_(clock), room_(roomCelsius), steady_(steady) {}

qint32 Thermometer::channelHundredths(int channel) const {
    if (steady_) return static_cast<qint32>(std::lround(room_ * 100.0));
    const qint64 t = uptime_.ms();
    // Two slow waves of different periods per channel, so the channels do not
    // move in step: at most 0.5 degrees away from the room value.
    const double drift = Wave(t, 300.0 + 37.0 * channel, 0.4) + Wave(t, 71.0 + 11.0 * channel, 0.1);
    return static_cast<qint32>(std::lround((room_ + drift) * 100.0));
}

qint16 Thermometer::deviceTenths() const {
    const double celsius = kDeviceCelsius + Wave(uptime_.ms(), 420.0, 0.2);
    return static_cast<qint16>(std::lround(celsius * 10.0));
}

}  // namespace tq::sim
