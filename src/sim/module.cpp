#include "sim/module.h"

#include <algorithm>
#include <cmath>

#include "sim/registerspace.h"

namespace tq::sim {

namespace {

// The probe block: a signature, the model letter and a firmware version.
// The console never interprets it.
quint16 ProbeWord(ModuleModel model, int word) {
    switch (word) {
        case 0:
            return 0x7420;
        case 1:
            return static_cast<quint16>(ModelName(model).back().unicode());
        case 2:
            return 0x0100;
        default:
            return 0;
    }
}

bool Allows(const RegisterGroup& group, quint8 function) {
    switch (function) {
        case FnReadHolding:
            return group.functions & AllowsRead;
        case FnWriteSingle:
            return group.functions & AllowsWriteSingle;
        case FnWriteMultiple:
            return group.functions & AllowsWriteMultiple;
        default:
            return false;
    }
}

// The offset block carries one signed byte; its high byte is 00, or FF from
// a master that sign-extends the offset.
std::optional<qint16> OffsetFromByte(quint16 value) {
    const quint16 high = value >> 8;
    if (high != 0x00 && high != 0xFF) return std::nullopt;
    return static_cast<qint16>(static_cast<qint8>(value & 0xFF));
}

}  // namespace

Module::Module(Clock& clock, const ModuleSetup& setup)
    : model_(setup.model),
      hardwareId_(setup.hardwareId),
      settings_(setup.settings),
      line_(setup.settings.serial),
      openSensor_(setup.openSensor),
      thermometer_(clock, setup.roomCelsius),
      restartTimer_(clock.createTimer()),
      resetWindowTimer_(clock.createTimer()),
      relayTimer_(clock.createTimer()) {
    restartTimer_->setInterval(RestartSilenceMs);
    QObject::connect(restartTimer_.get(), &Timer::tick, restartTimer_.get(), [this] {
        restartTimer_->stop();
        powerOn();
    });
    resetWindowTimer_->setInterval(ResetWindowMs);
    QObject::connect(resetWindowTimer_.get(), &Timer::tick, resetWindowTimer_.get(), [this] {
        resetWindowTimer_->stop();
        resetWindowOpen_ = false;
    });
    relayTimer_->setInterval(RelayPeriodMs);
    QObject::connect(relayTimer_.get(), &Timer::tick, relayTimer_.get(),
                     [this] { updateRelays(); });
    powerOn();
}

Module::~Module() = default;

qint16 Module::channelTenths(int channel) const {
    if (openSensor_[channel]) return SensorErrorTenths;
    if (!settings_.enabled[channel]) return 0;
    const qint32 hundredths = thermometer_.channelHundredths(channel);
    const qint32 tenths = static_cast<qint32>(std::lround(hundredths / 10.0));
    return static_cast<qint16>(
        std::clamp<qint32>(tenths + settings_.offsetTenths[channel], -32768, 32767));
}

qint32 Module::channelHundredths(int channel) const {
    if (openSensor_[channel]) return SensorErrorHundredths;
    if (!settings_.enabled[channel]) return 0;
    return thermometer_.channelHundredths(channel) + settings_.offsetTenths[channel] * 10;
}

quint16 Module::registerValue(const RegisterSlot& slot) const {
    const int i = slot.item;
    const SerialSettings& serial = settings_.serial;
    switch (slot.group->id) {
        case RegisterId::Probe:
            return ProbeWord(model_, slot.word);
        case RegisterId::StationAddress:
            return static_cast<quint16>(serial.station);
        case RegisterId::BaudCode:
            return static_cast<quint16>(serial.baudCode);
        case RegisterId::DeviceTemperature:
            return static_cast<quint16>(deviceTenths());
        case RegisterId::HardwareId:
            return hardwareId_;
        case RegisterId::StopBitsCode:
            return static_cast<quint16>(serial.stopBitsCode);
        case RegisterId::ParityCode:
            return static_cast<quint16>(serial.parityCode);
        case RegisterId::ChannelTemperature:
            return static_cast<quint16>(channelTenths(i));
        case RegisterId::InputType:
            return settings_.inputType[i];
        case RegisterId::ChannelEnable:
            return settings_.enabled[i] ? 1 : 0;
        case RegisterId::HighResTemperature: {
            const auto raw = static_cast<quint32>(channelHundredths(i));
            return static_cast<quint16>(slot.word == 0 ? raw >> 16 : raw & 0xFFFF);
        }
        case RegisterId::ChannelOffset:
            return static_cast<quint16>(settings_.offsetTenths[i]);
        case RegisterId::RelayMode:
            return static_cast<quint16>(settings_.relays[i].mode);
        case RegisterId::RelayInputSource:
            return static_cast<quint16>(settings_.relays[i].source);
        case RegisterId::RelayUpperLimit:
            return static_cast<quint16>(settings_.relays[i].upperTenths);
        case RegisterId::RelayLowerLimit:
            return static_cast<quint16>(settings_.relays[i].lowerTenths);
        case RegisterId::Restart:
        case RegisterId::CommReset:
        case RegisterId::OffsetBlock:
        case RegisterId::RelaySwitch:
            break;  // write-only; read() refuses them before this
    }
    return 0;
}

ModbusException Module::read(quint16 start, int count, QList<quint16>* values) const {
    QList<quint16> out;
    for (int k = 0; k < count; ++k) {
        const int address = start + k;
        const auto slot = address <= 0xFFFF
                              ? RegisterSpace::instance().find(static_cast<quint16>(address))
                              : std::nullopt;
        if (!slot || !Allows(*slot->group, FnReadHolding))
            return ModbusException::IllegalDataAddress;
        out.append(registerValue(*slot));
    }
    if (values) *values = out;
    return ModbusException::None;
}

ModbusException Module::checkValue(const RegisterSlot& slot, quint16 value) const {
    bool ok = false;
    switch (slot.group->id) {
        case RegisterId::StationAddress:
            ok = IsValidStation(value);
            break;
        case RegisterId::BaudCode:
            ok = IsValidBaudCode(value);
            break;
        case RegisterId::StopBitsCode:
            ok = IsValidStopBitsCode(value);
            break;
        case RegisterId::ParityCode:
            ok = IsValidParityCode(value);
            break;
        case RegisterId::Restart:
            ok = value == RestartKey;
            break;
        case RegisterId::CommReset:
            ok = value == CommResetKey;
            break;
        case RegisterId::InputType:
            ok = AcceptsInputType(model_, value);
            break;
        case RegisterId::OffsetBlock:
            ok = OffsetFromByte(value).has_value();
            break;
        case RegisterId::ChannelOffset: {
            const auto tenths = static_cast<qint16>(value);
            ok = tenths >= MinOffsetTenths && tenths <= MaxOffsetTenths;
            break;
        }
        case RegisterId::ChannelEnable:
        case RegisterId::RelayMode:
        case RegisterId::RelaySwitch:
            ok = value <= 1;
            break;
        case RegisterId::RelayInputSource:
            ok = value <= ChannelCount;
            break;
        case RegisterId::RelayUpperLimit:
        case RegisterId::RelayLowerLimit:
            ok = true;  // any signed tenths
            break;
        default:
            ok = false;  // read-only groups never get here
            break;
    }
    return ok ? ModbusException::None : ModbusException::IllegalDataValue;
}

void Module::apply(const RegisterSlot& slot, quint16 value) {
    const int i = slot.item;
    SerialSettings& serial = settings_.serial;
    switch (slot.group->id) {
        case RegisterId::StationAddress:
            serial.station = value;
            break;
        case RegisterId::BaudCode:
            serial.baudCode = value;
            break;
        case RegisterId::StopBitsCode:
            serial.stopBitsCode = value;
            break;
        case RegisterId::ParityCode:
            serial.parityCode = value;
            break;
        case RegisterId::InputType:
            settings_.inputType[i] = static_cast<quint8>(value);
            break;
        case RegisterId::OffsetBlock:
            settings_.offsetTenths[i] = *OffsetFromByte(value);
            break;
        case RegisterId::ChannelOffset:
            settings_.offsetTenths[i] = static_cast<qint16>(value);
            break;
        case RegisterId::ChannelEnable:
            settings_.enabled[i] = value == 1;
            break;
        case RegisterId::RelayMode:
            settings_.relays[i].mode = value;
            break;
        case RegisterId::RelayInputSource:
            settings_.relays[i].source = value;
            break;
        case RegisterId::RelayUpperLimit:
            settings_.relays[i].upperTenths = static_cast<qint16>(value);
            break;
        case RegisterId::RelayLowerLimit:
            settings_.relays[i].lowerTenths = static_cast<qint16>(value);
            break;
        case RegisterId::RelaySwitch:
            relays_.setManual(i, value == 1);
            if (settings_.relays[i].source != RelaySourceRemote)
                event(QStringLiteral("RY%1 manual switch stored; the relay follows CH%2")
                          .arg(i + 1)
                          .arg(settings_.relays[i].source));
            break;
        default:
            break;  // the commands act in write()
    }
}

ModbusException Module::write(quint8 function, quint16 start, const QList<quint16>& values) {
    QList<RegisterSlot> targets;
    for (int k = 0; k < values.size(); ++k) {
        const int address = start + k;
        const auto slot = address <= 0xFFFF
                              ? RegisterSpace::instance().find(static_cast<quint16>(address))
                              : std::nullopt;
        if (!slot || !Allows(*slot->group, function)) return ModbusException::IllegalDataAddress;
        targets.append(*slot);
    }
    bool restartAsked = false;
    bool resetAsked = false;
    for (int k = 0; k < targets.size(); ++k) {
        if (const ModbusException e = checkValue(targets[k], values[k]); e != ModbusException::None)
            return e;
        restartAsked |= targets[k].group->id == RegisterId::Restart;
        resetAsked |= targets[k].group->id == RegisterId::CommReset;
    }
    if (resetAsked && !resetWindowOpen()) return ModbusException::DeviceFailure;

    const ModuleSettings before = settings_;
    for (int k = 0; k < targets.size(); ++k) apply(targets[k], values[k]);
    if (settings_.serial != before.serial && !resetAsked)
        event(QStringLiteral("stored %1; in force from the next restart")
                  .arg(DescribeSerial(settings_.serial)));
    if (resetAsked) resetCommunication();
    if (settings_ != before && settingsSink_) settingsSink_(settings_);
    updateRelays();
    if (restartAsked) restart();
    return ModbusException::None;
}

void Module::restart() {
    if (!poweredOn_) return;
    poweredOn_ = false;
    resetWindowTimer_->stop();
    relayTimer_->stop();
    relays_.powerOn();
    event(QStringLiteral("restarting: silent for %1 ms").arg(RestartSilenceMs));
    restartTimer_->start();
}

void Module::powerOn() {
    const SerialSettings previous = line_;
    line_ = settings_.serial;
    poweredOn_ = true;
    resetWindowOpen_ = true;
    resetWindowTimer_->start();
    relays_.powerOn();
    relayTimer_->start();
    event(QStringLiteral("powered on: %1 %2, communication reset accepted for %3 ms")
              .arg(ModelName(model_), DescribeSerial(line_))
              .arg(ResetWindowMs));
    if (line_ != previous && lineSink_) lineSink_(line_);
    updateRelays();
}

void Module::resetCommunication() {
    // Takes effect at once: the reset is for a module whose settings are lost,
    // and it is only accepted in the moments after power-on.
    settings_.serial = SerialSettings{};
    const bool changed = line_ != settings_.serial;
    line_ = settings_.serial;
    event(QStringLiteral("communication reset: %1").arg(DescribeSerial(line_)));
    if (changed && lineSink_) lineSink_(line_);
}

void Module::updateRelays() {
    if (!poweredOn_) return;
    std::array<std::optional<qint16>, ChannelCount> readings;
    for (int c = 0; c < ChannelCount; ++c)
        if (!openSensor_[c] && settings_.enabled[c]) readings[c] = channelTenths(c);
    for (const QString& change : relays_.update(settings_.relays, readings)) event(change);
}

void Module::event(const QString& line) const {
    if (eventSink_) eventSink_(line);
}

}  // namespace tq::sim
