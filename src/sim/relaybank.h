#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "sim/modulesettings.h"

namespace tq::sim {

// The relay's next state.
// - Input source remote control: the manual switch decides.
// - Alarm mode: on while the source temperature lies outside
//   [lower, upper], and on when the source has no reading.
// - Temperature control: on below the lower limit, off above the upper one,
//   unchanged in between (the hysteresis band); off without a reading.
// `reading` is the source channel's temperature in tenths, nothing when the
// sensor failed or the channel is switched off.
bool NextRelayState(const RelaySettings& relay, bool manualOn, std::optional<qint16> reading,
                    bool currentlyOn);

// The four relay outputs. All are off at power-on.
class RelayBank {
public:
    bool isOn(int relay) const { return on_[relay]; }
    bool manualOn(int relay) const { return manual_[relay]; }
    void setManual(int relay, bool on) { manual_[relay] = on; }
    void powerOn();

    // Applies the rule to every relay; returns a line for each one that
    // switched, such as "RY1 on (alarm, CH1 31.2 outside 20.0..30.0)".
    // `readings[c]` is channel c's temperature, as for NextRelayState.
    QStringList update(const std::array<RelaySettings, RelayCount>& relays,
                       const std::array<std::optional<qint16>, ChannelCount>& readings);

private:
    std::array<bool, RelayCount> on_{};
    std::array<bool, RelayCount> manual_{};
};

}  // namespace tq::sim
