#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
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

// The modules of one line on virtual time: the simulator's own modules and
// slave engine behind the fake serial library, each request answered a few
// ms after it as a real bus would; a station made silent hears nothing, a
// request made refused is answered with exception 02.
struct SimulatedBus {
    static constexpr int ReplyAfterMs = 10;

    SimulatedBus(VirtualClock& clock, const QList<int>& stations,
                 std::array<bool, 8> openSensor = {}) {
        QList<sim::Module*> list;
        for (int station : stations) {
            sim::ModuleSetup setup;
            setup.settings.serial.station = station;
            setup.hardwareId = quint16(0x1200 + station);
            setup.openSensor = openSensor;
            modules.push_back(std::make_unique<sim::Module>(clock, setup));
            list << modules.back().get();
        }
        engine = std::make_unique<sim::SlaveEngine>(list, clock, [](const QByteArray&) {});
    }
    void answer(VirtualClock& clock, FakeSerialLibrary& serial, int port, const QByteArray& frame) {
        heard << frame;
        if (!serial.isOpen(port) || !CheckFrameCrc(frame, qint16(frame.size()))) return;
        if (silent.contains(quint8(frame.at(0)))) return;
        // Exception 02, illegal data address, for a request the test refuses.
        const QByteArray reply = refused.contains(frame)
                                     ? WithCrc(frame.left(1) + QByteArray::fromHex("8302"))
                                     : engine->replyTo(frame);
        if (reply.isEmpty()) return;
        replies[frame] = reply;
        serial.arriveAt(clock.tickCount() + ReplyAfterMs, reply, port);
    }
    int heardOf(const QByteArray& frame) const { return int(heard.count(frame)); }

    std::vector<std::unique_ptr<sim::Module>> modules;
    std::unique_ptr<sim::SlaveEngine> engine;
    QSet<int> silent;
    QSet<QByteArray> refused;
    QList<QByteArray> heard;
    QMap<QByteArray, QByteArray> replies;  // the last reply to each request
};

}  // namespace tq::test
