#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tq {

// Hex text: bytes written as two-digit upper-case hex numbers separated by
// single spaces. Frames: the bytes, then the CRC-16/MODBUS low byte, then its
// high byte.

// Trims spaces at both ends, splits at every delimiter and reads each piece as
// one or more hex digits (either case) worth 0..255. Returns nothing when the
// text does not convert whole: an empty text, an empty piece, a piece that is
// not hexadecimal or is above 255.
std::optional<QByteArray> HexTextToBytes(const QString& text, const QString& delimiter);

// A request's bytes as a person types them on a command line: pieces apart
// by spaces, each with or without "0x", of one hex digit (one byte) or an
// even number of digits (a byte every two): "01 03 00 1E 00 01",
// "0x01 0x03", "0103001E0001". Nothing for an empty text, a piece that is not
// hexadecimal, or an odd number of digits above one (which byte would the
// lone digit be?).
std::optional<QByteArray> RequestHexToBytes(const QString& text);

// Upper-case, two digits a byte, single spaces between; empty for no bytes.
QString BytesToHexText(const QByteArray& bytes);

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR, least significant bit first. Covers the first `count` bytes (clamped
// to the bytes present; a count of 0 or less gives FF FF).
void ComputeCrc16(const QByteArray& bytes, qint16 count, quint8& low, quint8& high);

// True when the last two of the first `count` bytes are the CRC of the bytes
// before them; false for a count below 3 or beyond the bytes present.
bool CheckFrameCrc(const QByteArray& bytes, qint16 count);

// The bytes followed by their CRC, low byte first.
QByteArray WithCrc(const QByteArray& bytes);

}  // namespace tq
