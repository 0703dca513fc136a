#pragma once

#include <QString>
#include <QtGlobal>

namespace tq::ctl {

// The time of a log's rows: the local time with milliseconds and its offset,
// as TimestampText(QDateTime::currentDateTime()) gives it
// ("2026-12-31T14:03:07.123+08:00"), without asking the system's time zone
// for every row, which rereads /etc/localtime each time: the offset from UTC is
// asked again at each new minute, and offsets only change on whole minutes.
class RowTime {
public:
    QString now();
    // The text of a moment, `msSinceEpoch` in UTC, `offsetS` its offset.
    static QString Text(qint64 msSinceEpoch, int offsetS);

private:
    qint64 offsetUntilMs_ = 0;  // the offset holds up to this moment, excluded
    int offsetS_ = 0;
};

}  // namespace tq::ctl
