#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace tq {

// The module's holding registers, one row per register group. Every request
// of the console and every answer of the simulator is built from this table.

enum class RegisterId {
    Probe,
    StationAddress,
    BaudCode,
    DeviceTemperature,
    HardwareId,
    StopBitsCode,
    ParityCode,
    Restart,
    ChannelTemperature,
    InputType,
    CommReset,
    OffsetBlock,
    ChannelEnable,
    HighResTemperature,
    ChannelOffset,
    RelayMode,
    RelayInputSource,
    RelayUpperLimit,
    RelayLowerLimit,
    RelaySwitch,
};

enum class Encoding {
    NotInterpreted,    // the probe block
    UnsignedWord,      // 0..65535, high byte first
    ListCode,          // high byte 00, low byte the code
    SignedTenths,      // value x 10, 16-bit two's complement
    SignedHundredths,  // value x 100, 32-bit over two registers, high word first
    OffsetByte,        // high byte 00, low byte the low 8 bits of signed tenths
    FixedKey,          // one constant command word
    SwitchState,       // 1 = on, 0 = off
};

// Function codes.
inline constexpr quint8 FnReadHolding = 0x03;
inline constexpr quint8 FnWriteSingle = 0x06;
inline constexpr quint8 FnWriteMultiple = 0x10;

// Bits of RegisterGroup::functions.
inline constexpr int AllowsRead = 1;
inline constexpr int AllowsWriteSingle = 2;
inline constexpr int AllowsWriteMultiple = 4;

struct RegisterGroup {
    RegisterId id;
    const char* name;
    quint16 address;       // base address: channel, relay or block 0
    int registersPerItem;  // registers one value occupies (2 for high resolution)
    int items;             // channels or relays that the group serves (1, 4 or 8)
    int stride;            // address step from one item to the next (0: all share one register)
    int blockRegisters;    // registers of the block access (8), 0 when there is none
    int functions;         // AllowsRead | AllowsWriteSingle | AllowsWriteMultiple
    Encoding encoding;
    bool hasSensorError;  // -2048 in tenths, -20480 in hundredths
};

inline constexpr int RegisterGroupCount = 20;
const std::array<RegisterGroup, RegisterGroupCount>& RegisterMap();
const RegisterGroup& Register(RegisterId id);
// Address of item `index` of a group (channel 0..7 or relay 0..3).
quint16 RegisterAddress(RegisterId id, int index = 0);

// The two fixed command words, shared by the console and the simulator.
inline constexpr quint16 RestartKey = 0x5AA5;
inline constexpr quint16 CommResetKey = 0xA55A;

// Sensor-error values.
inline constexpr qint16 SensorErrorTenths = -2048;
inline constexpr qint32 SensorErrorHundredths = -20480;

// Number of channels and relays.
inline constexpr int ChannelCount = 8;
inline constexpr int RelayCount = 4;
inline constexpr int HighResChannelCount = 4;

}  // namespace tq
