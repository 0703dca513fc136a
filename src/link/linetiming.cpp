#include "link/linetiming.h"

namespace tq {

namespace LineTiming {

int InterCharacterTimeoutMs(qint32 baud) {
    if (baud <= 0) return MinInterCharacterTimeoutMs;
    // 3.5 characters = 7 half characters.
    const qint64 us = (qint64(7) * BitsPerCharacter * 1000000 / 2 + baud - 1) / baud;
    return qMax(MinInterCharacterTimeoutMs, static_cast<int>((us + 999) / 1000));
}

qint64 SilenceUs(qint32 baud) {
    if (baud > FixedSilenceAboveBaud) return FixedSilenceUs;
    if (baud <= 0) return 0;
    // 3.5 characters = 7 half characters.
    return (qint64(7) * BitsPerCharacter * 1000000 + 2 * baud - 1) / (2 * baud);
}

int FirstByteTimeoutMs(qsizetype requestLength, qsizetype replyLength, qint32 baud) {
    const qint64 us = LineTimeUs(requestLength + replyLength, baud);
    return static_cast<int>((us + 999) / 1000) + ReplyAllowanceMs;
}

}  // namespace LineTiming

}  // namespace tq
