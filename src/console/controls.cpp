#include "console/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace tq {

QGroupBox* MakeGroup(QWidget* parent, const QString& caption, QRect geometry, bool blueCaption) {
    auto* group = new QGroupBox(caption, parent);
    group->setGeometry(geometry);
    group->setFont(SongTi(10.5));
    // Only the caption: a style sheet on the group box type does not reach its children.
    if (blueCaption) group->setStyleSheet(QStringLiteral("QGroupBox { color: rgb(0, 0, 255); }"));
    return group;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(font);
    return button;
}

QComboBox* MakeList(QWidget* parent, const char* name, QRect geometry, const QStringList& items,
                    const QString& toolTip, const QFont& font) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setFont(font);
    list->addItems(items);
    list->setCurrentIndex(-1);
    if (!toolTip.isEmpty()) list->setToolTip(toolTip);
    return list;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, QRect geometry, const QString& toolTip,
                   const QFont& font) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setFont(font);
    box->setAlignment(Qt::AlignCenter);
    if (!toolTip.isEmpty()) box->setToolTip(toolTip);
    return box;
}

void SelectListPosition(QComboBox* list, std::optional<int> position) {
    if (position && *position >= 0 && *position < list->count()) list->setCurrentIndex(*position);
}

}  // namespace tq
