#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/localoffset.h"

namespace tq::ctl {

// The time of a log's rows: the local time with milliseconds and its offset,
// as TimestampText(QDateTime::currentDateTime()) gives it
// ("2026-12-31T14:03:07.123+08:00"), the offset asked once a minute
// (LocalOffsetClock) rather than for every row.
class RowTime {
public:
    QString now();
    // The text of a moment, `msSinceEpoch` in UTC, `offsetS` its offset.
    static QString Text(qint64 msSinceEpoch, int offsetS);

private:
    LocalOffsetClock clock_;
};

}  // namespace tq::ctl
