#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

#include "protocol/baudrates.h"
#include "protocol/registermap.h"
#include "sim/modulemodel.h"

namespace tq::sim {

// The module's own serial interface, as its codes are written to it.
struct SerialSettings {
    int station = 1;
    int baudCode = 5;      // 9600
    int parityCode = 0;    // 0 none, 1 odd, 2 even
    int stopBitsCode = 0;  // 0 one, 1 one and a half, 2 two

    bool operator==(const SerialSettings&) const = default;
};

inline constexpr int MaxBaudCode = static_cast<int>(BaudRates.size()) - 1;
// 300 ... 115200 for codes 0..11; 0 for any other code.
using tq::BaudRateOfCode;
// "9600 8N1", "19200 8O2", "4800 8E1.5".
QString DescribeLine(const SerialSettings& serial);
// "station 1, 9600 8N1".
QString DescribeSerial(const SerialSettings& serial);

bool IsValidStation(int value);  // 1..254: 0 is the shared address, 255 unusable
bool IsValidBaudCode(int value);
bool IsValidParityCode(int value);
bool IsValidStopBitsCode(int value);

// One relay output.
struct RelaySettings {
    int mode = 0;    // 0 alarm, 1 temperature control
    int source = 0;  // 0 remote control, 1..8 the temperature of CH1..CH8
    qint16 upperTenths = 300;
    qint16 lowerTenths = 200;

    bool operator==(const RelaySettings&) const = default;
};

inline constexpr int RelayModeAlarm = 0;
inline constexpr int RelayModeControl = 1;
inline constexpr int RelaySourceRemote = 0;

// An offset travels as one signed byte in the offset block, so the module
// keeps every offset within what that byte holds.
inline constexpr qint16 MinOffsetTenths = -128;
inline constexpr qint16 MaxOffsetTenths = 127;

// Everything that the module keeps in its own memory across power cycles.
struct ModuleSettings {
    SerialSettings serial;
    std::array<quint8, ChannelCount> inputType{};
    std::array<bool, ChannelCount> enabled{};
    std::array<qint16, ChannelCount> offsetTenths{};
    std::array<RelaySettings, RelayCount> relays{};

    bool operator==(const ModuleSettings&) const = default;

    // As the module leaves the factory: station 1, 9600 8N1, every channel
    // on with the model's first input type and no offset, relays remote.
    static ModuleSettings Defaults(ModuleModel model);
};

// What makes the settings impossible for the model; empty when nothing does.
QString SettingsProblem(const ModuleSettings& settings, ModuleModel model);

}  // namespace tq::sim
