#pragma once

// The simulator's module in process on the fake line at 9600 baud, on
// virtual time, for the commissioning procedures: a session at station 1 over
// it, every frame written kept, and a hook that can answer in the module's
// place or leave a frame unanswered.
#include <QTest>
#include <functional>
#include <memory>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "module/modulesession.h"
#include "sim/module.h"
#include "sim/slaveengine.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

namespace tq::test {

inline sim::ModuleSetup SteadySetup() {
    sim::ModuleSetup setup;
    setup.hardwareId = 0x1234;
    setup.settings = sim::ModuleSettings::Defaults(sim::ModuleModel::R);
    setup.roomCelsius = 23.0;
    setup.steady = true;
    return setup;
}

struct CommissioningRig {
    static constexpr int Port = 1;

    explicit CommissioningRig(const sim::ModuleSetup& setup = SteadySetup())
        : serial(clock),
          transport(serial, Port),
          module(clock, setup),
          slave(
              module, clock, [this](const QByteArray& bytes) { serial.arrive(bytes, Port); },
              sim::FaultOptions{}, 1) {
        serial.addPort(Port);
        transport.open(LineSettings{});
        engine = std::make_unique<TransactionEngine>(transport, clock, 9600);
        session = std::make_unique<ModuleSession>(*engine, 1, TransactionOptions{0, 1});
        serial.onWrite = [this](const QByteArray& frame) {
            if (onFrame) onFrame(frame);
            if (silent) return;
            slave.receive(frame);
        };
    }

    // Virtual time until `done`, at most `limitMs`.
    bool runUntil(const bool& done, qint64 limitMs = 60000) {
        for (qint64 ms = 0; ms < limitMs && !done; ++ms) clock.advance(1);
        return done;
    }
    quint16 word(quint16 address) const {
        QList<quint16> values;
        module.read(address, 1, &values);
        return values.value(0);
    }
    // The frames written with function `function`, without their CRC, as hex.
    QStringList framesOf(quint8 function) const {
        QStringList out;
        for (const QByteArray& f : serial.written())
            if (f.size() > 2 && static_cast<quint8>(f.at(1)) == function)
                out << QString::fromLatin1(f.left(f.size() - 2).toHex().toUpper());
        return out;
    }

    VirtualClock clock{1000};
    FakeSerialLibrary serial;
    SerialTransport transport;
    sim::Module module;
    sim::SlaveEngine slave;
    std::unique_ptr<TransactionEngine> engine;
    std::unique_ptr<ModuleSession> session;
    std::function<void(const QByteArray&)> onFrame;
    bool silent = false;  // the module hears nothing
};

}  // namespace tq::test
