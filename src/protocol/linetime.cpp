/*
 * Reckons line times in whole microseconds, adding the divisor less one before dividing so that
 * the result rounds up.
 */
#include "protocol/linetime.h"

namespace tq {

qint64 LineTimeUs(qsizetype characters, qint32 baud) {
    if (baud <= 0) return 0;
    // Eight characters at 9600 baud: 88000000 / 9600 gives 9167.
    return (qint64(characters) * BitsPerCharacter * 1000000 + baud - 1) / baud;
}

qint64 SilenceUs(qint32 baud, int bitsPerCharacter) {
    if (baud > FixedSilenceAboveBaud) return FixedSilenceUs;
    if (baud <= 0) return 0;
    // 3.5 characters = 7 half characters.
    return (qint64(7) * bitsPerCharacter * 1000000 + 2 * baud - 1) / (2 * baud);
}

}  // namespace tq
