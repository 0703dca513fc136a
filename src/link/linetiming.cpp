/*
 * Turns line times in microseconds into the engine's whole-millisecond waits.
 */
#include "link/linetiming.h"

namespace tq {

namespace LineTiming {

int InterCharacterTimeoutMs(qint32 baud) {
    // Adding 999 before dividing rounds up: 50001 µs gives 51 ms.
    return qMax(MinInterCharacterTimeoutMs, static_cast<int>((SilenceUs(baud) + 999) / 1000));
}

int FirstByteTimeoutMs(qsizetype requestLength, qsizetype replyLength, qint32 baud) {
    const qint64 us = LineTimeUs(requestLength + replyLength, baud);
    return static_cast<int>((us + 999) / 1000) + ReplyAllowanceMs;
}

}  // namespace LineTiming

}  // namespace tq
