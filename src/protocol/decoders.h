#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tq {

// Decoders of reply frames, bytes numbered from 0. Each returns nothing when
// the frame is too short for it, so the caller leaves its control unchanged.

// The text shown for a sensor error.
QString SensorErrorText();

// Byte 4, the register's low byte: a list position.
std::optional<int> ListCodeAt(const QByteArray& frame);
// Bytes p, p+1 as an unsigned word.
std::optional<quint16> UnsignedWordAt(const QByteArray& frame, int p);
// Bytes p, p+1 as a signed 16-bit number.
std::optional<qint16> SignedWordAt(const QByteArray& frame, int p);
// Bytes p..p+3 as a signed 32-bit number, most significant first.
std::optional<qint32> SignedLongAt(const QByteArray& frame, int p);
// The register words of a read reply: station, function, byte count, the
// words, CRC.
QList<quint16> ReplyWords(const QByteArray& reply);

// A temperature as a window shows it: its text, and whether the module
// reported a sensor error (then the text is SensorErrorText()), so that no
// face has to recognise the error by its text.
struct TemperatureText {
    QString text;
    bool sensorError = false;
};

// Signed tenths at p, p+1 in the format "0.0"; with sensorError, -2048 is a
// sensor error.
std::optional<TemperatureText> TenthsTextAt(const QByteArray& frame, int p, bool sensorError);
// Signed hundredths at p..p+3 in the format "0.00"; -20480 is a sensor error.
std::optional<TemperatureText> HundredthsTextAt(const QByteArray& frame, int p);
// Signed tenths at p, p+1 as the shortest decimal text of raw / 10
// ("2.5", "-0.5", "2", "0").
std::optional<QString> ShortestTenthsTextAt(const QByteArray& frame, int p);

// Formats used above, on a raw value.
QString FormatTenths(qint32 raw);      // "0.0"
QString FormatHundredths(qint32 raw);  // "0.00"
QString ShortestTenths(qint32 raw);

}  // namespace tq
