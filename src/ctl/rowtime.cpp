/*
 * Turns a moment and its UTC offset into a 29-character time text, using integer arithmetic and a
 * template whose digits are overwritten in place. now() feeds Text() from the clock the object
 * keeps.
 */
#include "ctl/rowtime.h"

#include <QDate>

namespace tq::ctl {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

// Floor division, for moments before 1970 too.
qint64 FloorDiv(qint64 a, qint64 b) {
    // Division in C++ rounds towards zero; -1 ms would land on day 0, but here gives day -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

QString RowTime::Text(qint64 msSinceEpoch, int offsetS) {
    const qint64 local = msSinceEpoch + qint64(offsetS) * 1000;
    const qint64 day = FloorDiv(local, kDayMs);
    // Never negative, thanks to the floor.
    const qint64 inDay = local - day * kDayMs;
    const QDate date = QDate::fromJulianDay(kJulianDayOfEpoch + day);
    // The year has four places, so others give an empty text.
    if (date.year() < 0 || date.year() > 9999) return {};
    // By hand: a row is printed per transaction, and printf's machinery
    // costs more than the digits.
    char16_t text[] = u"0000-00-00T00:00:00.000+00:00";
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char16_t>(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, static_cast<int>(inDay / 3600000), 2);
    put(14, static_cast<int>(inDay / 60000 % 60), 2);
    put(17, static_cast<int>(inDay / 1000 % 60), 2);
    put(20, static_cast<int>(inDay % 1000), 3);
    // The offset as TimestampText writes it: "+08:00", "-03:30", "+00:00".
    const int offsetMin = offsetS / 60;
    // The sign is written apart from the digits: -12600 s is -210 min, giving "-03:30".
    text[23] = offsetMin < 0 ? u'-' : u'+';
    put(24, qAbs(offsetMin) / 60, 2);
    put(27, qAbs(offsetMin) % 60, 2);
    // The 29 leaves out the closing zero.
    return QString(reinterpret_cast<const QChar*>(text), 29);
}

QString RowTime::now() {
    const WallMoment moment = clock_.now();
    return Text(moment.msSinceEpoch, moment.offsetS);
}

}  // namespace tq::ctl
