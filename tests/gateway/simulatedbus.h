#pragma once

// Simulated modules on the fake serial library of a line, on virtual time:
// each answers the requests to its station 10 ms after them.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <array>
#include <memory>
#include <vector>

#include "protocol/hextext.h"
#include "sim/module.h"
#include "sim/slaveengine.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

namespace tq::test {

inline constexpr int kBusPort = 1;
inline constexpr int kBusReplyAfterMs = 10;

// The modules of one line: stations as listed, hardware ID 0x1200 + station.
struct SimulatedBus {
    SimulatedBus(VirtualClock& clock, const QList<int>& stations,
                 std::array<bool, 8> openSensor = {}, std::array<bool, 8> disabled = {}) {
        QList<sim::Module*> list;
        for (int station : stations) {
            sim::ModuleSetup setup;
            setup.settings.serial.station = station;
            for (int c = 0; c < 8; ++c) setup.settings.enabled[size_t(c)] = !disabled[size_t(c)];
            setup.hardwareId = quint16(0x1200 + station);
            setup.openSensor = openSensor;
            modules.push_back(std::make_unique<sim::Module>(clock, setup));
            list << modules.back().get();
        }
        engine = std::make_unique<sim::SlaveEngine>(list, clock, [](const QByteArray&) {});
    }
    void answer(VirtualClock& clock, FakeSerialLibrary& serial, const QByteArray& frame) {
        heard << frame;
        if (!serial.isOpen(kBusPort) || !CheckFrameCrc(frame, qint16(frame.size()))) return;
        if (silent.contains(quint8(frame.at(0)))) return;
        // Exception 02, illegal data address, for a request the test refuses.
        const QByteArray reply = refused.contains(frame)
                                     ? WithCrc(frame.left(1) + QByteArray::fromHex("8302"))
                                     : engine->replyTo(frame);
        if (!reply.isEmpty())
            serial.arriveAt(clock.tickCount() + kBusReplyAfterMs, reply, kBusPort);
    }
    int heardOf(const QByteArray& frame) const { return int(heard.count(frame)); }

    std::vector<std::unique_ptr<sim::Module>> modules;
    std::unique_ptr<sim::SlaveEngine> engine;
    QSet<int> silent;
    QSet<QByteArray> refused;
    QList<QByteArray> heard;
};

}  // namespace tq::test
