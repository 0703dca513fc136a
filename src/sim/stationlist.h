#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tq::sim {

// A list of station addresses as a person types it: numbers and ranges
// joined by commas ("1-8,12"), each address 1..254 and named once. The
// addresses come back in ascending order; nothing, with the reason in
// `why`, when the text does not read.
std::optional<QList<int>> ParseStationList(const QString& text, QString* why = nullptr);

// The list again in the short form ("1-8,12").
QString DescribeStationList(const QList<int>& stations);

}  // namespace tq::sim
