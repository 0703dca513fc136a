#pragma once

#include <QMap>
#include <QSet>
#include <optional>

namespace tq::ctl {

// The station numbers that provisioning gives, so that no number goes to
// two modules across the runs on one record: numbers rise from the start,
// skip every number that the record gives to another hardware ID or that a
// module of another hardware ID answers at on the line, and stop at 254.
class StationNumbering {
public:
    static constexpr int Lowest = 1;
    static constexpr int Highest = 254;

    // `recorded`: each station of the record and the hardware ID it was
    // given to. The first number is `first` (--first-station) when given,
    // else the one after the highest station in the record, else `fallback`
    // (the template's) for a record without any.
    StationNumbering(QMap<int, int> recorded, std::optional<int> first, int fallback);

    // The number for the module of `hardwareId`; nothing when none is left.
    std::optional<int> next(int hardwareId) const;
    // A module of another hardware ID answers at `station` on the line.
    void markTaken(int station);
    // `station` went to `hardwareId` (provisioned or not: it may sit there
    // now); later modules get later numbers.
    void give(int station, int hardwareId);

private:
    QMap<int, int> recorded_;
    QSet<int> taken_;
    int cursor_;
};

}  // namespace tq::ctl
