#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "protocol/modbusexception.h"
#include "sim/modulesettings.h"
#include "sim/relaybank.h"
#include "sim/sensorerrors.h"
#include "sim/thermometer.h"

namespace tq::sim {

struct RegisterSlot;

// The module answers the protocol's exception codes (ModbusException): 01 for
// a function it does not know; 02 outside the map, past a block, or not for
// this function; 03 for a value out of range or a malformed quantity; 04 for
// the communication reset outside its window.

// What a module is built from.
struct ModuleSetup {
    ModuleModel model = ModuleModel::R;
    quint16 hardwareId = 0;
    ModuleSettings settings = ModuleSettings::Defaults(ModuleModel::R);
    double roomCelsius = 23.0;
    std::array<bool, ChannelCount> openSensor{};  // channels whose sensor has failed
    SensorErrors sensorErrors;
    bool steady = false;  // the channels hold the room temperature, without drift
};

// The module behind the registers: its stored settings, the serial settings in
// force, power cycles, the temperatures and the relays. It knows nothing of
// frames; the slave engine turns requests into read() and write().
class Module {
public:
    static constexpr int RestartSilenceMs = 1000;
    static constexpr int ResetWindowMs = 2000;
    static constexpr int RelayPeriodMs = 500;

    // The module is powered on at construction.
    Module(Clock& clock, const ModuleSetup& setup);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    ModuleModel model() const { return model_; }
    quint16 hardwareId() const { return hardwareId_; }
    // As stored: a serial setting written since power-on shows here at once.
    const ModuleSettings& settings() const { return settings_; }
    // The serial settings the line runs at, taken from the stored ones at power-on.
    const SerialSettings& lineSettings() const { return line_; }
    bool isPoweredOn() const { return poweredOn_; }
    // True during the first ResetWindowMs after power-on.
    bool resetWindowOpen() const { return poweredOn_ && resetWindowOpen_; }
    bool relayOn(int relay) const { return relays_.isOn(relay); }

    // Temperatures as the registers hold them: the offset added, the
    // sensor-error value for a failed sensor, 0 for a channel switched off.
    qint16 channelTenths(int channel) const;
    qint32 channelHundredths(int channel) const;
    qint16 deviceTenths() const { return thermometer_.deviceTenths(); }

    // Reads `count` registers from `start`: every one must be in the map and
    // readable, else IllegalDataAddress.
    ModbusException read(quint16 start, int count, QList<quint16>* values) const;
    // Writes with function 06 or 10: all registers or none. Addresses are
    // checked first (IllegalDataAddress), then values (IllegalDataValue),
    // then the communication reset's window (DeviceFailure).
    ModbusException write(quint8 function, quint16 start, const QList<quint16>& values);

    // Goes silent and powers on again RestartSilenceMs later.
    void restart();

    // Lines for the log: power cycles, relay switching, stored settings.
    void setEventSink(std::function<void(const QString&)> sink) { eventSink_ = std::move(sink); }
    // Called whenever the stored settings change (to keep them on disk).
    void setSettingsSink(std::function<void(const ModuleSettings&)> sink) {
        settingsSink_ = std::move(sink);
    }
    // Called when the serial settings in force change (power-on, reset).
    void setLineSink(std::function<void(const SerialSettings&)> sink) {
        lineSink_ = std::move(sink);
    }

private:
    friend struct ModuleRegisterRows;

    quint16 registerValue(const RegisterSlot& slot) const;
    ModbusException checkValue(const RegisterSlot& slot, quint16 value) const;
    void apply(const RegisterSlot& slot, quint16 value);
    void powerOn();
    void resetCommunication();
    void updateRelays();
    void event(const QString& line) const;
    // What channel `channel`'s sensor gives at this reading, before the offset.
    qint32 sensedHundredths(int channel) const;

    ModuleModel model_;
    quint16 hardwareId_;
    ModuleSettings settings_;
    SerialSettings line_;
    std::array<bool, ChannelCount> openSensor_;
    Thermometer thermometer_;
    SensorErrorSource sensorErrors_;
    RelayBank relays_;
    bool poweredOn_ = false;
    bool resetWindowOpen_ = false;
    std::unique_ptr<Timer> restartTimer_;
    std::unique_ptr<Timer> resetWindowTimer_;
    std::unique_ptr<Timer> relayTimer_;
    std::function<void(const QString&)> eventSink_;
    std::function<void(const ModuleSettings&)> settingsSink_;
    std::function<void(const SerialSettings&)> lineSink_;
};

}  // namespace tq::sim
