#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tq::Global {

// Line-parameter tables: names and the library's codes, row by row.
struct LineTables {
    QStringList BaudNames;
    QList<qint16> BaudCodes;
    QStringList ParityNames;
    QList<qint16> ParityCodes;
    QStringList DataBitsNames;
    QList<qint16> DataBitsCodes;
    QStringList StopBitsNames;
    QList<qint16> StopBitsCodes;
};

// Fills the tables once; later calls return at once.
void InitLineTables();
const LineTables& Tables();

// The rate code of a baud rate, or -1 when the table has no row for it.
qint16 BaudCodeOf(qint32 baudrate);
// The baud rate of a rate code, or -1 for an unknown code.
qint32 BaudRateOf(int baudCode);

// Parts of the line-control word.
inline constexpr int ParityNone = 0;
inline constexpr int ParityOdd = 8;
inline constexpr int ParityEven = 24;
inline constexpr int ParityMark = 40;
inline constexpr int ParitySpace = 56;
inline constexpr int ParityMask = 56;
inline constexpr int DataBits5 = 0;
inline constexpr int DataBits6 = 1;
inline constexpr int DataBits7 = 2;
inline constexpr int DataBits8 = 3;
inline constexpr int DataBitsMask = 3;
inline constexpr int StopBits1 = 0;
inline constexpr int StopBits2 = 4;
inline constexpr int StopBitsMask = 4;

}  // namespace tq::Global
