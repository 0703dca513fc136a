#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <functional>

#include "platform/clock.h"
#include "sim/module.h"
#include "sim/outputqueue.h"
#include "sim/rtuframer.h"

namespace tq::sim {

// Faults of a poor line or adapter, for tests and training. On a bus they act
// on the line as a whole, except the silent stations.
struct FaultOptions {
    int dropPercent = 0;  // requests left unanswered, 0..100
    int delayMs = 0;      // before each reply
    int splitMs = 0;      // a reply goes out in two halves with this gap
    bool twice = false;   // each reply sent twice
    bool echo = false;    // every received byte echoed at once, as some RS-485 adapters do
    bool pace = false;    // a reply leaves once its bytes would have crossed the line
    // Stations cut off the line: the module there hears nothing, so it never
    // answers and never carries out a write.
    QList<int> silentStations;

    bool any() const {
        return dropPercent > 0 || delayMs > 0 || splitMs > 0 || twice || echo || pace ||
               !silentStations.isEmpty();
    }
};

// The Modbus RTU slave side of a line: bytes from the line in, reply bytes
// out. On the line sit one module or several (a bus); each answers requests
// to its own station with functions 03, 06 and 10, and a frame with a wrong
// CRC, or for a station no module has, gets no reply. Station 00 is every
// module's: one module answers it as its own, several answer at once and
// their replies collide on the line.
class SlaveEngine {
public:
    using Writer = std::function<void(const QByteArray&)>;
    using LogSink = std::function<void(const QString&)>;
    // Empty when the master's line settings suit the module's, else why not.
    using LineCheck = std::function<QString()>;
    using ModuleLineCheck = std::function<QString(const Module&)>;

    SlaveEngine(Module& module, Clock& clock, Writer writer, FaultOptions faults = {},
                quint32 seed = QRandomGenerator::global()->generate());
    // Several modules on one line; the list must not be empty.
    SlaveEngine(const QList<Module*>& modules, Clock& clock, Writer writer,
                FaultOptions faults = {}, quint32 seed = QRandomGenerator::global()->generate());
    ~SlaveEngine();
    SlaveEngine(const SlaveEngine&) = delete;
    SlaveEngine& operator=(const SlaveEngine&) = delete;

    // Every request, reply and event, without a timestamp.
    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    // A UART at other settings than the master's hears nothing but noise, so
    // a request that arrives while the check fails is not understood; with
    // `garbage` the module answers it with framing noise.
    void setLineCheck(LineCheck check, bool garbage = false);
    // The same for each module of a bus apart: each has its own UART.
    void setModuleLineCheck(ModuleLineCheck check, bool garbage = false);

    void receive(const QByteArray& bytes);

    // Builds the reply to one request frame (CRC already checked) without
    // faults, as the line carries it; empty when the request gets no reply.
    QByteArray replyTo(const QByteArray& frame);

private:
    struct Member {
        Module* module;
        bool missed = false;  // deaf for some of the frame being collected
    };

    void onFrame(const QByteArray& frame);
    void onJunk(const QByteArray& bytes);
    void forgetMisses();
    // The modules among `modules` that take a request to `station`.
    static QList<Module*> AtStation(const QList<Module*>& modules, int station);
    QList<Module*> allModules() const;
    // Every addressed module's reply, laid over one another.
    QByteArray answer(const QList<Module*>& addressed, const QByteArray& frame);
    void sendReply(const QByteArray& reply, int paceMs = 0);
    // The line time of request and reply at the given line settings.
    static int LineTimeMs(const SerialSettings& line, qsizetype characters);
    void writeLine(const QByteArray& bytes);
    QByteArray noise(int length);
    // "station 3: " on a bus, nothing for a module alone on its line.
    QString who(const Module& module) const;
    void log(const QString& line) const;

    QList<Member> members_;
    Writer writer_;
    FaultOptions faults_;
    QRandomGenerator random_;
    RtuFramer framer_;
    OutputQueue output_;
    ModuleLineCheck lineCheck_;
    bool garbage_ = false;
    LogSink log_;
};

// What the master receives when several modules answer at once: their
// replies laid over one another byte by byte (OR), as long as the longest,
// and never a frame with a right CRC. One reply comes back as it is.
QByteArray OverlappingReplies(const QList<QByteArray>& replies);

}  // namespace tq::sim
