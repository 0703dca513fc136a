#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <functional>

#include "platform/clock.h"
#include "sim/module.h"
#include "sim/outputqueue.h"
#include "sim/rtuframer.h"

namespace tq::sim {

// Faults of a poor line or adapter, for tests and training.
struct FaultOptions {
    int dropPercent = 0;  // requests left unanswered, 0..100
    int delayMs = 0;      // before each reply
    int splitMs = 0;      // a reply goes out in two halves with this gap
    bool twice = false;   // each reply sent twice
    bool echo = false;    // every received byte echoed at once, as some RS-485 adapters do
    bool pace = false;    // a reply leaves once its bytes would have crossed the line

    bool any() const {
        return dropPercent > 0 || delayMs > 0 || splitMs > 0 || twice || echo || pace;
    }
};

// The Modbus RTU slave: bytes from the line in, reply bytes out. It answers
// requests to the module's own station and to station 00 with functions 03,
// 06 and 10; a frame with a wrong CRC, or for another station, gets no reply.
class SlaveEngine {
public:
    using Writer = std::function<void(const QByteArray&)>;
    using LogSink = std::function<void(const QString&)>;
    // Empty when the master's line settings suit the module's, else why not.
    using LineCheck = std::function<QString()>;

    SlaveEngine(Module& module, Clock& clock, Writer writer, FaultOptions faults = {},
                quint32 seed = QRandomGenerator::global()->generate());
    ~SlaveEngine();
    SlaveEngine(const SlaveEngine&) = delete;
    SlaveEngine& operator=(const SlaveEngine&) = delete;

    // Every request, reply and event, without a timestamp.
    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    // A UART at other settings than the master's hears nothing but noise, so
    // a request that arrives while the check fails is not understood; with
    // `garbage` the module answers it with framing noise.
    void setLineCheck(LineCheck check, bool garbage = false);

    void receive(const QByteArray& bytes);

    // Builds the reply to one request frame (CRC already checked) without
    // faults; empty when the request gets no reply.
    QByteArray replyTo(const QByteArray& frame);

private:
    void onFrame(const QByteArray& frame);
    void onJunk(const QByteArray& bytes);
    void sendReply(const QByteArray& reply, int paceMs = 0);
    // The line time of request and reply at the module's line settings.
    int lineTimeMs(qsizetype characters) const;
    void writeLine(const QByteArray& bytes);
    QByteArray noise(int length);
    void log(const QString& line) const;

    Module& module_;
    Writer writer_;
    FaultOptions faults_;
    QRandomGenerator random_;
    RtuFramer framer_;
    OutputQueue output_;
    LineCheck lineCheck_;
    bool garbage_ = false;
    LogSink log_;
};

// An exception reply: station, function with its top bit set, code, CRC.
QByteArray ExceptionReply(quint8 station, quint8 function, ModbusException code);

}  // namespace tq::sim
