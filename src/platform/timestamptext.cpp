/*
 * Writes the time's own clock fields, then builds the UTC offset from sign, hours and minutes.
 */
#include "platform/timestamptext.h"

namespace tq {

QString TimestampText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // The sign is split off first: -12600 s gives 210 minutes, written "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace tq
