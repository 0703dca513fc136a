/*
 * Caches the local offset for one clock minute and asks Qt again for a moment outside it.
 */
#include "platform/localoffset.h"

#include <QDateTime>

namespace tq {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

// Floor division, for moments before 1970 too.
qint64 FloorDiv(qint64 a, qint64 b) {
    // For -1 ms plain division gives 0; the correction makes it -1, so that minute ends at 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

WallMoment LocalOffsetClock::now() {
    return at(QDateTime::currentMSecsSinceEpoch());
}

WallMoment LocalOffsetClock::at(qint64 ms) {
    if (ms >= offsetUntilMs_ || ms < offsetUntilMs_ - kMinuteMs) {
        offsetS_ = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetUntilMs_ = (FloorDiv(ms, kMinuteMs) + 1) * kMinuteMs;
    }
    return WallMoment{ms, offsetS_};
}

}  // namespace tq
