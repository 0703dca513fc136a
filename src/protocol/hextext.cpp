/*
 * Converts hex text to bytes and back, and computes, checks and appends the CRC of a frame. Both
 * parsers pass their pieces to PieceToByte and give up the whole text at the first bad one, so a
 * caller never gets part of the bytes. The CRC functions share one loop, and the low byte comes
 * first in a frame.
 */
#include "protocol/hextext.h"

#include <QStringList>
#include <algorithm>

namespace tq {

namespace {

// Takes off spaces only, unlike QString::trimmed(); a tab or line break stays in the text and
// fails as a digit unless it is the delimiter.
QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// One or more hex digits worth 0..255; leading zeros may be any number.
std::optional<quint8> PieceToByte(const QString& piece) {
    if (piece.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : piece) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
        // Tested after each digit, so value never passes 255 * 16 + 15 and a long piece cannot
        // overflow it; "0001" still reads as 1.
        if (value > 0xFF) return std::nullopt;
    }
    return static_cast<quint8>(value);
}

// CRC-16/MODBUS of the first `count` bytes (0 <= count <= size).
quint16 Crc16(const QByteArray& bytes, qsizetype count) {
    quint32 crc = 0xFFFF;
    for (qsizetype i = 0; i < count; ++i) {
        // The cast keeps the sign bits of a negative char out of the upper half of crc, from where
        // the shifts would bring them down into the result.
        crc ^= static_cast<quint8>(bytes.at(i));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
    }
    return static_cast<quint16>(crc);
}

}  // namespace

std::optional<QByteArray> HexTextToBytes(const QString& text, const QString& delimiter) {
    const QString trimmed = TrimSpaces(text);
    if (trimmed.isEmpty()) return std::nullopt;
    // An empty delimiter splits nothing: the whole text is one piece.
    const QStringList pieces =
        delimiter.isEmpty() ? QStringList{trimmed} : trimmed.split(delimiter, Qt::KeepEmptyParts);
    QByteArray bytes;
    bytes.reserve(pieces.size());
    // Empty pieces were kept by the split and fail here: "01", two spaces, "03" with a space as
    // delimiter gives nothing.
    for (const QString& piece : pieces) {
        const std::optional<quint8> byte = PieceToByte(piece);
        if (!byte) return std::nullopt;
        bytes.append(static_cast<char>(*byte));
    }
    return bytes;
}

std::optional<QByteArray> RequestHexToBytes(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    QByteArray bytes;
    for (QString piece : pieces) {
        // The prefix goes before the length is judged: "0x1" becomes "1" and then "01", while a
        // bare "0x" is left empty and refused.
        if (piece.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) piece = piece.mid(2);
        if (piece.size() == 1) piece.prepend(QLatin1Char('0'));
        if (piece.isEmpty() || piece.size() % 2 != 0) return std::nullopt;
        for (qsizetype i = 0; i < piece.size(); i += 2) {
            const std::optional<quint8> byte = PieceToByte(piece.mid(i, 2));
            if (!byte) return std::nullopt;
            bytes.append(static_cast<char>(*byte));
        }
    }
    return bytes;
}

QString BytesToHexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void ComputeCrc16(const QByteArray& bytes, qint16 count, quint8& low, quint8& high) {
    const quint16 crc = Crc16(bytes, std::clamp<qsizetype>(count, 0, bytes.size()));
    low = static_cast<quint8>(crc & 0xFF);
    high = static_cast<quint8>(crc >> 8);
}

bool CheckFrameCrc(const QByteArray& bytes, qint16 count) {
    // A frame needs at least one byte before its two CRC bytes, and the reads below rely on count
    // lying within the array.
    if (count < 3 || count > bytes.size()) return false;
    quint8 low = 0;
    quint8 high = 0;
    // With a count of 8 the CRC runs over bytes 0..5 and is compared with bytes 6 and 7.
    ComputeCrc16(bytes, static_cast<qint16>(count - 2), low, high);
    return static_cast<quint8>(bytes.at(count - 2)) == low &&
           static_cast<quint8>(bytes.at(count - 1)) == high;
}

QByteArray WithCrc(const QByteArray& bytes) {
    // Uses Crc16 directly, since the qint16 count of ComputeCrc16 ends at 32767.
    const quint16 crc = Crc16(bytes, bytes.size());
    QByteArray frame = bytes;
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

}  // namespace tq
