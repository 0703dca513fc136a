#include "platform/systemfonts.h"

namespace tq {

QStringList SongTiStandIns() {
    // SimSun is 宋体's own name; Microsoft YaHei only where it is missing.
    return {QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei")};
}

}  // namespace tq
