#include "sim/modulesettings.h"

namespace tq::sim {

QString DescribeLine(const SerialSettings& serial) {
    static const char* const parity[] = {"N", "O", "E"};
    static const char* const stop[] = {"1", "1.5", "2"};
    return QStringLiteral("%1 8%2%3")
        .arg(BaudRateOfCode(serial.baudCode))
        .arg(QLatin1String(IsValidParityCode(serial.parityCode) ? parity[serial.parityCode] : "?"))
        .arg(QLatin1String(IsValidStopBitsCode(serial.stopBitsCode) ? stop[serial.stopBitsCode]
                                                                    : "?"));
}

QString DescribeSerial(const SerialSettings& serial) {
    return QStringLiteral("station %1, %2").arg(serial.station).arg(DescribeLine(serial));
}

bool IsValidStation(int value) {
    return value >= 1 && value <= 254;
}
bool IsValidBaudCode(int value) {
    return value >= 0 && value <= MaxBaudCode;
}
bool IsValidParityCode(int value) {
    return value >= 0 && value <= 2;
}
bool IsValidStopBitsCode(int value) {
    return value >= 0 && value <= 2;
}

ModuleSettings ModuleSettings::Defaults(ModuleModel model) {
    ModuleSettings s;
    s.inputType.fill(DefaultInputType(model));
    s.enabled.fill(true);
    s.offsetTenths.fill(0);
    s.relays.fill(RelaySettings{});
    return s;
}

QString SettingsProblem(const ModuleSettings& s, ModuleModel model) {
    if (!IsValidStation(s.serial.station))
        return QStringLiteral("station address %1 outside 1..254").arg(s.serial.station);
    if (!IsValidBaudCode(s.serial.baudCode))
        return QStringLiteral("baud code %1 outside 0..%2").arg(s.serial.baudCode).arg(MaxBaudCode);
    if (!IsValidParityCode(s.serial.parityCode))
        return QStringLiteral("parity code %1 outside 0..2").arg(s.serial.parityCode);
    if (!IsValidStopBitsCode(s.serial.stopBitsCode))
        return QStringLiteral("stop-bits code %1 outside 0..2").arg(s.serial.stopBitsCode);
    for (int c = 0; c < ChannelCount; ++c) {
        if (!AcceptsInputType(model, s.inputType[c]))
            return QStringLiteral("CH%1 input type %2 unknown to %3")
                .arg(c + 1)
                .arg(s.inputType[c])
                .arg(ModelName(model));
        if (s.offsetTenths[c] < MinOffsetTenths || s.offsetTenths[c] > MaxOffsetTenths)
            return QStringLiteral("CH%1 offset %2 outside -128..127 tenths")
                .arg(c + 1)
                .arg(s.offsetTenths[c]);
    }
    for (int r = 0; r < RelayCount; ++r) {
        const RelaySettings& relay = s.relays[r];
        if (relay.mode != RelayModeAlarm && relay.mode != RelayModeControl)
            return QStringLiteral("RY%1 mode %2 outside 0..1").arg(r + 1).arg(relay.mode);
        if (relay.source < RelaySourceRemote || relay.source > ChannelCount)
            return QStringLiteral("RY%1 input source %2 outside 0..8").arg(r + 1).arg(relay.source);
    }
    return {};
}

}  // namespace tq::sim
