/*
 * Answers register reads and writes for one simulated temperature module. read() and write() look
 * each address up in RegisterSpace, and the row of its group in ModuleRegisterRows then reads,
 * checks or stores the value. write() checks everything before it changes anything, then reports
 * the new settings, updates the relays and restarts last. The stored settings and the serial
 * settings in force (line_) are kept apart, and only a power-on or a communication reset brings
 * them together. Three timers end the restart silence, close the reset window and refresh the
 * relays.
 */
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
            // Takes the last character of the model name, so a name ending in R gives 0x0052.
            // back() needs a name that is not empty.
            return static_cast<quint16>(ModelName(model).back().unicode());
        case 2:
            return 0x0100;
        default:
            return 0;
    }
}

// Tests the group's permission bit for one Modbus function. A function code not listed here gives
// false, which the callers turn into IllegalDataAddress.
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
    // The sign comes from the low byte alone: 0x00F6 and 0xFFF6 both give -10 tenths, while 0x0100
    // has been refused above.
    return static_cast<qint16>(static_cast<qint8>(value & 0xFF));
}

}  // namespace

// line_ starts as a copy of the stored serial settings, so the powerOn() at the end finds no
// change of line. The sinks can only be set after construction, so the events of this first
// power-on reach nobody.
Module::Module(Clock& clock, const ModuleSetup& setup)
    : model_(setup.model),
      hardwareId_(setup.hardwareId),
      settings_(setup.settings),
      line_(setup.settings.serial),
      openSensor_(setup.openSensor),
      thermometer_(clock, setup.roomCelsius, setup.steady),
      sensorErrors_(setup.sensorErrors),
      restartTimer_(clock.createTimer()),
      resetWindowTimer_(clock.createTimer()),
      relayTimer_(clock.createTimer()) {
    restartTimer_->setInterval(RestartSilenceMs);
    // The timer is its own context object: the connection ends with it, and the timer, a member,
    // ends with the module that the lambda points to.
    QObject::connect(restartTimer_.get(), &Timer::tick, restartTimer_.get(), [this] {
        // Stopping it here gives one power-on for each restart() instead of one at every further
        // tick.
        restartTimer_->stop();
        powerOn();
    });
    resetWindowTimer_->setInterval(ResetWindowMs);
    QObject::connect(resetWindowTimer_.get(), &Timer::tick, resetWindowTimer_.get(), [this] {
        resetWindowTimer_->stop();
        resetWindowOpen_ = false;
    });
    relayTimer_->setInterval(RelayPeriodMs);
    // The temperatures move without any register write, so the relays have to be looked at
    // regularly. This timer is not stopped in its tick.
    QObject::connect(relayTimer_.get(), &Timer::tick, relayTimer_.get(),
                     [this] { updateRelays(); });
    powerOn();
}

Module::~Module() = default;

// A failed sensor is tested first, so it shows the error value even on a channel that is switched
// off.
qint16 Module::channelTenths(int channel) const {
    if (openSensor_[channel]) return SensorErrorTenths;
    if (!settings_.enabled[channel]) return 0;
    const qint32 hundredths = sensedHundredths(channel);
    // lround() rounds halves away from zero: 2345 hundredths become 235 tenths, and -2345 become
    // -235. With an offset of -10 the first then reads 225.
    const qint32 tenths = static_cast<qint32>(std::lround(hundredths / 10.0));
    // The sum is held within 16 signed bits, as the cast would otherwise wrap a large reading
    // round to the other sign.
    return static_cast<qint16>(
        std::clamp<qint32>(tenths + settings_.offsetTenths[channel], -32768, 32767));
}

qint32 Module::channelHundredths(int channel) const {
    if (openSensor_[channel]) return SensorErrorHundredths;
    if (!settings_.enabled[channel]) return 0;
    // The offset is stored in tenths, hence the factor: 2345 hundredths with an offset of -10 give
    // 2245.
    return sensedHundredths(channel) + settings_.offsetTenths[channel] * 10;
}

qint32 Module::sensedHundredths(int channel) const {
    return sensorErrors_.apply(channel, thermometer_.channelHundredths(channel));
}

// What the module does with each register group, one row per group in the
// order of RegisterId: its value when read (none for a write-only group),
// the values a write accepts (none for a read-only group) and the write's
// effect (none for the commands, which act in write()). A missing or
// misplaced row fails to compile.
struct ModuleRegisterRows {
    struct Row {
        // The lookup in Of() goes by position and does not read this field; it is there for
        // RowsFollowRegisterIds() to compare with the row's index.
        RegisterId id;
        // Plain function pointers, which lambdas without captures convert to, let the whole table
        // be constexpr and so be checked by the static_asserts below.
        quint16 (*value)(const Module&, const RegisterSlot&);
        bool (*accepts)(const Module&, quint16);
        void (*apply)(Module&, const RegisterSlot&, quint16);
    };

    static constexpr std::array<Row, RegisterGroupCount> rows = {{
        {RegisterId::Probe,
         [](const Module& m, const RegisterSlot& s) { return ProbeWord(m.model_, s.word); },
         nullptr, nullptr},
        {RegisterId::StationAddress,
         [](const Module& m, const RegisterSlot&) {
             // This is the stored station, which can differ from the one in force: a write changes
             // settings_ only, and line_ follows at the next power-on.
             return static_cast<quint16>(m.settings_.serial.station);
         },
         [](const Module&, quint16 v) { return IsValidStation(v); },
         [](Module& m, const RegisterSlot&, quint16 v) { m.settings_.serial.station = v; }},
        {RegisterId::BaudCode,
         [](const Module& m, const RegisterSlot&) {
             return static_cast<quint16>(m.settings_.serial.baudCode);
         },
         [](const Module&, quint16 v) { return IsValidBaudCode(v); },
         [](Module& m, const RegisterSlot&, quint16 v) { m.settings_.serial.baudCode = v; }},
        {RegisterId::DeviceTemperature,
         [](const Module& m, const RegisterSlot&) {
             return static_cast<quint16>(m.deviceTenths());
         },
         nullptr, nullptr},
        {RegisterId::HardwareId, [](const Module& m, const RegisterSlot&) { return m.hardwareId_; },
         nullptr, nullptr},
        {RegisterId::StopBitsCode,
         [](const Module& m, const RegisterSlot&) {
             return static_cast<quint16>(m.settings_.serial.stopBitsCode);
         },
         [](const Module&, quint16 v) { return IsValidStopBitsCode(v); },
         [](Module& m, const RegisterSlot&, quint16 v) { m.settings_.serial.stopBitsCode = v; }},
        {RegisterId::ParityCode,
         [](const Module& m, const RegisterSlot&) {
             return static_cast<quint16>(m.settings_.serial.parityCode);
         },
         [](const Module&, quint16 v) { return IsValidParityCode(v); },
         [](Module& m, const RegisterSlot&, quint16 v) { m.settings_.serial.parityCode = v; }},
        {RegisterId::Restart, nullptr, [](const Module&, quint16 v) { return v == RestartKey; },
         nullptr},
        {RegisterId::ChannelTemperature,
         [](const Module& m, const RegisterSlot& s) {
             // The cast keeps the two's complement bits, so -5 tenths are read as 0xFFFB.
             return static_cast<quint16>(m.channelTenths(s.item));
         },
         nullptr, nullptr},
        {RegisterId::InputType,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.inputType[s.item]);
         },
         [](const Module& m, quint16 v) { return AcceptsInputType(m.model_, v); },
         [](Module& m, const RegisterSlot& s, quint16 v) {
             // The cast loses nothing, because AcceptsInputType() refuses codes above 0xFF.
             m.settings_.inputType[s.item] = static_cast<quint8>(v);
         }},
        {RegisterId::CommReset, nullptr, [](const Module&, quint16 v) { return v == CommResetKey; },
         nullptr},
        {RegisterId::OffsetBlock, nullptr,
         [](const Module&, quint16 v) { return OffsetFromByte(v).has_value(); },
         [](Module& m, const RegisterSlot& s, quint16 v) {
             // The optional holds a value here, since write() passes each value through accepts
             // before the first apply.
             m.settings_.offsetTenths[s.item] = *OffsetFromByte(v);
         }},
        {RegisterId::ChannelEnable,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.enabled[s.item] ? 1 : 0);
         },
         [](const Module&, quint16 v) { return v <= 1; },
         [](Module& m, const RegisterSlot& s, quint16 v) { m.settings_.enabled[s.item] = v == 1; }},
        {RegisterId::HighResTemperature,
         [](const Module& m, const RegisterSlot& s) {
             // The high word comes first. -250 hundredths are 0xFFFFFF06, so word 0 reads 0xFFFF
             // and word 1 reads 0xFF06.
             const auto raw = static_cast<quint32>(m.channelHundredths(s.item));
             return static_cast<quint16>(s.word == 0 ? raw >> 16 : raw & 0xFFFF);
         },
         nullptr, nullptr},
        {RegisterId::ChannelOffset,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.offsetTenths[s.item]);
         },
         [](const Module&, quint16 v) {
             // The range is tested on the signed value: 0xFFF6 means -10, but compared as 65526 it
             // would count as far too large.
             const auto tenths = static_cast<qint16>(v);
             return tenths >= MinOffsetTenths && tenths <= MaxOffsetTenths;
         },
         [](Module& m, const RegisterSlot& s, quint16 v) {
             m.settings_.offsetTenths[s.item] = static_cast<qint16>(v);
         }},
        {RegisterId::RelayMode,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.relays[s.item].mode);
         },
         [](const Module&, quint16 v) { return v <= 1; },
         [](Module& m, const RegisterSlot& s, quint16 v) { m.settings_.relays[s.item].mode = v; }},
        {RegisterId::RelayInputSource,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.relays[s.item].source);
         },
         [](const Module&, quint16 v) { return v <= ChannelCount; },
         [](Module& m, const RegisterSlot& s, quint16 v) {
             m.settings_.relays[s.item].source = v;
         }},
        {RegisterId::RelayUpperLimit,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.relays[s.item].upperTenths);
         },
         [](const Module&, quint16) { return true; },  // any signed tenths
         [](Module& m, const RegisterSlot& s, quint16 v) {
             m.settings_.relays[s.item].upperTenths = static_cast<qint16>(v);
         }},
        {RegisterId::RelayLowerLimit,
         [](const Module& m, const RegisterSlot& s) {
             return static_cast<quint16>(m.settings_.relays[s.item].lowerTenths);
         },
         [](const Module&, quint16) { return true; },  // any signed tenths
         [](Module& m, const RegisterSlot& s, quint16 v) {
             m.settings_.relays[s.item].lowerTenths = static_cast<qint16>(v);
         }},
        {RegisterId::RelaySwitch, nullptr, [](const Module&, quint16 v) { return v <= 1; },
         [](Module& m, const RegisterSlot& s, quint16 v) {
             const int i = s.item;
             // The switch state is stored whatever the relay's source is. With item 0 and source 2
             // the event names RY1 and CH2: relay items count from 0, the source is printed as it
             // is.
             m.relays_.setManual(i, v == 1);
             if (m.settings_.relays[i].source != RelaySourceRemote)
                 m.event(QStringLiteral("RY%1 manual switch stored; the relay follows CH%2")
                             .arg(i + 1)
                             .arg(m.settings_.relays[i].source));
         }},
    }};

    static const Row& Of(const RegisterSlot& slot) {
        // Indexing by id is valid only because the static_asserts below hold each row at the place
        // of its id.
        return rows[static_cast<std::size_t>(slot.group->id)];
    }
};

constexpr bool RowsFollowRegisterIds() {
    const auto& rows = ModuleRegisterRows::rows;
    // A forgotten row moves the later ones up and leaves a zero-filled row at the end of the
    // array, so some id no longer equals its index.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].id) != i) return false;
    return true;
}
// RelaySwitch has to be the last id. A group added after it raises the count and stops the build
// here until this line names the new last one.
static_assert(static_cast<int>(RegisterId::RelaySwitch) + 1 == RegisterGroupCount,
              "one row per register group");
static_assert(RowsFollowRegisterIds(), "the rows follow RegisterId, one each");

quint16 Module::registerValue(const RegisterSlot& slot) const {
    const auto value = ModuleRegisterRows::Of(slot).value;
    return value ? value(*this, slot) : 0;  // write-only: read() refuses them before this
}

// Gathers the values in a local list and hands it over only when every address has passed, so a
// refused read leaves the caller's list as it was. A count of 0 gives an empty list and no
// exception.
ModbusException Module::read(quint16 start, int count, QList<quint16>* values) const {
    QList<quint16> out;
    for (int k = 0; k < count; ++k) {
        // The sum is an int so that it cannot wrap: start 0xFFFF with a count of 2 reaches 0x10000
        // and is refused, where 16 bits would go on at address 0.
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
    const auto accepts = ModuleRegisterRows::Of(slot).accepts;
    // A row without accepts refuses every value, so a writable group needs one even if it takes
    // anything, as the relay limits do.
    return accepts && accepts(*this, value) ? ModbusException::None
                                            : ModbusException::IllegalDataValue;
}

void Module::apply(const RegisterSlot& slot, quint16 value) {
    if (const auto apply = ModuleRegisterRows::Of(slot).apply) apply(*this, slot, value);
}

// Works in passes: find the slots, check the values, then store. The first two change nothing,
// which is what makes a refused write leave no trace. Effects outside the settings come after the
// storing, in an order that matters.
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
        // Restart and CommReset have no apply, so these flags carry the commands past the storing
        // of the other values. A wrong key has already returned above.
        restartAsked |= targets[k].group->id == RegisterId::Restart;
        resetAsked |= targets[k].group->id == RegisterId::CommReset;
    }
    // Comes after the value checks: a wrong reset key is answered with IllegalDataValue even when
    // the window is shut.
    if (resetAsked && !resetWindowOpen()) return ModbusException::ServerDeviceFailure;

    // The copy shows whether anything really changed; writing a value that is already stored calls
    // no settings sink.
    const ModuleSettings before = settings_;
    for (int k = 0; k < targets.size(); ++k) apply(targets[k], values[k]);
    // With a reset in the same write the message would be untrue, as the serial values just stored
    // are about to be replaced by the defaults.
    if (settings_.serial != before.serial && !resetAsked)
        event(QStringLiteral("stored %1; in force from the next restart")
                  .arg(DescribeSerial(settings_.serial)));
    // Has to follow the apply loop, so that the defaults win over serial values from the same
    // write, and precede the settings sink, so that the sink gets the final state.
    if (resetAsked) resetCommunication();
    if (settings_ != before && settingsSink_) settingsSink_(settings_);
    // New limits, sources or switch states act now instead of up to RelayPeriodMs later.
    updateRelays();
    // Stays last: restart() clears poweredOn_, after which updateRelays() would return without
    // doing anything.
    if (restartAsked) restart();
    return ModbusException::None;
}

void Module::restart() {
    // A restart during the silence is ignored and does not lengthen it.
    if (!poweredOn_) return;
    poweredOn_ = false;
    // resetWindowOpen_ may stay true through the silence, because resetWindowOpen() asks for
    // poweredOn_ as well.
    resetWindowTimer_->stop();
    relayTimer_->stop();
    relays_.powerOn();
    event(QStringLiteral("restarting: silent for %1 ms").arg(RestartSilenceMs));
    restartTimer_->start();
}

void Module::powerOn() {
    const SerialSettings previous = line_;
    // Here serial settings written since the last power-on come into force.
    line_ = settings_.serial;
    poweredOn_ = true;
    resetWindowOpen_ = true;
    resetWindowTimer_->start();
    relays_.powerOn();
    relayTimer_->start();
    event(QStringLiteral("powered on: %1 %2, communication reset accepted for %3 ms")
              .arg(ModelName(model_), DescribeSerial(line_))
              .arg(ResetWindowMs));
    // The line is told only of a real change, so a restart with the same serial settings leaves it
    // alone.
    if (line_ != previous && lineSink_) lineSink_(line_);
    // Sets the relays from the current readings at once, without waiting for the first tick.
    updateRelays();
}

void Module::resetCommunication() {
    // Takes effect at once: the reset is for a module whose settings are lost,
    // and it is only accepted in the moments after power-on.
    settings_.serial = SerialSettings{};
    // Compared before line_ is overwritten. Only the serial part is reset; offsets, input types
    // and relay settings stay as they are.
    const bool changed = line_ != settings_.serial;
    line_ = settings_.serial;
    event(QStringLiteral("communication reset: %1").arg(DescribeSerial(line_)));
    if (changed && lineSink_) lineSink_(line_);
}

void Module::updateRelays() {
    // Keeps the relays as restart() left them while the module is silent.
    if (!poweredOn_) return;
    std::array<std::optional<qint16>, ChannelCount> readings;
    // A failed or disabled channel stays nullopt. Passed on as numbers, its error value or its 0
    // would look like a temperature to compare with the limits.
    for (int c = 0; c < ChannelCount; ++c)
        if (!openSensor_[c] && settings_.enabled[c]) readings[c] = channelTenths(c);
    for (const QString& change : relays_.update(settings_.relays, readings)) event(change);
}

void Module::event(const QString& line) const {
    if (eventSink_) eventSink_(line);
}

}  // namespace tq::sim
