// Hex text and the CRC: any text either converts whole or not at all, what
// converts writes back to the same bytes, and the CRC agrees with a
// table-driven CRC-16/MODBUS written independently of the one under test;
// a request typed for raw reads as the same bytes in each of its forms.
#include <algorithm>
#include <array>

#include "fuzzcheck.h"
#include "protocol/hextext.h"

using namespace tq;
using tq::fuzz::Require;

namespace {

// CRC-16/MODBUS by a 256-entry table of the reflected polynomial 0xA001.
quint16 ReferenceCrc(const QByteArray& bytes, qsizetype count) {
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int n = 0; n < 256; ++n) {
            quint16 c = static_cast<quint16>(n);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < count; ++i)
        crc =
            static_cast<quint16>((crc >> 8) ^ table[(crc ^ static_cast<quint8>(bytes[i])) & 0xFF]);
    return crc;
}

const QString kDelimiters[] = {QStringLiteral(" "),  QStringLiteral(""),  QStringLiteral(","),
                               QStringLiteral("  "), QStringLiteral("0"), QStringLiteral(" -")};

void CheckCrc(const QByteArray& bytes, qint16 count) {
    quint8 low = 0;
    quint8 high = 0;
    ComputeCrc16(bytes, count, low, high);
    const quint16 expected = ReferenceCrc(bytes, std::clamp<qsizetype>(count, 0, bytes.size()));
    Require(low == (expected & 0xFF) && high == (expected >> 8), "CRC matches the reference");

    const bool framed =
        count >= 3 && count <= bytes.size() &&
        ReferenceCrc(bytes, count - 2) ==
            (static_cast<quint8>(bytes[count - 2]) | (static_cast<quint8>(bytes[count - 1]) << 8));
    Require(CheckFrameCrc(bytes, count) == framed, "frame check matches the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw = tq::fuzz::Bytes(data, size);
    if (raw.size() > 4096) return 0;

    // The CRC over the raw bytes, at the whole length and at a length the input picks.
    CheckCrc(raw, static_cast<qint16>(raw.size()));
    if (!raw.isEmpty()) CheckCrc(raw, static_cast<qint16>(static_cast<qint8>(raw[0])));
    const QByteArray framed = WithCrc(raw);
    Require(framed.size() == raw.size() + 2 && framed.startsWith(raw), "WithCrc appends two bytes");
    Require(CheckFrameCrc(framed, static_cast<qint16>(framed.size())) || framed.size() < 3,
            "WithCrc makes a frame that checks");

    // Bytes written as hex read back as themselves.
    const QString hex = BytesToHexText(raw);
    Require(hex.size() == (raw.isEmpty() ? 0 : 3 * raw.size() - 1), "three characters a byte");
    Require(hex == hex.toUpper(), "hex text is upper case");
    if (!raw.isEmpty())
        Require(HexTextToBytes(hex, QStringLiteral(" ")) == raw, "hex text reads back", hex);
    // A request typed for raw: spaced, run together or with 0x, the same bytes.
    if (!raw.isEmpty()) {
        Require(RequestHexToBytes(hex) == raw, "spaced request hex reads back", hex);
        const QString together = QString(hex).remove(QLatin1Char(' '));
        Require(RequestHexToBytes(together) == raw, "request hex run together reads back");
        Require(RequestHexToBytes(QStringLiteral("0x") + together) == raw,
                "request hex with 0x reads back");
    }

    // The raw bytes as typed text, split at a delimiter the first byte picks.
    if (raw.isEmpty()) return 0;
    const QString& delimiter = kDelimiters[static_cast<quint8>(raw[0]) % std::size(kDelimiters)];
    const QString text = QString::fromUtf8(raw.mid(1));
    if (const auto request = RequestHexToBytes(text))
        Require(!request->isEmpty() && request->size() <= text.size(),
                "a request that reads gives at most a byte a character", text);
    const std::optional<QByteArray> bytes = HexTextToBytes(text, delimiter);
    if (bytes) {
        Require(!bytes->isEmpty(), "a text that converts gives bytes", text);
        const qsizetype pieces = delimiter.isEmpty() ? 1 : text.count(delimiter) + 1;
        Require(bytes->size() <= pieces, "one byte a piece at most", text);
        Require(HexTextToBytes(BytesToHexText(*bytes), QStringLiteral(" ")) == *bytes,
                "converted bytes read back", text);
        // Every character is a hex digit, a space or part of the delimiter.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const bool hexDigit =
                (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
            Require(hexDigit || u == u' ' || delimiter.contains(c),
                    "only hex digits, spaces and delimiters convert", text);
        }
    }
    return 0;
}
