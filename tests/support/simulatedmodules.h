#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/module.h"
#include "sim/slaveengine.h"
#include "support/simulatedline.h"

namespace tq::test {

// The simulator's modules on a simulated line: unless told otherwise one
// TQ7420R at station 1 with hardware ID 0x1234, answered by the
// simulator's slave engine. With `faults` the engine hears the bytes as a
// module's UART would and answers by its own timing and faults (a paced
// reply, dropped ones), as the simulator program does; `replies` counts
// what it sent, and `onReply` sees each reply beside its request.
class SimulatedModules final : public SimulatedLine {
public:
    static sim::ModuleSetup OneModule() {
        sim::ModuleSetup setup;
        setup.hardwareId = 0x1234;
        return setup;
    }

    explicit SimulatedModules(Clock& clock, const QList<sim::ModuleSetup>& setups = {OneModule()},
                              std::optional<sim::FaultOptions> faults = std::nullopt,
                              quint32 seed = 7)
        : SimulatedLine(clock,
                        [this](const QByteArray& frame) {
                            const QByteArray reply = engine_->replyTo(frame);
                            if (!reply.isEmpty()) {
                                ++replies;
                                if (onReply) onReply(frame, reply);
                            }
                            return reply;
                        }),
          faults_(faults.has_value()) {
        QList<sim::Module*> list;
        for (const sim::ModuleSetup& setup : setups) {
            modules_.push_back(std::make_unique<sim::Module>(clock, setup));
            list << modules_.back().get();
        }
        engine_ = std::make_unique<sim::SlaveEngine>(
            list, clock,
            [this](const QByteArray& bytes) {
                ++replies;
                send(bytes);
            },
            faults.value_or(sim::FaultOptions{}), seed);
    }
    SimulatedModules(Clock& clock, FakeSerialLibrary& serial,
                     const QList<sim::ModuleSetup>& setups = {OneModule()}, int port = 1)
        : SimulatedModules(clock, setups) {
        attach(serial, port);
    }

    sim::Module& module(int index = 0) const { return *modules_.at(size_t(index)); }
    // A register of a module as it holds it.
    quint16 word(quint16 address, int index = 0) const {
        QList<quint16> values;
        module(index).read(address, 1, &values);
        return values.value(0);
    }

    qint64 replies = 0;
    // Sees each request answered and its reply (without faults).
    std::function<void(const QByteArray& request, const QByteArray& reply)> onReply;

protected:
    void carry(const QByteArray& frame) override {
        if (faults_)
            engine_->receive(frame);
        else
            SimulatedLine::carry(frame);
    }

private:
    std::vector<std::unique_ptr<sim::Module>> modules_;
    std::unique_ptr<sim::SlaveEngine> engine_;
    bool faults_;
};

}  // namespace tq::test
