#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tq {

// How a reply stands against the request it answers. Frames here carry their
// CRC; a reply is checked only after its CRC has passed.

enum class ReplyVerdict {
    Matches,        // a normal answer to the request: its data may be decoded
    Exception,      // the module refused the request with an exception code
    WrongLength,    // not the length (or register count) the request asks for
    WrongFunction,  // a function other than the request's
    WrongAddress,   // a write's echo that names another register
};

struct ReplyCheck {
    ReplyVerdict verdict = ReplyVerdict::Matches;
    quint8 function = 0;       // the request's function
    quint8 exceptionCode = 0;  // with Exception
};

// Checks a reply against its request. The station byte is not compared: a
// request to station 00 is answered with 00 or with the module's own. Read
// (03): byte count twice the registers asked for, and the frame exactly that
// long. Single write (06): the echo, eight bytes naming the same register
// (the value is the decode's business). Block write (10): eight bytes echoing
// the start register and the register count. A function byte with its top
// bit set is an exception: five bytes, the request's function below that bit.
ReplyCheck CheckReply(const QByteArray& request, const QByteArray& reply);

// The monitor line that says why a reply is not decoded, or that names its
// exception ("异常应答: 功能码 03, 异常码 02 (非法数据地址)"); empty for Matches.
// Chinese in either language, the exception's name too.
QString ReplyCheckText(const ReplyCheck& check);

// The length, CRC included, of the normal answer to a request: 5 + 2 × the
// registers asked for a read, 8 for a single or block write, 5 otherwise.
int ExpectedReplyLength(const QByteArray& request);

// How long a request waits for its reply before it counts as unanswered: the
// line time of the request and of its expected reply (protocol/linetime.h),
// the module's turn-round, and the reply chain of the receiving side (up to
// one 50 ms poll, 100 ms of silence, then the 300 ms reply timer).
inline constexpr int ModuleTurnRoundMs = 100;
inline constexpr int ReplyChainMs = 450;
int NoReplyWaitMs(const QByteArray& request, qint32 baudRate);

// Many USB-RS485 adapters hand back the request they sent before the
// module's reply. The rule, for the bytes come so far for a request: a
// leading copy of the request with more after it is the adapter's echo, the
// rest the reply; a copy with nothing after it is the echo alone, unless the
// request's normal answer repeats it (a single write, 06), when it is that
// answer. Both request paths follow it: the window's on each burst, the
// transaction engine's framer on the bytes so far.
struct EchoSplit {
    QByteArray echo;
    QByteArray rest;
};
EchoSplit SplitAdapterEcho(const QByteArray& request, const QByteArray& bytes);
// Whether the normal answer to a request (with its CRC) is the request
// itself: a single write's echo.
bool AnswerRepeatsRequest(const QByteArray& request);
// While bytes are still coming: whether those come so far could yet become
// the echo, being the request's beginning (a single write's beginning is its
// answer's).
bool MayBecomeAdapterEcho(const QByteArray& request, const QByteArray& bytes);

}  // namespace tq
