/*
 * Judges a reply frame against the Modbus request it answers, and derives from that request how
 * long the reply should be and how long to wait for it. CheckReply gives the verdict and
 * ReplyCheckText puts it into words. ExpectedReplyLength feeds both the wait in NoReplyWaitMs and
 * AnswerRepeatsRequest, on which the two echo functions rest. Nothing is kept between calls.
 */
#include "protocol/replycheck.h"

#include "protocol/linetime.h"
#include "protocol/modbusexception.h"

namespace tq {

namespace {

constexpr quint8 ReadHolding = 0x03;
constexpr quint8 WriteSingle = 0x06;
constexpr quint8 WriteMultiple = 0x10;
constexpr quint8 ExceptionBit = 0x80;
constexpr int CrcLength = 2;

// QByteArray holds char, which may be signed: without the cast a byte 0x83 could compare as -125
// and miss its constant.
quint8 At(const QByteArray& bytes, int index) {
    return static_cast<quint8>(bytes.at(index));
}

// Registers asked for by a read or a block write (bytes 4 and 5).
int RegisterCount(const QByteArray& request) {
    // High byte first, so 00 05 gives 5. A request too short to hold the count gives 0.
    return request.size() >= 6 ? At(request, 4) * 256 + At(request, 5) : 0;
}

QString TwoDigits(quint8 value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

ReplyCheck CheckReply(const QByteArray& request, const QByteArray& reply) {
    ReplyCheck check;
    // Four bytes let At read the function byte and byte 2 below. A frame turned away here leaves
    // check.function at 0.
    if (request.size() < 2 || reply.size() < 2 + CrcLength) {
        check.verdict = ReplyVerdict::WrongLength;
        return check;
    }
    check.function = At(request, 1);
    const quint8 function = At(reply, 1);
    if (function & ExceptionBit) {
        // Clearing the top bit gives back the refused function: 0x83 becomes 0x03.
        if (static_cast<quint8>(function & ~ExceptionBit) != check.function)
            check.verdict = ReplyVerdict::WrongFunction;
        else if (reply.size() != 3 + CrcLength)
            check.verdict = ReplyVerdict::WrongLength;
        else {
            check.verdict = ReplyVerdict::Exception;
            check.exceptionCode = At(reply, 2);
        }
        return check;
    }
    if (function != check.function) {
        check.verdict = ReplyVerdict::WrongFunction;
        return check;
    }
    switch (function) {
        case ReadHolding: {
            // Five registers make 10 data bytes, so the reply needs 0x0A in its count byte and 3 +
            // 10 + 2 = 15 bytes in all.
            const int byteCount = 2 * RegisterCount(request);
            if (At(reply, 2) != byteCount || reply.size() != 3 + byteCount + CrcLength)
                check.verdict = ReplyVerdict::WrongLength;
            break;
        }
        case WriteSingle:
        case WriteMultiple:
            // The lengths are settled first so that the two-byte slices compared below are whole
            // on both sides.
            if (reply.size() != 6 + CrcLength || request.size() < 6)
                check.verdict = ReplyVerdict::WrongLength;
            else if (reply.mid(2, 2) != request.mid(2, 2))
                check.verdict = ReplyVerdict::WrongAddress;
            else if (function == WriteMultiple && reply.mid(4, 2) != request.mid(4, 2))
                check.verdict = ReplyVerdict::WrongLength;
            break;
        default:
            break;
    }
    return check;
}

QString ReplyCheckText(const ReplyCheck& check) {
    switch (check.verdict) {
        case ReplyVerdict::Matches:
            return {};
        case ReplyVerdict::Exception:
            return QStringLiteral("异常应答: 功能码 %1, 异常码 %2 (%3)")
                .arg(TwoDigits(check.function), TwoDigits(check.exceptionCode),
                     ExceptionChineseName(static_cast<ModbusException>(check.exceptionCode)));
        case ReplyVerdict::WrongLength:
            return QStringLiteral("应答长度不符");
        case ReplyVerdict::WrongFunction:
            return QStringLiteral("功能码不符");
        case ReplyVerdict::WrongAddress:
            return QStringLiteral("应答地址不符");
    }
    return {};
}

int ExpectedReplyLength(const QByteArray& request) {
    if (request.size() < 2) return 3 + CrcLength;
    switch (At(request, 1)) {
        case ReadHolding:
            return 3 + 2 * RegisterCount(request) + CrcLength;
        case WriteSingle:
        case WriteMultiple:
            return 6 + CrcLength;
        default:
            // The same five bytes that CheckReply demands of an exception.
            return 3 + CrcLength;
    }
}

int NoReplyWaitMs(const QByteArray& request, qint32 baudRate) {
    const qint64 characters = request.size() + ExpectedReplyLength(request);
    // Rounded up to whole milliseconds: 23001 us count as 24 ms, and the wait becomes 24 + 100 +
    // 450 = 574 ms. A baud rate of zero or less is replaced by 1 before it reaches LineTimeUs.
    const qint64 lineMs = (LineTimeUs(characters, baudRate > 0 ? baudRate : 1) + 999) / 1000;
    return static_cast<int>(lineMs) + ModuleTurnRoundMs + ReplyChainMs;
}

bool AnswerRepeatsRequest(const QByteArray& request) {
    return request.size() >= 2 && At(request, 1) == WriteSingle &&
           request.size() == ExpectedReplyLength(request);
}

EchoSplit SplitAdapterEcho(const QByteArray& request, const QByteArray& bytes) {
    // startsWith holds for an empty request, so that case is turned away first and the bytes count
    // as reply.
    if (request.isEmpty() || !bytes.startsWith(request)) return {{}, bytes};
    // This must precede the single-write test: 16 bytes for an 8-byte write are the echo and then
    // the answer, 8 bytes each.
    if (bytes.size() > request.size()) return {request, bytes.mid(request.size())};
    if (AnswerRepeatsRequest(request)) return {{}, bytes};
    return {bytes, {}};
}

bool MayBecomeAdapterEcho(const QByteArray& request, const QByteArray& bytes) {
    // Strictly shorter, because a full copy is for SplitAdapterEcho to judge. With no bytes yet
    // the beginning matches trivially, so the result is true for a request other than a single
    // write.
    return bytes.size() < request.size() && request.startsWith(bytes) &&
           !AnswerRepeatsRequest(request);
}

}  // namespace tq
