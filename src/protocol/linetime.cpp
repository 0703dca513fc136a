#include "protocol/linetime.h"

namespace tq {

qint64 LineTimeUs(qsizetype characters, qint32 baud) {
    if (baud <= 0) return 0;
    return (qint64(characters) * BitsPerCharacter * 1000000 + baud - 1) / baud;
}

}  // namespace tq
