#pragma once

// What the Modbus TCP face's tests stand on: bus1 with stations 1 and 2
// (units 1 and 2, one retry) as simulated modules on the fake serial library,
// and the gateway's poller over them on virtual time. A test adds the face it
// drives and the settings of its case before the poller is applied.
#include <memory>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaypoller.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

namespace tq::test {

struct ModbusTcpRig {
    // The fake library's port that bus1 opens.
    static constexpr int Port = 1;

    ModbusTcpRig() {
        config.id = QStringLiteral("cabinet-1");
        gateway::LineConfig line;
        line.name = QStringLiteral("bus1");
        line.port = line.device = QStringLiteral("/dev/tty-bus1");
        line.timeoutMs = 100;
        line.retries = 1;
        for (int station : {1, 2}) {
            gateway::ModuleConfig module;
            module.station = station;
            module.name = QStringLiteral("m%1").arg(station);
            module.unit = station;
            line.modules << module;
        }
        config.lines << line;
    }
    // bus1 as the poller opens it; with `absent` its port is not there.
    std::unique_ptr<SerialLibrary> open() {
        auto library = std::make_unique<FakeSerialLibrary>(clock);
        if (!absent) library->addPort(Port);
        bus.attach(*library, Port);
        return library;
    }

    VirtualClock clock;
    SimulatedModules bus{clock, Stations()};
    bool absent = false;
    gateway::GatewayConfig config;
    gateway::GatewayPoller poller{clock, [this](const gateway::LineConfig&) { return open(); }};

private:
    static QList<sim::ModuleSetup> Stations() {
        QList<sim::ModuleSetup> setups;
        for (int station : {1, 2}) {
            sim::ModuleSetup setup;
            setup.settings.serial.station = station;
            setup.hardwareId = quint16(0x1200 + station);
            setups << setup;
        }
        return setups;
    }
};

}  // namespace tq::test
