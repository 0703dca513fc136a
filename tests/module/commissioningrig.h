#pragma once

// The simulator's module on the simulated line at 9600 baud, on virtual
// time, for the commissioning procedures: a module session at station 1 over it,
// every frame heard kept, and a switch that makes the module deaf.
#include <QStringList>
#include <memory>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "module/modulesession.h"
#include "support/fakeseriallibrary.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

namespace tq::test {

// A TQ7420R at station 1 whose channels hold 23.0 without drift.
inline sim::ModuleSetup SteadySetup() {
    sim::ModuleSetup setup = SimulatedModules::OneModule();
    setup.steady = true;
    return setup;
}

struct CommissioningRig {
    static constexpr int Port = 1;

    explicit CommissioningRig(const sim::ModuleSetup& setup = SteadySetup())
        : serial(clock), transport(serial, Port), line(clock, serial, {setup}, Port) {
        serial.addPort(Port);
        transport.open(LineSettings{});
        engine = std::make_unique<TransactionEngine>(transport, clock, 9600);
        session = std::make_unique<ModuleSession>(*engine, 1, TransactionOptions{0, 1});
        line.silent = [this](const QByteArray&) { return silent; };
    }

    // Virtual time until `done`, at most `limitMs`.
    bool runUntil(const bool& done, qint64 limitMs = 60000) {
        for (qint64 ms = 0; ms < limitMs && !done; ++ms) clock.advance(1);
        return done;
    }
    sim::Module& module() const { return line.module(); }
    quint16 word(quint16 address) const { return line.word(address); }
    // The frames heard with function `function`, without their CRC, as hex.
    QStringList framesOf(quint8 function) const {
        QStringList out;
        for (const QByteArray& f : line.heard)
            if (f.size() > 2 && static_cast<quint8>(f.at(1)) == function)
                out << QString::fromLatin1(f.left(f.size() - 2).toHex().toUpper());
        return out;
    }

    VirtualClock clock{1000};
    FakeSerialLibrary serial;
    SerialTransport transport;
    SimulatedModules line;
    std::unique_ptr<TransactionEngine> engine;
    std::unique_ptr<ModuleSession> session;
    bool silent = false;  // the module hears nothing
};

}  // namespace tq::test
