/*
 * Writes line settings in short form for messages; a parity outside 0 to 2 shows as "?", as in
 * "9600 8?1".
 */
#include "link/linesettings.h"

namespace tq {

QString LineSettingsText(const LineSettings& line) {
    static const char parity[] = {'N', 'O', 'E'};
    const char p = line.parity >= 0 && line.parity <= 2 ? parity[line.parity] : '?';
    return QStringLiteral("%1 8%2%3").arg(line.baud).arg(QLatin1Char(p)).arg(line.stopBits);
}

}  // namespace tq
