#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

#include "console/fonts.h"
#include "protocol/decoders.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tq {

// The controls of the window as its panels place them: named, at a fixed
// position, each in its own font.

// A group box whose caption is in "宋体" 10.5 pt; three captions are blue.
QGroupBox* MakeGroup(QWidget* parent, const QString& caption, QRect geometry,
                     bool blueCaption = false);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QFont& font = WindowFont());
// A drop-down list without typing, starting without a selection; its items
// are kept whole (FitListItems).
QComboBox* MakeList(QWidget* parent, const char* name, QRect geometry, const QStringList& items,
                    const QString& toolTip = {}, const QFont& font = SongTi(10.5));
// A text box that shows its text centred.
QLineEdit* MakeBox(QWidget* parent, const char* name, QRect geometry, const QString& toolTip = {},
                   const QFont& font = WindowFont());

// Keeps every item of the list whole in its text field, also after the items
// change: the list gets a narrow drop-down arrow and, while an item is still
// wider than the field, a font half a point smaller, down to 9 pt. Position
// and size stay as they are.
void FitListItems(QComboBox* list);

// Gives the list's items new texts in place (after a change of language):
// the selection stays; texts beyond the list's items are ignored.
void SetItemTexts(QComboBox* list, const QStringList& texts);

// Shows a decoded reading in a box; a sensor error in the window's language
// ("错误", "Error"), which follows a switch of language while it is shown.
void ShowReading(QLineEdit* box, const TemperatureText& reading);

// The list selection of a decoded reply: the position becomes the selected
// one; a position with no item, or none at all, changes nothing.
void SelectListPosition(QComboBox* list, std::optional<int> position);

}  // namespace tq
