#include "protocol/numbertext.h"

#include <limits>

namespace tq {

namespace {

// A number as typed, split into its parts; digits are ASCII '0'..'9' only.
struct DecimalText {
    bool negative = false;
    QString integerDigits;
    QString fractionDigits;
    bool hasPoint = false;
};

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<DecimalText> Parse(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;

    DecimalText number;
    qsizetype i = begin;
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        number.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    for (; i < end; ++i) {
        const QChar c = text.at(i);
        if (IsDigit(c)) {
            (number.hasPoint ? number.fractionDigits : number.integerDigits).append(c);
        } else if (c == QLatin1Char('.') && !number.hasPoint) {
            number.hasPoint = true;
        } else {
            return std::nullopt;
        }
    }
    if (number.integerDigits.isEmpty() && number.fractionDigits.isEmpty()) return std::nullopt;
    return number;
}

// Digits with leading zeros removed; empty for zero.
QString WithoutLeadingZeros(const QString& digits) {
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0')) ++first;
    return digits.mid(first);
}

// A magnitude of more than 19 significant digits exceeds every qint64.
constexpr qsizetype kMaxMagnitudeDigits = 19;

}  // namespace

bool ReadsAsNumber(const QString& text) {
    return Parse(text).has_value();
}

bool ReadsAsWholeNumber(const QString& text) {
    const std::optional<DecimalText> number = Parse(text);
    return number && !number->hasPoint;
}

std::optional<qint64> WholeNumberIn(const QString& text, qint64 min, qint64 max) {
    if (!ReadsAsWholeNumber(text)) return std::nullopt;
    return ScaledRoundHalfEven(text, 0, min, max);
}

std::optional<quint8> LowByteOfWholeNumber(const QString& text) {
    const std::optional<DecimalText> number = Parse(text);
    if (!number || number->hasPoint) return std::nullopt;
    // The magnitude modulo 256, one digit at a time, then the two's complement for a minus.
    int low = 0;
    for (QChar c : number->integerDigits) low = (low * 10 + (c.unicode() - u'0')) % 256;
    if (number->negative) low = (256 - low) % 256;
    return static_cast<quint8>(low);
}

std::optional<quint8> ByteOfWholeNumber(const QString& text) {
    const std::optional<qint64> value = WholeNumberIn(text, 0, 255);
    if (!value) return std::nullopt;
    return static_cast<quint8>(*value);
}

std::optional<qint64> ScaledRoundHalfEven(const QString& text, int scale, qint64 min, qint64 max) {
    const std::optional<DecimalText> number = Parse(text);
    if (!number) return std::nullopt;

    // value = digits x 10^-fraction; scaled = digits x 10^shift.
    const QString digits = number->integerDigits + number->fractionDigits;
    const qint64 shift = qint64(scale) - number->fractionDigits.size();

    // Split the digits into the integer part kept and the remainder that decides rounding.
    QString kept;
    QString rest;
    if (shift >= 0) {
        kept = WithoutLeadingZeros(digits);
        if (!kept.isEmpty()) {
            if (kept.size() + shift > kMaxMagnitudeDigits) return std::nullopt;
            kept += QString(shift, QLatin1Char('0'));
        }
    } else {
        // With no digit at or above the first dropped place the value is below a half: 0.
        const qint64 keptCount = digits.size() + shift;
        if (keptCount >= 0) {
            kept = WithoutLeadingZeros(digits.left(keptCount));
            rest = digits.mid(keptCount);
        }
    }
    if (kept.size() > kMaxMagnitudeDigits) return std::nullopt;

    quint64 magnitude = 0;
    for (QChar c : kept) magnitude = magnitude * 10 + (c.unicode() - u'0');

    if (!rest.isEmpty()) {
        const int first = rest.at(0).unicode() - u'0';
        bool beyondHalf = false;
        for (qsizetype i = 1; i < rest.size() && !beyondHalf; ++i) {
            beyondHalf = rest.at(i) != QLatin1Char('0');
        }
        const bool roundUp = first > 5 || (first == 5 && (beyondHalf || (magnitude % 2) == 1));
        if (roundUp) ++magnitude;  // at most 10^19, still within quint64
    }

    constexpr quint64 kMaxPositive = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    if (number->negative) {
        if (magnitude > kMaxPositive + 1) return std::nullopt;
        value = magnitude == kMaxPositive + 1 ? std::numeric_limits<qint64>::min()
                                              : -static_cast<qint64>(magnitude);
    } else {
        if (magnitude > kMaxPositive) return std::nullopt;
        value = static_cast<qint64>(magnitude);
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<qint16> SignedTenthsFromText(const QString& text) {
    const std::optional<qint64> tenths = ScaledRoundHalfEven(text, 1, -32768, 32767);
    if (!tenths) return std::nullopt;
    return static_cast<qint16>(*tenths);
}

bool WithinTenths(const QString& number, qint64 minTenths, qint64 maxTenths) {
    if (!ReadsAsNumber(number)) return false;
    const QString text = number.trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Cut after the first decimal: the tenths truncated toward zero, exactly.
    const QString head = point < 0 ? text : text.left(point + 2);
    const QString cut = point < 0 ? QString() : text.mid(point + 2);
    const std::optional<qint64> truncated = ScaledRoundHalfEven(
        head, 1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!truncated) return false;  // more digits than any bound has
    const bool exact = cut.count(QLatin1Char('0')) == cut.size();
    if (exact) return *truncated >= minTenths && *truncated <= maxTenths;
    // The value lies strictly between the truncated tenths and the next tenth away from zero.
    if (text.startsWith(QLatin1Char('-'))) return *truncated > minTenths && *truncated <= maxTenths;
    return *truncated >= minTenths && *truncated < maxTenths;
}

}  // namespace tq
