#pragma once

#include <QString>
#include <QtGlobal>

namespace tq {

// The exception codes of Modbus: the byte after a function with its top bit
// set. The module answers 01 to 04; the others are the standard's, which a
// gateway or another device on the line may send. A reply's byte converts
// with static_cast whatever it holds; a code outside the list is unknown.
enum class ModbusException : quint8 {
    None = 0x00,  // no exception: the request is answered as asked
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    ServerDeviceFailure = 0x04,
    Acknowledge = 0x05,
    ServerDeviceBusy = 0x06,
    MemoryParityError = 0x08,
    GatewayPathUnavailable = 0x0A,
    GatewayTargetFailedToRespond = 0x0B,
};

// A code's name, from one table. The window names the module's four codes as
// its manual does (01 非法功能, 02 非法数据地址, 03 非法数据值, 04 从站设备故障)
// and any other code "未知异常"; the command-line tool names every standard
// code in English ("illegal data address", "unknown exception" otherwise).

// The window's name in the language shown: the Chinese through Qt's
// translation (context "tq::ModbusException").
QString ExceptionName(ModbusException code);
// The window's name in Chinese whatever the language shown: the monitor's
// reply checks, which are Chinese in either.
QString ExceptionChineseName(ModbusException code);
// The tool's name, always English.
QString ExceptionEnglishName(ModbusException code);

}  // namespace tq
