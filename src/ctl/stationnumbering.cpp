#include "ctl/stationnumbering.h"

#include <algorithm>

namespace tq::ctl {

StationNumbering::StationNumbering(QMap<int, int> recorded, std::optional<int> first, int fallback)
    : recorded_(std::move(recorded)) {
    if (first)
        cursor_ = *first;
    else if (!recorded_.isEmpty())
        cursor_ = recorded_.lastKey() + 1;
    else
        cursor_ = fallback;
    cursor_ = std::max(cursor_, Lowest);
}

std::optional<int> StationNumbering::next(int hardwareId) const {
    for (int n = cursor_; n <= Highest; ++n) {
        const auto given = recorded_.constFind(n);
        if (given != recorded_.cend() && *given != hardwareId) continue;
        if (taken_.contains(n)) continue;
        return n;
    }
    return std::nullopt;
}

void StationNumbering::markTaken(int station) {
    taken_.insert(station);
}

void StationNumbering::give(int station, int hardwareId) {
    recorded_[station] = hardwareId;
    cursor_ = std::max(cursor_, station + 1);
}

}  // namespace tq::ctl
