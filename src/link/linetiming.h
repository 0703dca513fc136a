#pragma once

#include <QtGlobal>

#include "protocol/linetime.h"
#include "protocol/replycheck.h"

namespace tq {

// The times of one transaction on a line, reckoned from the protocol's line
// time of a character (protocol/linetime.h).
namespace LineTiming {

// The protocol's rules under the link's names, not second ones: the line
// time, and the quiet the line must have kept since the last received byte
// before a request goes (SilenceUs, at BitsPerCharacter).
using tq::BitsPerCharacter;
using tq::LineTimeUs;
using tq::SilenceUs;

// A pause inside a reply up to this long is taken as part of it: 3.5
// characters is the RTU rule, but USB adapters hand bytes over in coarse
// chunks, so never less than this.
inline constexpr int MinInterCharacterTimeoutMs = 50;
// Added to the line time of request and reply for the module to answer:
// what the window itself allows (protocol/replycheck.h, NoReplyWaitMs), its
// turn-round for the module and its own reply chain, so that a module the
// window hears in time is heard by the tool and the gateway too.
inline constexpr int ReplyAllowanceMs = ModuleTurnRoundMs + ReplyChainMs;

// max(3.5 characters, 50 ms), rounded up to whole ms (the silence, which is
// never fixed where 3.5 characters come near 50 ms).
int InterCharacterTimeoutMs(qint32 baud);
// The default wait for the first byte of a reply: the line time of the
// request and of its expected reply, plus ReplyAllowanceMs.
int FirstByteTimeoutMs(qsizetype requestLength, qsizetype replyLength, qint32 baud);

}  // namespace LineTiming

}  // namespace tq
