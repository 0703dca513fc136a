#include "ctl/rowtime.h"

#include <QDate>
#include <QDateTime>
#include <cstdio>

namespace tq::ctl {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

// Floor division, for moments before 1970 too.
qint64 FloorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

QString RowTime::Text(qint64 msSinceEpoch, int offsetS) {
    const qint64 local = msSinceEpoch + qint64(offsetS) * 1000;
    const qint64 day = FloorDiv(local, kDayMs);
    const qint64 inDay = local - day * kDayMs;
    const QDate date = QDate::fromJulianDay(kJulianDayOfEpoch + day);
    char text[32];
    const int n = std::snprintf(
        text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(),
        date.day(), static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
        static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    return QString::fromLatin1(text, n);
}

QString RowTime::now() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms >= offsetUntilMs_ || ms < offsetUntilMs_ - kMinuteMs) {
        offsetS_ = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetUntilMs_ = (FloorDiv(ms, kMinuteMs) + 1) * kMinuteMs;
    }
    return Text(ms, offsetS_);
}

}  // namespace tq::ctl
