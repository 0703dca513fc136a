#pragma once

#include <QByteArray>
#include <QStringList>

#include "sim/module.h"
#include "sim/slaveengine.h"
#include "support/virtualclock.h"

namespace tq::sim::test {

inline ModuleSetup TestSetup(ModuleModel model = ModuleModel::R) {
    ModuleSetup setup;
    setup.model = model;
    setup.hardwareId = 0x1234;
    setup.settings = ModuleSettings::Defaults(model);
    setup.roomCelsius = 23.0;
    return setup;
}

// A module and its engine on virtual time; what the engine writes to the
// line collects in `out`, the log in `log`.
struct SimRig {
    explicit SimRig(const ModuleSetup& setup = TestSetup(), FaultOptions faults = {})
        : module(clock, setup),
          engine(
              module, clock, [this](const QByteArray& bytes) { out += bytes; }, faults, 7) {
        engine.setLogSink([this](const QString& line) { log << line; });
        module.setEventSink([this](const QString& line) { log << line; });
    }

    // Sends one request, lets the line fall silent and returns what came back.
    QByteArray ask(const QByteArray& request) {
        out.clear();
        engine.receive(request);
        clock.advance(10);
        return out;
    }

    tq::test::VirtualClock clock;
    Module module;
    SlaveEngine engine;
    QByteArray out;
    QStringList log;
};

}  // namespace tq::sim::test
