#include "ctl/stationlist.h"

#include <algorithm>

#include "protocol/numbertext.h"

namespace tq::ctl {

std::optional<QList<int>> StationList(const QString& text) {
    QList<int> stations;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QStringList ends = piece.trimmed().split(QLatin1Char('-'));
        if (ends.size() > 2) return std::nullopt;
        const auto number = [](const QString& t) -> std::optional<int> {
            if (!ReadsAsWholeNumber(t)) return std::nullopt;
            const auto n = ScaledRoundHalfEven(t, 0, LowestListedStation, HighestListedStation);
            return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        };
        const auto a = number(ends.first());
        const auto b = number(ends.last());
        if (!a || !b || *a > *b) return std::nullopt;
        for (int s = *a; s <= *b; ++s)
            if (!stations.contains(s)) stations << s;
    }
    std::sort(stations.begin(), stations.end());
    return stations;
}

QString StationListRule(const QString& what) {
    return QStringLiteral("%1 must list stations %2..%3, e.g. 1-8,12")
        .arg(what)
        .arg(LowestListedStation)
        .arg(HighestListedStation);
}

}  // namespace tq::ctl
