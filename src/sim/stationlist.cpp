/*
 * Turns a typed list of stations into sorted numbers and back. Parsing stops at the first bad
 * item; describing relies on the ascending order that parsing returns.
 */
#include "sim/stationlist.h"

#include <algorithm>

#include "sim/modulesettings.h"

namespace tq::sim {

namespace {

std::optional<int> StationNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && IsValidStation(value) ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<QList<int>> ParseStationList(const QString& text, QString* why) {
    const auto fail = [&](const QString& reason) -> std::optional<QList<int>> {
        if (why) *why = reason;
        return std::nullopt;
    };
    QList<int> stations;
    for (const QString& item : text.split(QLatin1Char(','))) {
        // "12" has one part, which serves as both ends, so the loop below adds it once. "-5" fails
        // on its empty first part and "1-2-3" on its third.
        const QStringList ends = item.split(QLatin1Char('-'));
        const auto first = StationNumber(ends.first());
        const auto last = StationNumber(ends.last());
        if (ends.size() > 2 || !first || !last)
            return fail(QStringLiteral("\"%1\" is not a station 1..254 or a range of them")
                            .arg(item.trimmed()));
        if (*first > *last)
            return fail(QStringLiteral("the range %1 runs backwards").arg(item.trimmed()));
        for (int station = *first; station <= *last; ++station) {
            // Overlaps count too: "1-4,3" fails at 3.
            if (stations.contains(station))
                return fail(QStringLiteral("station %1 is named twice").arg(station));
            stations.append(station);
        }
    }
    std::sort(stations.begin(), stations.end());
    return stations;
}

QString DescribeStationList(const QList<int>& stations) {
    QStringList parts;
    for (qsizetype i = 0; i < stations.size();) {
        // j runs to the end of the unbroken run that starts at i: 1, 2, 3, 7 becomes "1-3,7".
        qsizetype j = i;
        while (j + 1 < stations.size() && stations[j + 1] == stations[j] + 1) ++j;
        parts << (j == i ? QString::number(stations[i])
                         : QStringLiteral("%1-%2").arg(stations[i]).arg(stations[j]));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

}  // namespace tq::sim
