#pragma once

#include <QtGlobal>

namespace tq {

// The time characters take on an RTU line. A character counts 11 bits
// (start, eight data, parity or a second stop bit, stop): the longest of the
// settings the module takes, so that a wait reckoned from it never falls
// short at any parity or stop bits. Every wait of the console and the tool
// that follows from the line time starts here.
inline constexpr int BitsPerCharacter = 11;

// Microseconds that `characters` take at `baud`, rounded up; 0 without a rate.
qint64 LineTimeUs(qsizetype characters, qint32 baud);

// Above this rate the silence between frames is a fixed 1750 us rather than
// 3.5 characters, as Modbus RTU masters and modules keep it, so that fast
// lines do not rely on a timer finer than a UART's.
inline constexpr qint32 FixedSilenceAboveBaud = 19200;
inline constexpr qint64 FixedSilenceUs = 1750;

// The RTU silence that ends a frame and must pass before the next: 3.5
// characters, FixedSilenceUs above FixedSilenceAboveBaud; rounded up to the
// microsecond, 0 without a rate. The link reckons at BitsPerCharacter; the
// simulator at the bits of the module's own line.
qint64 SilenceUs(qint32 baud, int bitsPerCharacter = BitsPerCharacter);

}  // namespace tq
