#pragma once

#include <QStringList>
#include <array>

namespace tq {

// The module's baud-rate codes 0..11 and the rates they stand for; the PC's
// list of rates shows the same twelve. The PC side has no 43000 or 56000.
inline constexpr std::array<int, 12> BaudRates = {300,   600,   1200,  2400,  4800,  9600,
                                                  19200, 38400, 43000, 56000, 57600, 115200};
inline constexpr int BaudCode9600 = 5;
inline constexpr int BaudCode43000 = 8;
inline constexpr int BaudCode56000 = 9;

// The rate of a code, or 0 for a code outside 0..11.
int BaudRateOfCode(int code);
// The twelve rates as list texts ("300" ... "115200").
QStringList BaudRateTexts();

}  // namespace tq
