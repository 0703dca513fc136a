#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tq::ctl {

// The station numbers a list may name: 0 reaches every module at once, so a
// list that reads stations in turn never holds it.
inline constexpr int LowestListedStation = 1;
inline constexpr int HighestListedStation = 255;

// "1-8,12" as rising, distinct station numbers; nothing when a piece does
// not read or lies outside 1..255.
std::optional<QList<int>> StationList(const QString& text);
// The words of the message for a list that does not read.
QString StationListRule(const QString& what);

}  // namespace tq::ctl
