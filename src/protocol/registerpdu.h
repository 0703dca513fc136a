#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

#include "protocol/modbusexception.h"

namespace tq {

// The register functions of Modbus as another master sends them: read
// holding registers (03), read input registers (04), write a single
// register (06), write multiple registers (16), each with the standard's
// bounds. Requests and answers are PDUs: the function first, no station
// and no CRC.
inline constexpr quint8 FnReadInput = 0x04;
// The most registers one read asks for, and one write-multiple carries.
inline constexpr int MostReadRegisters = 125;
inline constexpr int MostWrittenRegisters = 123;

struct RegisterRequest {
    quint8 function = 0;
    quint16 address = 0;
    int count = 0;          // registers: 1 for 06
    QList<quint16> values;  // 06 and 16: the words written
};

// A PDU's request, or the exception it earns: 01 for a function other than
// the four, 03 for a count outside the standard's or a PDU of the wrong
// length, 02 for registers beyond 0xFFFF.
struct DecodedRequest {
    std::optional<RegisterRequest> request;
    ModbusException exception = ModbusException::None;
};
DecodedRequest DecodeRegisterRequest(const QByteArray& pdu);

// 03 or 04: the function, the byte count and the words.
QByteArray ReadAnswerPdu(quint8 function, const QList<quint16>& words);
// 06: the request again; 16: the address and the count.
QByteArray WriteAnswerPdu(const RegisterRequest& request);
// The function with its top bit set, and the code.
QByteArray ExceptionPdu(quint8 function, ModbusException code);

}  // namespace tq
