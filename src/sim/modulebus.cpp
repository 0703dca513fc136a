/*
 * Turns the simulator options into a row of running modules and keeps their settings in a state
 * file. The constructor makes the setups, lets the state file override them, then builds the
 * modules and ties their sinks to the log and to onSettingsChanged(). A change starts a timer of
 * zero length, whose tick saves the whole bus. modules_, storedStations_ and the entries in the
 * file share one order, and the code matches them by position.
 */
#include "sim/modulebus.h"

#include <QRandomGenerator>
#include <algorithm>

#include "protocol/stationlist.h"
#include "sim/statefile.h"

namespace tq::sim {

ModuleBus::ModuleBus(Clock& clock, const SimOptions& options, LogSink sink)
    : log_(std::move(sink)), saveTimer_(clock.createTimer()) {
    // With interval 0 the tick comes when control is back in the event loop, so several changes
    // made before that end in one save.
    saveTimer_->setInterval(0);
    QObject::connect(saveTimer_.get(), &Timer::tick, saveTimer_.get(), [this] {
        saveTimer_->stop();
        save();
    });
    QList<ModuleSetup> setups = setupsFromOptions(options);
    // Has to run before the modules are built, since they power on with these settings in their
    // constructor.
    const bool saveNow = loadState(options, &setups);
    const bool bus = setups.size() > 1;
    for (const ModuleSetup& setup : setups) {
        modules_.push_back(std::make_unique<Module>(clock, setup));
        // The pointer stays good while modules_ grows: the vector moves its unique_ptrs, not the
        // modules.
        Module* module = modules_.back().get();
        const qsizetype index = size() - 1;
        module->setEventSink([this, module, bus](const QString& line) {
            // Uses the station in force, so the prefix changes only after the restart that applies
            // a newly stored one.
            log(bus ? QStringLiteral("station %1: ").arg(module->lineSettings().station) + line
                    : line);
        });
        module->setSettingsSink([this, index](const ModuleSettings&) { onSettingsChanged(index); });
        storedStations_.append(module->settings().serial.station);
        // The power-on event came before the sink was set, so the module is introduced here.
        log(QStringLiteral("%1, hardware ID %2, %3")
                .arg(ModelName(module->model()))
                .arg(module->hardwareId())
                .arg(DescribeSerial(module->lineSettings())));
    }
    if (bus) {
        QList<int> stations;
        for (const auto& module : modules_) {
            const int station = module->lineSettings().station;
            // Only the first module at a station enters the list: stations 1, 1 and 2 log one
            // collision, then three modules at stations 1 and 2.
            if (stations.contains(station))
                log(QStringLiteral("two modules at station %1: their replies collide")
                        .arg(station));
            else
                stations.append(station);
        }
        std::sort(stations.begin(), stations.end());
        log(QStringLiteral("a bus of %1 modules at stations %2")
                .arg(size())
                .arg(StationListText(stations)));
    }
    // Waits until the modules exist, because save() takes the states from them.
    if (saveNow) save();
}

ModuleBus::~ModuleBus() {
    // An active timer means a change not yet written, which would be lost if the program ended
    // before the tick.
    if (saveTimer_->isActive()) save();
}

void ModuleBus::log(const QString& line) const {
    if (log_) log_(line);
}

QList<Module*> ModuleBus::modules() const {
    QList<Module*> list;
    for (const auto& module : modules_) list.append(module.get());
    return list;
}

QList<ModuleSetup> ModuleBus::setupsFromOptions(const SimOptions& options) const {
    const QList<int> stations =
        options.stations.isEmpty() ? QList<int>{SerialSettings{}.station} : options.stations;
    QList<ModuleSetup> setups;
    for (qsizetype k = 0; k < stations.size(); ++k) {
        ModuleSetup setup;
        setup.model = options.model;
        setup.settings = ModuleSettings::Defaults(options.model);
        setup.settings.serial.station = stations[k];
        // From 23.0 degrees the modules get 23.0, 23.1, 23.2 and so on.
        setup.roomCelsius = options.roomCelsius + RoomStepCelsius * static_cast<double>(k);
        setup.openSensor = options.openSensor;
        setup.sensorErrors = options.sensorErrors;
        setup.steady = options.steady;
        // A given ID counts up along the bus, and the cast wraps it: after 65535 comes 0. Without
        // one, each module draws a random ID.
        setup.hardwareId = options.hardwareId
                               ? static_cast<quint16>(*options.hardwareId + k)
                               : static_cast<quint16>(QRandomGenerator::global()->bounded(65536));
        setups.append(setup);
    }
    return setups;
}

// Takes the settings and IDs kept in the state file; true when the file is
// to be written at once (missing, or an ID given on the command line).
bool ModuleBus::loadState(const SimOptions& options, QList<ModuleSetup>* setups) {
    if (options.statePath.isEmpty()) return false;
    stateFile_ = std::make_unique<StateFile>(options.statePath);
    const StateFile::Loaded loaded = stateFile_->load(options.model);
    switch (loaded.status) {
        case StateFile::Status::Loaded: {
            // Entries belong to modules by position, so with another count none of them is used.
            // stateFile_ is kept, and the next save overwrites the file.
            if (loaded.modules.size() != setups->size()) {
                const qsizetype kept = loaded.modules.size();
                log(QStringLiteral("%1 holds %2 %3, the line %4: factory settings, the file is "
                                   "replaced at the next change")
                        .arg(options.statePath)
                        .arg(kept)
                        .arg(kept == 1 ? QStringLiteral("module") : QStringLiteral("modules"))
                        .arg(setups->size()));
                return false;
            }
            bool saveNow = false;
            for (qsizetype k = 0; k < setups->size(); ++k) {
                ModuleSetup& setup = (*setups)[k];
                // This includes the serial settings, so a stored station replaces the one from the
                // options.
                setup.settings = loaded.modules[k].settings;
                if (!options.hardwareId) setup.hardwareId = loaded.modules[k].hardwareId;
                // Only an ID from the command line can differ here, and one differing module is
                // enough to ask for a save.
                saveNow = saveNow || setup.hardwareId != loaded.modules[k].hardwareId;
            }
            log(QStringLiteral("settings from %1").arg(options.statePath));
            return saveNow;
        }
        case StateFile::Status::Missing:
            log(QStringLiteral("%1 not found: factory settings").arg(options.statePath));
            return true;
        case StateFile::Status::Damaged:
            log(QStringLiteral("%1 is damaged (%2): factory settings, the file is replaced at "
                               "the next change")
                    .arg(options.statePath, loaded.problem));
            return false;
        case StateFile::Status::Refused:
            refusal_ = QStringLiteral("--state %1: %2").arg(options.statePath, loaded.problem);
            // Without stateFile_ neither onSettingsChanged() nor save() writes anything, so the
            // refused file is left as it is.
            stateFile_.reset();
            return false;
    }
    return false;
}

void ModuleBus::onSettingsChanged(qsizetype index) {
    const int station = modules_[index]->settings().serial.station;
    // Other settings arrive here too; the comparison keeps them from repeating the collision
    // report.
    if (station != storedStations_[index]) {
        storedStations_[index] = station;
        reportSharedStations(index);
    }
    if (stateFile_) saveTimer_->start();
}

// A station is shared when another module has it, stored or in force.
void ModuleBus::reportSharedStations(qsizetype index) const {
    const Module& module = *modules_[index];
    const int station = module.settings().serial.station;
    for (qsizetype k = 0; k < size(); ++k) {
        const Module& other = *modules_[k];
        // A module that runs at station 5 but has stored 7 counts for both: it answers at 5 until
        // its restart and at 7 after it.
        if (k == index ||
            (other.settings().serial.station != station && other.lineSettings().station != station))
            continue;
        log(QStringLiteral("station %1: keeps station %2, as the module with hardware ID %3 "
                           "does: at one station both answer, and their replies collide")
                .arg(module.lineSettings().station)
                .arg(station)
                .arg(other.hardwareId()));
    }
}

void ModuleBus::save() const {
    if (!stateFile_) return;
    QList<ModuleState> states;
    for (const auto& module : modules_) states.append({module->settings(), module->hardwareId()});
    QString why;
    // A failed save is only logged. The timer is not started again, so the next try comes with the
    // next change.
    if (!stateFile_->save(states, &why))
        log(QStringLiteral("cannot write %1: %2").arg(stateFile_->path(), why));
}

}  // namespace tq::sim
