#pragma once

#include <QtGlobal>

#include "protocol/linetime.h"

namespace tq {

// The times of one transaction on a line, reckoned from the protocol's line
// time of a character (protocol/linetime.h).
namespace LineTiming {

// The protocol's rule under the link's names, not a second one.
using tq::BitsPerCharacter;
using tq::LineTimeUs;

// A pause inside a reply up to this long is taken as part of it: 3.5
// characters is the RTU rule, but USB adapters hand bytes over in coarse
// chunks, so never less than this.
inline constexpr int MinInterCharacterTimeoutMs = 50;
// Added to the line time of request and reply for the module to answer.
inline constexpr int ReplyAllowanceMs = 200;

// Above this rate the silence between frames is a fixed 1750 us rather than
// 3.5 characters, as Modbus RTU masters and modules keep it, so that fast
// lines do not rely on a timer finer than a UART's.
inline constexpr qint32 FixedSilenceAboveBaud = 19200;
inline constexpr qint64 FixedSilenceUs = 1750;

// The quiet the line must have kept since the last received byte before a
// request goes: 3.5 characters, 1750 us above 19200 baud; rounded up.
qint64 SilenceUs(qint32 baud);
// max(3.5 characters, 50 ms), rounded up to whole ms.
int InterCharacterTimeoutMs(qint32 baud);
// The default wait for the first byte of a reply: the line time of the
// request and of its expected reply, plus ReplyAllowanceMs.
int FirstByteTimeoutMs(qsizetype requestLength, qsizetype replyLength, qint32 baud);

}  // namespace LineTiming

}  // namespace tq
