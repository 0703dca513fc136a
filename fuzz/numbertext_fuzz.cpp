// Number text and the tenths encoders: the grammar agrees with a regular
// expression, rounding agrees with exact integer arithmetic, bounds only cut,
// and every value the window shows reads back as itself.
#include <QRegularExpression>
#include <limits>

#include "fuzzcheck.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"
#include "protocol/requests.h"

using namespace tq;
using tq::fuzz::Require;

namespace {

// The groups are the sign, the digits before the point, the point and the digits after it. Both
// digit groups may be empty, so a lone "." or only spaces match too; callers must also check that
// there is a digit.
const QRegularExpression kNumber(
    QRegularExpression::anchoredPattern(QStringLiteral(" *([+-]?)([0-9]*)(\\.?)([0-9]*) *")));

// The exact half-even rounding of a number of at most 14 digits at a scale of
// at most 4, by integer division; nothing when the text has more digits.
std::optional<qint64> ReferenceScaled(const QString& text, int scale) {
    const QRegularExpressionMatch m = kNumber.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString digits = m.captured(2) + m.captured(4);
    // Fourteen digits times 10000 stay below 10^18, so nothing here can overflow 64 bits.
    if (digits.isEmpty() || digits.size() > 14) return std::nullopt;
    const qint64 whole = digits.toLongLong();
    const int fraction = static_cast<int>(m.captured(4).size());
    qint64 magnitude = 0;
    if (scale >= fraction) {
        // "1.5" at scale 2 has the digits 15 and one decimal, so one more factor of ten gives 150.
        magnitude = whole;
        for (int i = fraction; i < scale; ++i) magnitude *= 10;
    } else {
        qint64 divisor = 1;
        for (int i = scale; i < fraction; ++i) divisor *= 10;
        magnitude = whole / divisor;
        // Comparing twice the remainder with the divisor finds a tie without fractions. At scale
        // 1, "0.25" leaves 5 of 10, a tie, and stays at the even 2; "0.35" is a tie as well and
        // goes up from 3 to 4.
        const qint64 twiceRest = 2 * (whole % divisor);
        if (twiceRest > divisor || (twiceRest == divisor && magnitude % 2 == 1)) ++magnitude;
    }
    // The sign comes last, so negative numbers round as their mirror image: "-0.35" at scale 1
    // gives -4.
    return m.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
}

// Holds each reader of number text against the grammar and the reference for one text; lo must not
// exceed hi.
void CheckText(const QString& text, int scale, qint64 lo, qint64 hi) {
    const QRegularExpressionMatch m = kNumber.match(text);
    const bool number = m.hasMatch() && !(m.captured(2) + m.captured(4)).isEmpty();
    // A point alone makes a number not whole: "12" is whole, "12." is not.
    const bool whole = number && m.captured(3).isEmpty();
    Require(ReadsAsNumber(text) == number, "ReadsAsNumber follows the grammar", text);
    Require(ReadsAsWholeNumber(text) == whole, "ReadsAsWholeNumber follows the grammar", text);

    const std::optional<quint8> low = LowByteOfWholeNumber(text);
    Require(low.has_value() == whole, "a low byte exactly for whole numbers", text);
    // Up to 18 digits fit in 64 bits. For longer texts only the presence of a low byte is checked,
    // not its value.
    if (low && m.captured(2).size() <= 18) {
        const qint64 magnitude = m.captured(2).toLongLong();
        const qint64 value = m.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
        // For example, "-300" must give 0xD4 and "-1" must give 0xFF.
        Require(*low == static_cast<quint8>(value & 0xFF), "the low byte of the two's complement",
                text);
    }

    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const std::optional<qint64> scaled = ScaledRoundHalfEven(text, scale, kMin, kMax);
    // This holds in one direction only: a number too large for 64 bits may give nothing.
    Require(!scaled || number, "only numbers scale", text);
    if (const std::optional<qint64> reference = ReferenceScaled(text, scale))
        Require(scaled == reference, "half-even rounding matches integer arithmetic",
                QStringLiteral("%1 at scale %2 gave %3, expected %4")
                    .arg(text)
                    .arg(scale)
                    .arg(scaled ? QString::number(*scaled) : QStringLiteral("nothing"))
                    .arg(*reference));

    // A result outside the bounds must be refused, not moved to the nearest bound: "12.3" at scale
    // 1 is 123, and with bounds 0 and 100 the answer is nothing.
    const std::optional<qint64> bounded = ScaledRoundHalfEven(text, scale, lo, hi);
    const bool inside = scaled && *scaled >= lo && *scaled <= hi;
    Require(bounded == (inside ? scaled : std::nullopt), "bounds only cut", text);

    const std::optional<qint16> tenths = SignedTenthsFromText(text);
    const std::optional<qint64> tenths64 = ScaledRoundHalfEven(text, 1, -32768, 32767);
    Require(tenths.has_value() == tenths64.has_value() && (!tenths || *tenths == *tenths64),
            "signed tenths are the number at scale 1 in 16 bits", text);
}

}  // namespace

// Nine bytes from the front choose the scale and the values, and the rest is the text. A short
// input still runs, as missing bytes read as 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::fuzz::Input in(data, size);
    // Scales 0 to 4, the range for which the reference is exact.
    const int scale = in.byte() % 5;
    const auto word16 = [&in] {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        const int high = in.byte();
        return static_cast<qint16>((high << 8) | in.byte());
    };
    const qint16 a = word16();
    const qint16 b = word16();
    const qint16 word = word16();
    // The word already read is the upper half and the next two bytes the lower: 0x0001 and 0xFFFE
    // give 131070.
    const auto longValue = static_cast<qint32>((quint32(quint16(word)) << 16) | quint16(word16()));
    const QByteArray rest = in.rest();
    if (rest.size() > 1024) return 0;

    // Bounds from the input, in either order.
    CheckText(QString::fromUtf8(rest), scale, std::min(a, b), std::max(a, b));

    // What the window shows reads back as the value shown.
    Require(SignedTenthsFromText(FormatTenths(word)) == word, "tenths shown read back",
            FormatTenths(word));
    Require(SignedTenthsFromText(ShortestTenths(word)) == word, "shortest tenths read back",
            ShortestTenths(word));
    // The bounds are those of 32 bits, so the extreme values have to survive the trip through text
    // too.
    Require(ScaledRoundHalfEven(FormatHundredths(longValue), 2, std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max()) == longValue,
            "hundredths shown read back", FormatHundredths(longValue));

    // The encoders of a tenths value.
    Require(TenthsWord(word) == static_cast<quint16>(word), "the tenths word is two's complement");
    Require(OffsetByte(word) == (TenthsWord(word) & 0xFF), "the offset byte is the low byte");
    const QString two = TwoDigitHex(longValue);
    // toUInt returns 0 on failure, which would pass for a low byte of 0, so the flag is checked as
    // well.
    bool ok = false;
    Require(
        two.size() == 2 && two == two.toUpper() && two.toUInt(&ok, 16) == quint8(longValue) && ok,
        "two upper-case hex digits of the low byte", two);
    return 0;
}
