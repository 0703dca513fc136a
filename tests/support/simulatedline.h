#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "protocol/hextext.h"
#include "support/fakeseriallibrary.h"

namespace tq::test {

// A port of the fake serial library with a module at the other end of the
// line, on the virtual clock. Every frame written to the port is heard; while
// the port is open, one with a good CRC that `silent` does not keep is
// answered `replyAfterMs` later with what `module` makes of it (empty: no
// reply). The module is one a test writes for itself, or the simulator's
// (support/simulatedmodules.h).
class SimulatedLine {
public:
    using Module = std::function<QByteArray(const QByteArray& frame)>;
    static constexpr int ReplyAfterMs = 10;

    SimulatedLine(Clock& clock, Module module, int replyAfterMs = ReplyAfterMs)
        : replyAfterMs(replyAfterMs), clock_(clock), module_(std::move(module)) {}
    SimulatedLine(Clock& clock, FakeSerialLibrary& serial, Module module, int port = 1,
                  int replyAfterMs = ReplyAfterMs)
        : SimulatedLine(clock, std::move(module), replyAfterMs) {
        attach(serial, port);
    }
    virtual ~SimulatedLine() = default;
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;

    // Carries the frames written to `port` of `serial` from now on: a line
    // whose library is made anew at each open is attached to each. Once the
    // line is gone, what is written goes nowhere.
    void attach(FakeSerialLibrary& serial, int port = 1) {
        serial_ = &serial;
        port_ = port;
        serial.onWrite = [this, alive = std::weak_ptr<bool>(alive_)](const QByteArray& frame) {
            if (!alive.expired()) hear(frame);
        };
    }

    int heardOf(const QByteArray& frame) const { return int(heard.count(frame)); }

    QList<QByteArray> heard;
    // Sees each frame as it is written, before the module hears it.
    std::function<void(const QByteArray& frame)> onFrame;
    // Frames left unanswered while it holds.
    std::function<bool(const QByteArray& frame)> silent;
    // A reply in the module's place when it gives one (an exception the
    // module would not send), `replyAfterMs` later.
    std::function<std::optional<QByteArray>(const QByteArray& frame)> instead;
    int replyAfterMs;

protected:
    // The module's end of the line: it answers whole frames.
    virtual void carry(const QByteArray& frame) {
        if (!CheckFrameCrc(frame, static_cast<qint16>(frame.size()))) return;
        send(module_(frame), replyAfterMs);
    }
    // Bytes from the module's end, arriving `afterMs` from now.
    void send(const QByteArray& bytes, int afterMs = 0) {
        if (!bytes.isEmpty() && serial_)
            serial_->arriveAt(clock_.tickCount() + static_cast<quint32>(afterMs), bytes, port_);
    }

private:
    void hear(const QByteArray& frame) {
        heard << frame;
        if (onFrame) onFrame(frame);
        if (!serial_->isOpen(port_) || (silent && silent(frame))) return;
        if (const auto reply = instead ? instead(frame) : std::nullopt)
            send(*reply, replyAfterMs);
        else
            carry(frame);
    }

    Clock& clock_;
    Module module_;
    FakeSerialLibrary* serial_ = nullptr;
    int port_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A module's reply to a read of holding registers: the request's station and
// function, the byte count and `words`, then the CRC.
inline QByteArray ReadReply(const QByteArray& request, const QList<quint16>& words) {
    QByteArray reply = request.left(2);
    reply.append(char(words.size() * 2));
    for (quint16 w : words) {
        reply.append(char(w >> 8));
        reply.append(char(w & 0xff));
    }
    return WithCrc(reply);
}

// A module on `port` that answers every frame with `reply`, `afterMs` later,
// only while the port is at the rate of `baudCode`: what an auto-detection
// meets.
inline std::unique_ptr<SimulatedLine> ModuleAtRate(Clock& clock, FakeSerialLibrary& serial,
                                                   int port, int baudCode, const QByteArray& reply,
                                                   int afterMs = 20) {
    return std::make_unique<SimulatedLine>(
        clock, serial,
        [&serial, baudCode, reply](const QByteArray&) {
            return serial.lastBaudCode() == baudCode ? reply : QByteArray();
        },
        port, afterMs);
}

}  // namespace tq::test
