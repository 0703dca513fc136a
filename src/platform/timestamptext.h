#pragma once

#include <QDateTime>
#include <QString>

namespace tq {

// A moment as the tool's records and logs write it: ISO 8601 with
// milliseconds and the offset the time carries (a local time its local
// offset), "2026-12-31T14:03:07.123+08:00"; UTC as "+00:00", never "Z", so
// that every row has the same shape.
QString TimestampText(const QDateTime& time);

}  // namespace tq
