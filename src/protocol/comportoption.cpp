/*
 * Turns COM-PORT-OPTION messages into payload bytes and back. Both directions take the value's
 * length from ValueLength, so they agree on the layout.
 */
#include "protocol/comportoption.h"

namespace tq::ComPort {

namespace {

// The length of a command's value: -1 for a text of any length.
int ValueLength(quint8 command) {
    switch (command) {
        case Signature:
            return -1;
        case SetBaudRate:
            return 4;
        case FlowControlSuspend:
        case FlowControlResume:
            return 0;
        default:
            // -2 marks an unknown command, such as 13, which Decode refuses.
            return command <= PurgeData ? 1 : -2;
    }
}

}  // namespace

QByteArray Payload(Message message) {
    QByteArray out(1, static_cast<char>(message.command));
    // The remainder maps an answer to its command: 101 % 100 = 1, so four bytes follow.
    const int length = ValueLength(message.command % ServerOffset);
    // Shifts of 24, 16, 8, 0 put the highest byte first; a length of 0 or below starts negative
    // and adds no value byte.
    for (int shift = (length - 1) * 8; shift >= 0; shift -= 8)
        out.append(static_cast<char>((message.value >> shift) & 0xFF));
    return out;
}

std::optional<Message> Decode(QByteArrayView payload) {
    if (payload.isEmpty()) return std::nullopt;
    const auto command = static_cast<quint8>(payload[0]);
    const bool fromServer = command >= ServerOffset;
    if (fromServer && command > ServerOffset + PurgeData) return std::nullopt;
    const int length = ValueLength(fromServer ? command - ServerOffset : command);
    if (length == -2) return std::nullopt;
    if (length == -1) return Message{command, 0};
    if (payload.size() != 1 + length) return std::nullopt;
    quint32 value = 0;
    for (int i = 1; i <= length; ++i) value = (value << 8) | static_cast<quint8>(payload[i]);
    return Message{command, value};
}

}  // namespace tq::ComPort
