/*
 * Builds the widgets that run dialogs have in common. Each function creates its widgets as
 * children of the given parent, appends them to the end of the layout and returns them, so the
 * order of the calls is the order from top to bottom. Texts, column headers and click handlers are
 * left to the caller.
 */
#include "commands/rundialogparts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tq {

QTableWidget* AddResultTable(QVBoxLayout* layout, QWidget* parent, int columns,
                             const QString& objectName) {
    // Starts without rows; the caller adds one for each result.
    auto* table = new QTableWidget(0, columns, parent);
    table->setObjectName(objectName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    return table;
}

QLabel* AddStatusLine(QVBoxLayout* layout, QWidget* parent, const QString& objectName) {
    auto* status = new QLabel(parent);
    status->setObjectName(objectName);
    status->setWordWrap(true);
    layout->addWidget(status);
    return status;
}

RunButtons AddRunButtons(QVBoxLayout* layout, QWidget* parent, const QString& prefix) {
    RunButtons b;
    b.start = new QPushButton(parent);
    b.start->setObjectName(QStringLiteral("btn%1Start").arg(prefix));
    b.stop = new QPushButton(parent);
    b.stop->setObjectName(QStringLiteral("btn%1Stop").arg(prefix));
    b.close = new QPushButton(parent);
    b.close->setObjectName(QStringLiteral("btn%1Close").arg(prefix));
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the buttons to the right.
    row->addStretch();
    row->addWidget(b.start);
    row->addWidget(b.stop);
    row->addWidget(b.close);
    layout->addLayout(row);
    return b;
}

}  // namespace tq
