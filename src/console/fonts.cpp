#include "console/fonts.h"

#include <QStringList>

namespace tq {

namespace {
const QString SongTiFamily = QStringLiteral("宋体");
}

QFont SongTi(qreal pointSize, bool bold) {
    QFont font(SongTiFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont() {
    return SongTi(14.25);
}

void InstallFontFallbacks() {
    QFont::insertSubstitutions(
        SongTiFamily, {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                       QStringLiteral("AR PL UMing CN")});
}

}  // namespace tq
