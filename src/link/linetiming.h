#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tq {

// The times of one transaction on a line. Characters count 11 bits (start,
// eight data, parity, stop, the worst case of the factory setting's
// neighbours), so a limit never falls short at any parity or stop bits.
namespace LineTiming {

inline constexpr int BitsPerCharacter = 11;
// A pause inside a reply up to this long is taken as part of it: 3.5
// characters is the RTU rule, but USB adapters hand bytes over in coarse
// chunks, so never less than this.
inline constexpr int MinInterCharacterTimeoutMs = 50;
// Added to the line time of request and reply for the module to answer.
inline constexpr int ReplyAllowanceMs = 200;

// Microseconds that `characters` take on the line.
qint64 LineTimeUs(qsizetype characters, qint32 baud);
// max(3.5 characters, 50 ms), rounded up to whole ms.
int InterCharacterTimeoutMs(qint32 baud);
// The default wait for the first byte of a reply: the line time of the
// request and of its expected reply, plus ReplyAllowanceMs.
int FirstByteTimeoutMs(qsizetype requestLength, qsizetype replyLength, qint32 baud);

}  // namespace LineTiming

}  // namespace tq
