/*
 * Builds Modbus requests as bytes and, from those bytes, the hex texts of the same requests. Head
 * lays down station, function and address, and the builders append the words that follow. The text
 * functions call the byte builders with station 0, cut that byte off and put the caller's station
 * text in its place, so a change to a byte builder reaches its text as well. Addresses and
 * register counts come from the register map, except in a block write, where the list of values
 * sets the count.
 */
#include "protocol/requests.h"

#include "protocol/hextext.h"

namespace tq {

namespace {

constexpr quint8 ProbeStation = 0x00;

// A 16-bit number as two bytes, high byte first.
void AppendWord(QByteArray& bytes, quint16 word) {
    // For 0x02F8 this appends 02 and the next line F8.
    bytes.append(static_cast<char>(word >> 8));
    bytes.append(static_cast<char>(word & 0xFF));
}

// Station, function and the start address of item `index`.
QByteArray Head(quint8 station, quint8 function, RegisterId id, int index) {
    QByteArray bytes;
    bytes.append(static_cast<char>(station));
    bytes.append(static_cast<char>(function));
    AppendWord(bytes, RegisterAddress(id, index));
    return bytes;
}

// The text after the station byte: " 03 00 1E 00 01".
QString AfterStation(const QByteArray& request) {
    // mid(1) drops the station byte; the leading space parts the rest from the station text the
    // caller puts in front.
    return QLatin1Char(' ') + BytesToHexText(request.mid(1));
}

}  // namespace

QByteArray ReadRequestBytes(quint8 station, RegisterId id, int index) {
    QByteArray bytes = Head(station, FnReadHolding, id, index);
    AppendWord(bytes, static_cast<quint16>(Register(id).registersPerItem));
    return bytes;
}

QByteArray ReadBlockRequestBytes(quint8 station, RegisterId id) {
    QByteArray bytes = Head(station, FnReadHolding, id, 0);
    AppendWord(bytes, static_cast<quint16>(Register(id).blockRegisters));
    return bytes;
}

QByteArray WriteSingleRequestBytes(quint8 station, RegisterId id, int index, quint16 value) {
    QByteArray bytes = Head(station, FnWriteSingle, id, index);
    AppendWord(bytes, value);
    return bytes;
}

QByteArray WriteBlockRequestBytes(quint8 station, RegisterId id, quint8 value) {
    // The list holds quint16, so each value is widened with a zero high byte. Passing a list also
    // selects the other overload, so this does not call itself.
    return WriteBlockRequestBytes(station, id, QList<quint16>(Register(id).blockRegisters, value));
}

QByteArray WriteBlockRequestBytes(quint8 station, RegisterId id, const QList<quint16>& values) {
    // The list's own length sets both the register count and the byte count: eight values give 00
    // 08 and 10, whatever blockRegisters says.
    const auto count = static_cast<quint16>(values.size());
    QByteArray bytes = Head(station, FnWriteMultiple, id, 0);
    AppendWord(bytes, count);
    bytes.append(static_cast<char>(2 * count));  // the byte count keeps its low byte
    for (quint16 value : values) AppendWord(bytes, value);
    return bytes;
}

QByteArray ProbeRequestBytes() {
    // The index is left at its default of 0, and the register count is that of the map's Probe
    // entry.
    return ReadRequestBytes(ProbeStation, RegisterId::Probe);
}

QByteArray ProbeFrame() {
    return WithCrc(ProbeRequestBytes());
}

QByteArray ChannelOffsetWriteRequestBytes(int channel, quint16 value) {
    return WriteSingleRequestBytes(ProbeStation, RegisterId::ChannelOffset, channel, value);
}

QString TwoDigitHex(qint64 value) {
    // Going through quint64 makes a negative number wrap in a defined way: -1 gives FF, and 256
    // gives 00.
    const auto lowByte = static_cast<quint8>(static_cast<quint64>(value) & 0xFF);
    return QStringLiteral("%1").arg(lowByte, 2, 16, QLatin1Char('0')).toUpper();
}

QString ReadRequest(const QString& station, RegisterId id, int index) {
    // The station text goes in front as given; it is neither parsed nor padded here.
    return station + AfterStation(ReadRequestBytes(0, id, index));
}

QString ReadBlockRequest(const QString& station, RegisterId id) {
    return station + AfterStation(ReadBlockRequestBytes(0, id));
}

QString WriteSingleRequest(const QString& station, RegisterId id, int index, quint16 value) {
    return station + AfterStation(WriteSingleRequestBytes(0, id, index, value));
}

QString WriteBlockRequest(const QString& station, RegisterId id, quint8 value) {
    return station + AfterStation(WriteBlockRequestBytes(0, id, value));
}

QString WriteBlockRequest(const QString& station, RegisterId id, const QList<quint16>& values) {
    return station + AfterStation(WriteBlockRequestBytes(0, id, values));
}

QString ProbeRequest() {
    // A whole request: the station byte stays, so AfterStation is not used.
    return BytesToHexText(ProbeRequestBytes());
}

QString ChannelOffsetWriteRequest(int channel, quint16 value) {
    return BytesToHexText(ChannelOffsetWriteRequestBytes(channel, value));
}

}  // namespace tq
