/*
 * Converts between baud rates and the library's rate codes by way of name tables that are filled
 * on first use and then kept. Both conversions go through Tables(), so no caller has to fill them
 * first.
 */
#include "serial/global.h"

namespace tq::Global {

namespace {

bool TablesFilled = false;
LineTables tables;

}  // namespace

void InitLineTables() {
    // Without this a second call would append the baud rows again.
    if (TablesFilled) return;
    const char* baudNames[] = {"50",    "75",    "110",    "134",    "150",    "300",   "600",
                               "1200",  "1800",  "2400",   "4800",   "7200",   "9600",  "19200",
                               "38400", "57600", "115200", "230400", "460800", "921600"};
    // The code is the row number: 9600 stands in row 12 and gets code 12. A rate put in between
    // would shift the codes after it.
    for (qint16 code = 0; code < 20; ++code) {
        tables.BaudNames << QString::fromLatin1(baudNames[code]);
        tables.BaudCodes << code;
    }
    tables.ParityNames = {"None", "Even", "Odd", "Mark", "Space"};
    tables.ParityCodes = {ParityNone, ParityEven, ParityOdd, ParityMark, ParitySpace};
    tables.DataBitsNames = {"5", "6", "7", "8"};
    tables.DataBitsCodes = {DataBits5, DataBits6, DataBits7, DataBits8};
    tables.StopBitsNames = {"1", "2"};
    tables.StopBitsCodes = {StopBits1, StopBits2};
    TablesFilled = true;
}

const LineTables& Tables() {
    InitLineTables();
    return tables;
}

qint16 BaudCodeOf(qint32 baudrate) {
    const LineTables& t = Tables();
    for (int row = 0; row < t.BaudNames.size(); ++row) {
        if (t.BaudNames[row].toInt() == baudrate) return t.BaudCodes[row];
    }
    return -1;
}

qint32 BaudRateOf(int baudCode) {
    const LineTables& t = Tables();
    const qsizetype row = t.BaudCodes.indexOf(static_cast<qint16>(baudCode));
    return row < 0 ? -1 : t.BaudNames[row].toInt();
}

}  // namespace tq::Global
