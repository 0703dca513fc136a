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

}  // namespace tq
