/*
 * Turns exception codes into display names through one table searched by code. Both window names
 * start from the same Chinese source text, and only one of them passes through Qt's translation;
 * the English name is read from the table directly. A code without a row, or without window text,
 * falls back to an unknown name.
 */
#include "protocol/modbusexception.h"

#include <QCoreApplication>
#include <array>

namespace tq {

namespace {

struct Names {
    ModbusException code;
    const char* window;   // Chinese, the source of the translation; null: unknown to the window
    const char* english;  // the standard's name
};

// Codes have gaps (no 0x07 or 0x09), so rows are searched, not indexed. The macro only marks text
// for translation; its context must match the one ExceptionName() passes, or the lookup misses.
constexpr std::array<Names, 9> kNames{{
    {ModbusException::IllegalFunction, QT_TRANSLATE_NOOP("tq::ModbusException", "非法功能"),
     "illegal function"},
    {ModbusException::IllegalDataAddress, QT_TRANSLATE_NOOP("tq::ModbusException", "非法数据地址"),
     "illegal data address"},
    {ModbusException::IllegalDataValue, QT_TRANSLATE_NOOP("tq::ModbusException", "非法数据值"),
     "illegal data value"},
    {ModbusException::ServerDeviceFailure, QT_TRANSLATE_NOOP("tq::ModbusException", "从站设备故障"),
     "server device failure"},
    {ModbusException::Acknowledge, nullptr, "acknowledge"},
    {ModbusException::ServerDeviceBusy, nullptr, "server device busy"},
    {ModbusException::MemoryParityError, nullptr, "memory parity error"},
    {ModbusException::GatewayPathUnavailable, nullptr, "gateway path unavailable"},
    {ModbusException::GatewayTargetFailedToRespond, nullptr, "gateway target failed to respond"},
}};

constexpr const char* kUnknownWindow = QT_TRANSLATE_NOOP("tq::ModbusException", "未知异常");
constexpr const char* kUnknownEnglish = "unknown exception";

// None has no row either, so it too is named as unknown.
const Names* Find(ModbusException code) {
    for (const Names& names : kNames)
        if (names.code == code) return &names;
    return nullptr;
}

const char* WindowSource(ModbusException code) {
    const Names* names = Find(code);
    // 0x06 has a row but no window text: the window shows 未知异常, the tool "server device busy".
    return names && names->window ? names->window : kUnknownWindow;
}

}  // namespace

QString ExceptionName(ModbusException code) {
    return QCoreApplication::translate("tq::ModbusException", WindowSource(code));
}

QString ExceptionChineseName(ModbusException code) {
    return QString::fromUtf8(WindowSource(code));
}

QString ExceptionEnglishName(ModbusException code) {
    const Names* names = Find(code);
    return QString::fromLatin1(names ? names->english : kUnknownEnglish);
}

}  // namespace tq
