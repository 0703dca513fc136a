#pragma once

#include <QRandomGenerator>
#include <QtGlobal>
#include <array>

#include "protocol/registermap.h"

namespace tq::sim {

// What the sensors get wrong besides the drift, so that a calibration meets
// real errors: a channel that reads a fixed amount off (a probe that reads
// warm), and a channel that scatters at every reading (a noisy lead), both
// in hundredths of a degree.
struct SensorErrors {
    std::array<qint32, ChannelCount> offByHundredths{};
    std::array<qint32, ChannelCount> scatterHundredths{};  // each reading within ±this
    quint32 seed = 0;  // of the scatter; 0 for a random one (a test gives its own)
};

// The errors applied to what a channel measures; each call is one reading,
// so a scattering channel answers each request anew.
class SensorErrorSource {
public:
    explicit SensorErrorSource(const SensorErrors& errors)
        : errors_(errors),
          random_(errors.seed != 0 ? errors.seed : QRandomGenerator::global()->generate()) {}

    qint32 apply(int channel, qint32 hundredths) const;

private:
    SensorErrors errors_;
    mutable QRandomGenerator random_;
};

}  // namespace tq::sim
