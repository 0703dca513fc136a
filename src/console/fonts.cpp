#include "console/fonts.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/language.h"
#include "platform/systemfonts.h"

namespace tq {

namespace {
const QString SongTiFamily = QStringLiteral("宋体");
// A widget whose text lines up in columns (the monitor's hex) keeps its font.
const char* const FixedFontProperty = "tqFixedFont";
// What the English translation names as the family.
const QString EnglishFamily = QStringLiteral("Noto Sans CJK SC");
}  // namespace

QString WindowFamily() {
    //: The family of the window's font; in English a proportional one, whose
    //: Latin letters read better than the half-width ones 宋体's stand-in has.
    return QCoreApplication::translate("tq::Fonts", "宋体");
}

QFont SongTi(qreal pointSize, bool bold) {
    QFont font(WindowFamily());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont() {
    return SongTi(14.25);
}

void FollowLanguageFonts(QWidget* root) {
    KeepTranslated(root, [root] {
        const QString family = WindowFamily();
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            // Only fonts set on the widget itself; the others follow their parent's.
            if (!widget->testAttribute(Qt::WA_SetFont) ||
                widget->property(FixedFontProperty).toBool())
                continue;
            QFont font = widget->font();
            if (font.family() == family ||
                (font.family() != SongTiFamily && font.family() != EnglishFamily))
                continue;
            font.setFamily(family);
            widget->setFont(font);
        }
    });
}

void KeepFixedFont(QWidget* widget) {
    widget->setProperty(FixedFontProperty, true);
}

void InstallFontFallbacks() {
    QFont::insertSubstitutions(SongTiFamily, SongTiStandIns());
}

}  // namespace tq
