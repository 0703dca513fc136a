#pragma once

#include <QtGlobal>

namespace tq {

// A moment of wall time: milliseconds since the epoch (UTC) and the local
// offset from UTC then, in seconds.
struct WallMoment {
    qint64 msSinceEpoch = 0;
    int offsetS = 0;
};

// The wall time now with its local offset, without asking the system's time
// zone each time (which rereads /etc/localtime, three times for one
// QDateTime::currentDateTime() read with its offset): the offset is asked
// again at each new minute, since offsets only change on whole minutes, and
// whenever the clock has gone back.
class LocalOffsetClock {
public:
    WallMoment now();
    // The same rule for a moment `msSinceEpoch` of a clock of the caller's.
    WallMoment at(qint64 msSinceEpoch);

private:
    qint64 offsetUntilMs_ = 0;  // the offset holds up to this moment, excluded
    int offsetS_ = 0;
};

}  // namespace tq
