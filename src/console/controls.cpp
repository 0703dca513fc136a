/*
 * Builds the window's controls at fixed positions and keeps their contents readable as texts
 * change. Lists share one style with a narrow arrow and fit their font again whenever their model
 * reports new or changed items. ShowReading writes readings into text boxes and remembers the
 * error text it showed, so that a change of language can replace that text and leave numbers
 * alone.
 */
#include "console/controls.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionComboBox>

#include "platform/language.h"
#include "protocol/decoders.h"

namespace tq {

namespace {

// The application's style with a drop-down arrow 11 pixels wide: the
// window's small lists (65 pixels) then hold four Chinese characters.
class NarrowArrowStyle final : public QProxyStyle {
public:
    static constexpr int ArrowWidth = 9;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return rect;
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        // What the arrow gives up, the text field gains, so the two still meet. The gain is never
        // negative: an arrow already narrower than ArrowWidth keeps its size.
        const int gain = qMax(0, arrow.width() - ArrowWidth);
        const bool leftToRight = option->direction != Qt::RightToLeft;
        // The arrow loses width on the side facing the text, which is its left edge in a
        // left-to-right layout and its right edge otherwise.
        if (part == SC_ComboBoxArrow)
            return leftToRight ? rect.adjusted(gain, 0, 0, 0) : rect.adjusted(0, 0, -gain, 0);
        return leftToRight ? rect.adjusted(0, 0, gain, 0) : rect.adjusted(-gain, 0, 0, 0);
    }
};

QStyle* SharedNarrowArrowStyle() {
    static QPointer<NarrowArrowStyle> style;
    // The QPointer becomes null when the application deletes the style, so a later call makes a
    // new one instead of returning a dangling pointer.
    if (!style) {
        style = new NarrowArrowStyle;
        style->setParent(qApp);  // lives as long as the application
    }
    return style;
}

constexpr qreal SmallestListPointSize = 9.0;

// The width a list's label may take: its text field, less the pixel that the
// label keeps from each side.
int ListTextRoom(const QComboBox* list) {
    // The option is filled by hand because the one QComboBox makes for itself is protected. The
    // editable and frame flags are set too, as a style may size the field by them.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    return field.width() - 2;
}

// An empty list gives 0, which fits any field of positive width, so its font stays as it is.
int WidestItem(const QComboBox* list, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(list->itemText(i)));
    return widest;
}

// Only ever smaller: a list whose items shrank once keeps its font.
void ShrinkFontToFit(QComboBox* list) {
    const int room = ListTextRoom(list);
    QFont font = list->font();
    // From 10.5 pt the tries are 10, 9.5 and 9, where the loop ends even if an item is still too
    // wide. A font set in pixels reports a point size of -1 and is left alone.
    while (WidestItem(list, font) > room && font.pointSizeF() > SmallestListPointSize)
        font.setPointSizeF(qMax(SmallestListPointSize, font.pointSizeF() - 0.5));
    if (font != list->font()) list->setFont(font);
}

}  // namespace

void FitListItems(QComboBox* list) {
    // Set before the first fit, because the room is measured through the list's own style. The
    // widget does not take ownership, so all lists can share one object.
    list->setStyle(SharedNarrowArrowStyle());
    ShrinkFontToFit(list);
    QAbstractItemModel* model = list->model();
    const auto refit = [list] { ShrinkFontToFit(list); };
    // The list is the context object, so these connections end with it. They belong to the model
    // the list has now; a model set later would not be watched.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, list, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, list, refit);
}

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
    // Adding items to an empty QComboBox selects the first one, so the selection is cleared after
    // addItems.
    list->setCurrentIndex(-1);
    if (!toolTip.isEmpty()) list->setToolTip(toolTip);
    FitListItems(list);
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

void SetItemTexts(QComboBox* list, const QStringList& texts) {
    // Each changed text makes the model emit dataChanged, so a list set up by FitListItems fits
    // its font again here.
    for (int i = 0; i < list->count() && i < texts.size(); ++i) list->setItemText(i, texts.at(i));
}

void SelectListPosition(QComboBox* list, std::optional<int> position) {
    // The range is checked first because setCurrentIndex would take a position outside the list as
    // a request to clear the selection.
    if (position && *position >= 0 && *position < list->count()) list->setCurrentIndex(*position);
}

namespace {

const char* const ShownErrorProperty = "tqShownSensorError";

QString SensorErrorShown() {
    return QCoreApplication::translate("tq::Controls", "错误");
}

}  // namespace

void ShowReading(QLineEdit* box, const TemperatureText& reading) {
    // The remembered error text stays in the property; it does no harm, as a number in the box
    // will not equal it.
    if (!reading.sensorError) {
        box->setText(reading.text);
        return;
    }
    // The property doubles as the mark that the box is registered: it is set below, so further
    // errors in the same box add no second handler.
    if (!box->property(ShownErrorProperty).isValid()) {
        // Once per box: a shown error text is put in the new language.
        KeepTranslated(box, [box] {
            const QString shown = box->property(ShownErrorProperty).toString();
            // Only a box still showing the remembered text is rewritten; a reading that has
            // replaced it stays. The new text is then remembered for the next switch.
            if (!shown.isEmpty() && box->text() == shown) box->setText(SensorErrorShown());
            box->setProperty(ShownErrorProperty, SensorErrorShown());
        });
    }
    box->setProperty(ShownErrorProperty, SensorErrorShown());
    box->setText(SensorErrorShown());
}

}  // namespace tq
