#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tq {

// Station addresses as a person types them: numbers and ranges joined by
// commas ("1-8,12"), each 1..`highest` (0 reaches whichever single module is
// on the line, so it has no place in a list; a module itself takes 1..254)
// and named once. The addresses come back in ascending order; nothing, with
// the reason in `why`, when the text does not read.
std::optional<QList<int>> StationListOf(const QString& text, QString* why = nullptr,
                                        int highest = 255);

// The list in its short form again ("1-8,12").
QString StationListText(const QList<int>& stations);

}  // namespace tq
