#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tq {

// How a reply stands against the request it answers. Frames here carry their
// CRC; a reply is checked only after its CRC has passed.

// The standard name of a Modbus exception code: 01 非法功能, 02 非法数据地址,
// 03 非法数据值, 04 从站设备故障; "未知异常" for any other code.
QString ExceptionName(quint8 code);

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
QString ReplyCheckText(const ReplyCheck& check);

// The length, CRC included, of the normal answer to a request: 5 + 2 × the
// registers asked for a read, 8 for a single or block write, 5 otherwise.
int ExpectedReplyLength(const QByteArray& request);

// How long a request waits for its reply before it counts as unanswered: the
// line time of the request and of its expected reply at 11 bits a character,
// the module's turn-round, and the reply chain of the receiving side (up to
// one 50 ms poll, 100 ms of silence, then the 300 ms reply timer).
inline constexpr int ModuleTurnRoundMs = 100;
inline constexpr int ReplyChainMs = 450;
int NoReplyWaitMs(const QByteArray& request, qint32 baudRate);

// Many USB-RS485 adapters hand back the request they sent before the
// module's reply. A burst that begins with exactly the request and goes on
// is split into the echo and the rest. A burst that is exactly the request
// is the reply of a single write (06), whose normal answer is that echo; for
// any other request it is the echo alone, with nothing left.
struct EchoSplit {
    QByteArray echo;
    QByteArray rest;
};
EchoSplit SplitAdapterEcho(const QByteArray& request, const QByteArray& burst);

}  // namespace tq
