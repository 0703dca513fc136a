#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace tq {

// The parts a commissioning dialog's run shows below its choices: a table of
// results, a status line and the row of start, stop and close buttons.

// A read-only table of `columns` without row numbers, its last column filling.
QTableWidget* AddResultTable(QVBoxLayout* layout, QWidget* parent, int columns,
                             const QString& objectName);
// A status line that wraps.
QLabel* AddStatusLine(QVBoxLayout* layout, QWidget* parent, const QString& objectName);

struct RunButtons {
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* close = nullptr;
};
// Start, stop and close at the right, named btn<prefix>Start, …Stop, …Close.
RunButtons AddRunButtons(QVBoxLayout* layout, QWidget* parent, const QString& prefix);

}  // namespace tq
