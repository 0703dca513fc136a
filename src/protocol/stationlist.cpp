/*
 * Turns a typed list of station addresses into sorted numbers and back into its short form.
 * StationListOf splits the text at commas, then at hyphens, has StationNumber read each end, and
 * gives up at the first fault with a reason. StationListText joins neighbouring numbers into
 * ranges again.
 */
#include "protocol/stationlist.h"

#include <QStringList>
#include <algorithm>

#include "protocol/numbertext.h"

namespace tq {

namespace {

constexpr int kLowest = 1;

std::optional<int> StationNumber(const QString& text, int highest) {
    const QString t = text.trimmed();
    // Signs are refused apart from the whole-number test, so "+5" is not taken for 5.
    if (!ReadsAsWholeNumber(t) || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return std::nullopt;
    const auto n = ScaledRoundHalfEven(t, 0, kLowest, highest);
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

}  // namespace

std::optional<QList<int>> StationListOf(const QString& text, QString* why, int highest) {
    const auto fail = [&](const QString& reason) -> std::optional<QList<int>> {
        // The reason is optional: a caller may pass null and learn only that the text did not
        // read.
        if (why) *why = reason;
        return std::nullopt;
    };
    if (text.trimmed().isEmpty()) return fail(QStringLiteral("no stations given"));
    QList<int> stations;
    for (const QString& item : text.split(QLatin1Char(','))) {
        // A lone "7" splits into one part that is both first and last, making a range of one.
        // "1-2-3" has three parts and is refused.
        const QStringList ends = item.split(QLatin1Char('-'));
        const auto first = ends.size() <= 2 ? StationNumber(ends.first(), highest) : std::nullopt;
        const auto last = ends.size() <= 2 ? StationNumber(ends.last(), highest) : std::nullopt;
        if (!first || !last)
            return fail(QStringLiteral("'%1' is not a station 1..%2 or a range of them")
                            .arg(item.trimmed())
                            .arg(highest));
        if (*first > *last)
            return fail(QStringLiteral("the range %1 runs backwards").arg(item.trimmed()));
        for (int station = *first; station <= *last; ++station) {
            // Overlaps are an error and are not merged: "1-8,3" fails on station 3.
            if (stations.contains(station))
                return fail(QStringLiteral("station %1 is named twice").arg(station));
            stations.append(station);
        }
    }
    std::sort(stations.begin(), stations.end());
    return stations;
}

QString StationListText(const QList<int>& stations) {
    QStringList parts;
    for (qsizetype i = 0; i < stations.size();) {
        // From i, j runs to the end of the unbroken run: 1,2,3,12 gives "1-3" and then "12".
        // Numbers out of ascending order are not gathered: 3,1,2 gives "3,1-2".
        qsizetype j = i;
        while (j + 1 < stations.size() && stations[j + 1] == stations[j] + 1) ++j;
        parts << (j == i ? QString::number(stations[i])
                         : QStringLiteral("%1-%2").arg(stations[i]).arg(stations[j]));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

}  // namespace tq
