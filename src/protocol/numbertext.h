#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tq {

// One grammar for "reads as a number", for every check and conversion of
// typed values: optional spaces around, an optional sign, then digits with an
// optional decimal point (at least one digit in all: "5", "-1.25", "+.5",
// "7."). No exponent, no thousands separators, no locale.
bool ReadsAsNumber(const QString& text);

// A whole number: optional spaces around, optional sign, digits only.
bool ReadsAsWholeNumber(const QString& text);

// A whole number within [min, max]; nothing for any other text ("7.0"
// included) or a number outside.
std::optional<qint64> WholeNumberIn(const QString& text, qint64 min, qint64 max);

// The low byte of a whole number's two's complement (0 -> 0x00, 254 -> 0xFE,
// 300 -> 0x2C, -1 -> 0xFF), exact for any number of digits. Nothing when
// the text is not a whole number.
std::optional<quint8> LowByteOfWholeNumber(const QString& text);

// A whole number from 0 to 255 as a byte ("-0" and "007" count); nothing for
// any other text, a whole number outside that range included.
std::optional<quint8> ByteOfWholeNumber(const QString& text);

// The number times 10^scale, rounded to the nearest integer with halves to the
// even neighbour, computed on the decimal digits themselves (1.15 at scale 1
// gives 12, -1.25 gives -12). Nothing when the text is not a number or the
// result lies outside [min, max].
std::optional<qint64> ScaledRoundHalfEven(const QString& text, int scale, qint64 min, qint64 max);

// Signed tenths from typed text: nothing when not a number or outside
// -32768..32767 after scaling.
std::optional<qint16> SignedTenthsFromText(const QString& text);
// The 16-bit two's complement of a signed-tenths value.
inline quint16 TenthsWord(qint16 tenths) {
    return static_cast<quint16>(tenths);
}
// Whether a number as typed lies within [minTenths / 10, maxTenths / 10],
// compared on its digits rather than after rounding: 12.71 lies above 12.7
// although it rounds to 127 tenths. False for a text that is not a number.
bool WithinTenths(const QString& number, qint64 minTenths, qint64 maxTenths);

// The offset block holds one signed byte of tenths per channel: -12.8..12.7.
inline constexpr qint64 OffsetBlockMinTenths = -128;
inline constexpr qint64 OffsetBlockMaxTenths = 127;
inline bool OffsetBlockAccepts(const QString& number) {
    return WithinTenths(number, OffsetBlockMinTenths, OffsetBlockMaxTenths);
}

// The offset byte: the low 8 bits of the signed-tenths value.
inline quint8 OffsetByte(qint16 tenths) {
    return static_cast<quint8>(tenths & 0xFF);
}

}  // namespace tq
