#include "sim/sensorerrors.h"

namespace tq::sim {

// Turns a measured value into the faulty one a sensor reports: the fixed offset first, then random
// scatter around it.
qint32 SensorErrorSource::apply(int channel, qint32 hundredths) const {
    qint32 value = hundredths + errors_.offByHundredths[channel];
    const qint32 scatter = errors_.scatterHundredths[channel];
    // The upper bound is exclusive, hence the + 1: a scatter of 5 draws from -5..5.
    if (scatter > 0) value += random_.bounded(-scatter, scatter + 1);
    return value;
}

}  // namespace tq::sim
