#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace tq::ComPort {

// The payloads of the Telnet COM-PORT-OPTION (option 44, RFC 2217), which
// carries a serial port's settings between a client and a device server. A
// payload is a command byte and its value; the server answers a command with
// the same command plus ServerOffset and the value now in force.
enum Command : quint8 {
    Signature = 0,
    SetBaudRate = 1,  // value: 4 bytes, big-endian; 0 asks for the current rate
    SetDataSize = 2,  // 5..8; 0 asks
    SetParity = 3,    // a Parity; 0 asks
    SetStopSize = 4,  // a StopSize; 0 asks
    SetControl = 5,   // a Control
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,  // no value
    FlowControlResume = 9,   // no value
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr quint8 ServerOffset = 100;

enum Parity : quint8 {
    ParityNone = 1,
    ParityOdd = 2,
    ParityEven = 3,
    ParityMark = 4,
    ParitySpace = 5
};
enum StopSize : quint8 { StopOne = 1, StopTwo = 2, StopOneAndHalf = 3 };
enum Control : quint8 {
    FlowNone = 1,
    FlowXonXoff = 2,
    FlowHardware = 3,
    DtrOn = 8,
    DtrOff = 9,
    RtsOn = 11,
    RtsOff = 12,
};

struct Message {
    quint8 command = 0;  // as on the wire: a server's answer is above ServerOffset
    quint32 value = 0;
    bool operator==(const Message&) const = default;
};

// The payload of a message, unescaped (TelnetCodec::subnegotiation escapes it).
QByteArray Payload(Message message);
// A payload read back; none when the command is unknown or the value is not
// as long as the command's. A signature's text is not kept (value 0).
std::optional<Message> Decode(QByteArrayView payload);

// True when a server's message answers the client's command.
inline bool Answers(const Message& answer, quint8 command) {
    return answer.command == command + ServerOffset;
}

}  // namespace tq::ComPort
