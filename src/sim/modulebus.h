#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/module.h"
#include "sim/simoptions.h"

namespace tq::sim {

class StateFile;

// The modules on the simulator's line, as the command line asks for them:
// one, or one at each station of --stations, each with its own settings,
// hardware ID and readings, all kept in the --state file when there is one.
// A module that stores a station another module has is reported: at one
// station both answer, as on a real bus. A change reaches the file once the
// reply that caused it has gone out, so that the disk never holds a reply up.
class ModuleBus {
public:
    using LogSink = std::function<void(const QString&)>;
    // Each module's room is this much warmer than the one before it on the
    // bus, so that readings tell the modules apart.
    static constexpr double RoomStepCelsius = 0.1;

    // Builds and powers on the modules, logging where their settings came from.
    ModuleBus(Clock& clock, const SimOptions& options, LogSink sink);
    ~ModuleBus();
    ModuleBus(const ModuleBus&) = delete;
    ModuleBus& operator=(const ModuleBus&) = delete;

    // In the order of the line: ascending stations as given.
    QList<Module*> modules() const;
    Module& first() const { return *modules_.front(); }
    qsizetype size() const { return static_cast<qsizetype>(modules_.size()); }

private:
    QList<ModuleSetup> setupsFromOptions(const SimOptions& options) const;
    bool loadState(const SimOptions& options, QList<ModuleSetup>* setups);
    void onSettingsChanged(qsizetype index);
    void reportSharedStations(qsizetype index) const;
    void save() const;
    void log(const QString& line) const;

    LogSink log_;
    std::unique_ptr<StateFile> stateFile_;
    std::unique_ptr<Timer> saveTimer_;
    std::vector<std::unique_ptr<Module>> modules_;
    QList<int> storedStations_;  // as last seen, to notice a change
};

}  // namespace tq::sim
