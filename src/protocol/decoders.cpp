/*
 * Reads big-endian numbers out of reply frames and turns temperatures into text. The readers that
 * take a position check the frame's length first and give nothing when bytes are missing. The text
 * functions build on them and leave the digits to one formatter that works in integers, so no
 * floating-point rounding enters a reading.
 */
#include "protocol/decoders.h"

#include "protocol/registermap.h"

namespace tq {

namespace {

bool HasBytes(const QByteArray& frame, int p, int count) {
    // Widened before the addition, so that a large p cannot overflow an int.
    return p >= 0 && qsizetype(p) + count <= frame.size();
}

// A plain char may be signed; the cast keeps 0xFF at 255 instead of -1 when bytes are joined by
// shifts.
quint8 ByteAt(const QByteArray& frame, int i) {
    return static_cast<quint8>(frame.at(i));
}

// raw / 10^places with exactly `places` digits after the point; places 0 gives no point.
QString FixedPoint(qint64 raw, int places, bool dropZeroFraction) {
    // Written from the last digit back into a buffer: a reading's text is
    // made eight times a round.
    char digits[32];
    char* at = digits + sizeof digits;
    // Negated as an unsigned number, because the lowest qint64 has no positive counterpart.
    quint64 magnitude = raw < 0 ? 0 - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    quint64 unit = 1;
    for (int i = 0; i < places; ++i) unit *= 10;
    const quint64 fraction = magnitude % unit;
    // For -5 at one place, '5', '.', '0' and '-' are set from the right, giving "-0.5".
    if (!(dropZeroFraction && fraction == 0)) {
        for (int i = 0; i < places; ++i, magnitude /= 10)
            *--at = static_cast<char>('0' + magnitude % 10);
        *--at = '.';
    } else {
        magnitude /= unit;
    }
    // The body runs at least once, so a whole part of zero still gets its digit.
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (raw < 0) *--at = '-';
    return QString::fromLatin1(at, digits + sizeof digits - at);
}

}  // namespace

QString SensorErrorText() {
    return QStringLiteral("错误");
}

std::optional<int> ListCodeAt(const QByteArray& frame) {
    if (!HasBytes(frame, 4, 1)) return std::nullopt;
    return ByteAt(frame, 4);
}

std::optional<quint16> UnsignedWordAt(const QByteArray& frame, int p) {
    if (!HasBytes(frame, p, 2)) return std::nullopt;
    return static_cast<quint16>(ByteAt(frame, p) << 8 | ByteAt(frame, p + 1));
}

std::optional<qint16> SignedWordAt(const QByteArray& frame, int p) {
    const std::optional<quint16> word = UnsignedWordAt(frame, p);
    if (!word) return std::nullopt;
    // The same 16 bits read as two's complement: 0xF800 becomes -2048.
    return static_cast<qint16>(*word);
}

std::optional<qint32> SignedLongAt(const QByteArray& frame, int p) {
    if (!HasBytes(frame, p, 4)) return std::nullopt;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | ByteAt(frame, p + i);
    return static_cast<qint32>(value);
}

QList<quint16> ReplyWords(const QByteArray& reply) {
    QList<quint16> words;
    // The words lie between the three header bytes and the two CRC bytes. In a 9-byte reply p
    // takes 3 and 5, giving two words; a reply under 7 bytes gives none. The byte count in the
    // frame is not consulted.
    for (int p = 3; p + 1 < reply.size() - 2; p += 2) words << *UnsignedWordAt(reply, p);
    return words;
}

std::optional<TemperatureText> TenthsTextAt(const QByteArray& frame, int p, bool sensorError) {
    const std::optional<qint16> raw = SignedWordAt(frame, p);
    if (!raw) return std::nullopt;
    // Without sensorError the same raw value is formatted as an ordinary reading, "-204.8".
    if (sensorError && *raw == SensorErrorTenths) return TemperatureText{SensorErrorText(), true};
    return TemperatureText{FormatTenths(*raw), false};
}

std::optional<TemperatureText> HundredthsTextAt(const QByteArray& frame, int p) {
    const std::optional<qint32> raw = SignedLongAt(frame, p);
    if (!raw) return std::nullopt;
    if (*raw == SensorErrorHundredths) return TemperatureText{SensorErrorText(), true};
    return TemperatureText{FormatHundredths(*raw), false};
}

std::optional<QString> ShortestTenthsTextAt(const QByteArray& frame, int p) {
    const std::optional<qint16> raw = SignedWordAt(frame, p);
    if (!raw) return std::nullopt;
    return ShortestTenths(*raw);
}

QString FormatTenths(qint32 raw) {
    return FixedPoint(raw, 1, false);
}

QString FormatHundredths(qint32 raw) {
    return FixedPoint(raw, 2, false);
}

QString ShortestTenths(qint32 raw) {
    return FixedPoint(raw, 1, true);
}

}  // namespace tq
