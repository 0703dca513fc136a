/*
 * Decodes register request PDUs and builds the PDUs that answer them. A decoded request carries
 * either its fields or an exception code, which ExceptionPdu() can turn into a reply. Function,
 * length and count are checked before the address range, so a request wrong in both ways earns 03,
 * not 02. Words travel high byte first.
 */
#include "protocol/registerpdu.h"

#include "protocol/registermap.h"

namespace tq {

namespace {

quint16 PduWordAt(const QByteArray& bytes, int at) {
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

void AppendPduWord(QByteArray& bytes, quint16 word) {
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

DecodedRequest Refused(ModbusException code) {
    return {std::nullopt, code};
}

}  // namespace

DecodedRequest DecodeRegisterRequest(const QByteArray& pdu) {
    if (pdu.isEmpty()) return Refused(ModbusException::IllegalFunction);
    RegisterRequest request;
    request.function = quint8(pdu.at(0));
    switch (request.function) {
        case FnReadHolding:
        case FnReadInput:
            // One function byte, two for the address and two for the count.
            if (pdu.size() != 5) return Refused(ModbusException::IllegalDataValue);
            request.address = PduWordAt(pdu, 1);
            request.count = PduWordAt(pdu, 3);
            if (request.count < 1 || request.count > MostReadRegisters)
                return Refused(ModbusException::IllegalDataValue);
            break;
        case FnWriteSingle:
            if (pdu.size() != 5) return Refused(ModbusException::IllegalDataValue);
            request.address = PduWordAt(pdu, 1);
            request.count = 1;
            request.values << PduWordAt(pdu, 3);
            break;
        case FnWriteMultiple: {
            if (pdu.size() < 6) return Refused(ModbusException::IllegalDataValue);
            request.address = PduWordAt(pdu, 1);
            request.count = PduWordAt(pdu, 3);
            const int bytes = quint8(pdu.at(5));
            // Two registers need a byte count of 4 and a PDU of 10 bytes; checking this first
            // keeps the loop below inside the PDU.
            if (request.count < 1 || request.count > MostWrittenRegisters ||
                bytes != 2 * request.count || pdu.size() != 6 + bytes)
                return Refused(ModbusException::IllegalDataValue);
            for (int i = 0; i < request.count; ++i) request.values << PduWordAt(pdu, 6 + 2 * i);
            break;
        }
        default:
            return Refused(ModbusException::IllegalFunction);
    }
    // Summed as int so it cannot wrap: address 0xFFFF with count 1 reaches exactly 0x10000 and
    // passes, with count 2 it is refused.
    if (int(request.address) + request.count > 0x10000)
        return Refused(ModbusException::IllegalDataAddress);
    return {request, ModbusException::None};
}

QByteArray ReadAnswerPdu(quint8 function, const QList<quint16>& words) {
    QByteArray pdu;
    pdu.append(char(function));
    // The count is a single byte, so it holds at most 127 words; 125 words give 250.
    pdu.append(char(2 * words.size()));
    for (const quint16 word : words) AppendPduWord(pdu, word);
    return pdu;
}

QByteArray WriteAnswerPdu(const RegisterRequest& request) {
    QByteArray pdu;
    pdu.append(char(request.function));
    AppendPduWord(pdu, request.address);
    // value(0) yields 0 if a single write carries no word.
    AppendPduWord(
        pdu, request.function == FnWriteSingle ? request.values.value(0) : quint16(request.count));
    return pdu;
}

QByteArray ExceptionPdu(quint8 function, ModbusException code) {
    QByteArray pdu;
    // Function 0x03 becomes 0x83.
    pdu.append(char(function | 0x80));
    pdu.append(char(code));
    return pdu;
}

}  // namespace tq
