#include "protocol/requests.h"

namespace tq {

namespace {

// " HH LL": a 16-bit number as two pieces of hex text, high byte first.
QString WordText(quint16 word) {
    return QLatin1Char(' ') + TwoDigitHex(word >> 8) + QLatin1Char(' ') + TwoDigitHex(word & 0xFF);
}

}  // namespace

QString TwoDigitHex(qint64 value) {
    const auto lowByte = static_cast<quint8>(static_cast<quint64>(value) & 0xFF);
    return QStringLiteral("%1").arg(lowByte, 2, 16, QLatin1Char('0')).toUpper();
}

QString ReadRequest(const QString& station, RegisterId id, int index) {
    return station + QStringLiteral(" 03") + WordText(RegisterAddress(id, index)) +
           WordText(static_cast<quint16>(Register(id).registersPerItem));
}

QString ReadBlockRequest(const QString& station, RegisterId id) {
    return station + QStringLiteral(" 03") + WordText(RegisterAddress(id, 0)) +
           WordText(static_cast<quint16>(Register(id).blockRegisters));
}

QString WriteSingleRequest(const QString& station, RegisterId id, int index, quint16 value) {
    return station + QStringLiteral(" 06") + WordText(RegisterAddress(id, index)) + WordText(value);
}

QString WriteBlockRequest(const QString& station, RegisterId id, quint8 value) {
    const int count = Register(id).blockRegisters;
    QString text = station + QStringLiteral(" 10") + WordText(RegisterAddress(id, 0)) +
                   WordText(static_cast<quint16>(count)) + QLatin1Char(' ') +
                   TwoDigitHex(2 * count);
    for (int i = 0; i < count; ++i) text += WordText(value);
    return text;
}

QString WriteBlockRequest(const QString& station, RegisterId id, const QList<quint16>& values) {
    const auto count = static_cast<quint16>(values.size());
    QString text = station + QStringLiteral(" 10") + WordText(RegisterAddress(id, 0)) +
                   WordText(count) + QLatin1Char(' ') + TwoDigitHex(2 * count);
    for (quint16 value : values) text += WordText(value);
    return text;
}

QString ProbeRequest() {
    return ReadRequest(QStringLiteral("00"), RegisterId::Probe);
}

QString ChannelOffsetWriteRequest(int channel, quint16 value) {
    // Always station 00, whatever the station address box holds.
    return WriteSingleRequest(QStringLiteral("00"), RegisterId::ChannelOffset, channel, value);
}

}  // namespace tq
