#include "protocol/registermap.h"

namespace tq {

namespace {

constexpr int R = AllowsRead;
constexpr int W = AllowsWriteSingle;
constexpr int M = AllowsWriteMultiple;

// Rows in the order of RegisterId, so that Register() can index the table.
constexpr std::array<RegisterGroup, RegisterGroupCount> kMap{{
    // id, name, address, registersPerItem, items, stride, blockRegisters, functions, encoding,
    // hasSensorError
    {RegisterId::Probe, "probe block", 0x0000, 5, 1, 0, 0, R, Encoding::NotInterpreted, false},
    // Written as a whole word; only its low byte is read back.
    {RegisterId::StationAddress, "station address", 0x001E, 1, 1, 0, 0, R | W,
     Encoding::UnsignedWord, false},
    {RegisterId::BaudCode, "baud code", 0x001F, 1, 1, 0, 0, R | W, Encoding::ListCode, false},
    {RegisterId::DeviceTemperature, "device temperature", 0x0020, 1, 1, 0, 0, R,
     Encoding::SignedTenths, true},
    {RegisterId::HardwareId, "hardware ID", 0x0021, 1, 1, 0, 0, R, Encoding::UnsignedWord, false},
    {RegisterId::StopBitsCode, "stop-bits code", 0x0022, 1, 1, 0, 0, R | W, Encoding::ListCode,
     false},
    {RegisterId::ParityCode, "parity code", 0x0023, 1, 1, 0, 0, R | W, Encoding::ListCode, false},
    {RegisterId::Restart, "restart", 0x0025, 1, 1, 0, 0, W, Encoding::FixedKey, false},
    {RegisterId::ChannelTemperature, "channel temperature", 0x0028, 1, ChannelCount, 1, 8, R,
     Encoding::SignedTenths, true},
    // Single read and write share register 0x00DC for every channel; only the block write
    // reaches the registers of the other channels.
    {RegisterId::InputType, "input type", 0x00DC, 1, ChannelCount, 0, 8, R | W | M,
     Encoding::ListCode, false},
    {RegisterId::CommReset, "communication reset", 0x0109, 1, 1, 0, 0, W, Encoding::FixedKey,
     false},
    // The all-channel offset write lands here, not on the channel offset registers.
    {RegisterId::OffsetBlock, "offset block", 0x01F4, 1, ChannelCount, 1, 8, M,
     Encoding::OffsetByte, false},
    {RegisterId::ChannelEnable, "channel enable", 0x0258, 1, ChannelCount, 1, 8, R | W | M,
     Encoding::ListCode, false},
    {RegisterId::HighResTemperature, "high-resolution temperature", 0x02A8, 2, HighResChannelCount,
     2, 8, R, Encoding::SignedHundredths, true},
    {RegisterId::ChannelOffset, "channel offset", 0x02F8, 1, ChannelCount, 1, 0, R | W,
     Encoding::SignedTenths, false},
    {RegisterId::RelayMode, "relay mode", 0x0384, 1, RelayCount, 1, 0, R | W, Encoding::ListCode,
     false},
    {RegisterId::RelayInputSource, "relay input source", 0x0398, 1, RelayCount, 1, 0, R | W,
     Encoding::ListCode, false},
    {RegisterId::RelayUpperLimit, "relay upper limit", 0x03AC, 1, RelayCount, 1, 0, R | W,
     Encoding::SignedTenths, false},
    {RegisterId::RelayLowerLimit, "relay lower limit", 0x03C0, 1, RelayCount, 1, 0, R | W,
     Encoding::SignedTenths, false},
    {RegisterId::RelaySwitch, "relay manual switch", 0x03D4, 1, RelayCount, 1, 0, W,
     Encoding::SwitchState, false},
}};

constexpr bool RowsFollowIds() {
    for (int i = 0; i < RegisterGroupCount; ++i) {
        if (static_cast<int>(kMap[i].id) != i) return false;
    }
    return true;
}
static_assert(RowsFollowIds(), "register map rows must follow the order of RegisterId");

}  // namespace

const std::array<RegisterGroup, RegisterGroupCount>& RegisterMap() {
    return kMap;
}

const RegisterGroup& Register(RegisterId id) {
    return kMap[static_cast<int>(id)];
}

quint16 RegisterAddress(RegisterId id, int index) {
    const RegisterGroup& group = Register(id);
    return static_cast<quint16>(group.address + group.stride * index);
}

}  // namespace tq
