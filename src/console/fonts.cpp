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
    // 宋体 sets Chinese at full width and Latin letters and digits at exactly
    // half of it, and the window's controls are sized for that. Noto Sans Mono
    // CJK keeps those widths (a proportional CJK font sets Latin wider, so that
    // "COM33" or "TQ7420R" no longer fit their lists); the others follow only
    // when it is missing.
    QFont::insertSubstitutions(
        SongTiFamily, {QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                       QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")});
}

}  // namespace tq
