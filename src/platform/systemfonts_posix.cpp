#include "platform/systemfonts.h"

namespace tq {

QStringList SongTiStandIns() {
    // 宋体 sets Chinese at full width and Latin letters and digits at exactly
    // half of it, and the window's controls are sized for that. Noto Sans Mono
    // CJK keeps those widths (a proportional CJK font sets Latin wider, so that
    // "COM33" or "TQ7420R" no longer fit their lists); the others follow only
    // when it is missing.
    return {QStringLiteral("SimSun"),
            QStringLiteral("Noto Sans Mono CJK SC"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("AR PL UMing CN")};
}

}  // namespace tq
