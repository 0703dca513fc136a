#pragma once

#include <QString>
#include <QtGlobal>

namespace tq {

// The PC's side of a line: always 8 data bits, no flow control.
struct LineSettings {
    qint32 baud = 9600;
    int parity = 0;    // the module's codes: 0 none, 1 odd, 2 even
    int stopBits = 1;  // 1 or 2
    bool operator==(const LineSettings&) const = default;
};

// "9600 8N1", "19200 8E2".
QString LineSettingsText(const LineSettings& line);

}  // namespace tq
