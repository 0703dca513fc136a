/*
 * Turns bytes from a simulated serial line into Modbus RTU replies. receive() decides which
 * modules hear the bytes and pushes them to the framer, which hands back a frame or junk;
 * onFrame() narrows the modules to those addressed, answer() builds and merges their replies, and
 * the output queue passes the bytes to writeLine(). The missed marks tie the two ends together:
 * receive() sets them for deaf modules, and onFrame() and onJunk() clear them. Dropped requests
 * and noise draw from one seeded generator, so adding or moving a draw changes the sequence a
 * given seed produces.
 */
#include "sim/slaveengine.h"

#include "protocol/hextext.h"

namespace tq::sim {

namespace {

// High byte first, as Modbus sends registers: 0x01 0xF4 gives 500. Without the casts to quint8, a
// byte from 0x80 up could be sign-extended and spoil the word. The caller makes sure that p + 1
// lies inside the frame.
quint16 WordAt(const QByteArray& frame, int p) {
    return static_cast<quint16>((static_cast<quint8>(frame[p]) << 8) |
                                static_cast<quint8>(frame[p + 1]));
}

void AppendWord(QByteArray& bytes, quint16 word) {
    bytes.append(static_cast<char>(word >> 8));
    bytes.append(static_cast<char>(word & 0xFF));
}

int BitsPerCharacter(const SerialSettings& line) {
    // start bit, eight data bits, parity bit, stop bits (1.5 counts as 2)
    return 1 + 8 + (line.parityCode != 0 ? 1 : 0) + (line.stopBitsCode == 0 ? 1 : 2);
}

// An exception reply without its CRC: station, function with its top bit set, code.
QByteArray ExceptionReplyBody(quint8 station, quint8 function, ModbusException code) {
    QByteArray reply;
    reply.append(static_cast<char>(station));
    reply.append(static_cast<char>(function | 0x80));
    reply.append(static_cast<char>(code));
    return reply;
}

// One module's reply to a request frame addressed to it (its own station or
// 00), answered under the station the request named; without its CRC.
QByteArray ModuleReplyBody(Module& module, const QByteArray& frame) {
    // Station, function and two CRC bytes are the least a frame can hold. A shorter one gives an
    // empty body, which answer() leaves out.
    if (frame.size() < 4) return {};
    const auto station = static_cast<quint8>(frame[0]);
    const auto function = static_cast<quint8>(frame[1]);
    const auto fail = [&](ModbusException e) { return ExceptionReplyBody(station, function, e); };

    switch (function) {
        case FnReadHolding: {
            if (frame.size() != 8) return fail(ModbusException::IllegalDataValue);
            const quint16 start = WordAt(frame, 2);
            const quint16 quantity = WordAt(frame, 4);
            // 125 registers are 250 data bytes, so the byte count still fits its single byte and
            // the whole reply is 3 + 250 + 2 = 255 bytes.
            if (quantity < 1 || quantity > 125) return fail(ModbusException::IllegalDataValue);
            QList<quint16> values;
            if (const ModbusException e = module.read(start, quantity, &values);
                e != ModbusException::None)
                return fail(e);
            QByteArray reply = frame.left(2);
            reply.append(static_cast<char>(2 * quantity));
            for (quint16 value : values) AppendWord(reply, value);
            return reply;
        }
        case FnWriteSingle: {
            if (frame.size() != 8) return fail(ModbusException::IllegalDataValue);
            if (const ModbusException e =
                    module.write(FnWriteSingle, WordAt(frame, 2), {WordAt(frame, 4)});
                e != ModbusException::None)
                return fail(e);
            return frame.left(6);  // the request echoed
        }
        case FnWriteMultiple: {
            // Nine bytes are the frame without data: station, function, start, quantity, byte
            // count and CRC. The check comes first because frame[6] is read below.
            if (frame.size() < 9) return fail(ModbusException::IllegalDataValue);
            const quint16 start = WordAt(frame, 2);
            const quint16 quantity = WordAt(frame, 4);
            const int byteCount = static_cast<quint8>(frame[6]);
            // The quantity, the byte count and the real length must agree before the loop reads
            // any data. Two registers need a byte count of 4 and a frame of 13 bytes.
            if (quantity < 1 || quantity > 123 || byteCount != 2 * quantity ||
                frame.size() != 9 + byteCount)
                return fail(ModbusException::IllegalDataValue);
            QList<quint16> values;
            for (int k = 0; k < quantity; ++k) values.append(WordAt(frame, 7 + 2 * k));
            if (const ModbusException e = module.write(FnWriteMultiple, start, values);
                e != ModbusException::None)
                return fail(e);
            return frame.left(6);
        }
        default:
            return fail(ModbusException::IllegalFunction);
    }
}

}  // namespace

QByteArray OverlappingReplies(const QList<QByteArray>& replies) {
    // value(0) yields an empty array for an empty list, so no replies remain no reply.
    if (replies.size() < 2) return replies.value(0);
    QByteArray line;
    for (const QByteArray& reply : replies) {
        // Zero padding leaves the tail of a longer reply unchanged by the OR: with replies of 5
        // and 9 bytes, the last four come from the longer one alone.
        if (reply.size() > line.size()) line.append(QByteArray(reply.size() - line.size(), '\0'));
        for (qsizetype i = 0; i < reply.size(); ++i)
            line[i] = static_cast<char>(line[i] | reply[i]);
    }
    // Alike replies would lie on one another unharmed, but two modules never
    // start on the same bit: the master gets a broken frame all the same.
    if (CheckFrameCrc(line, static_cast<qint16>(line.size())))
        line[line.size() - 1] = static_cast<char>(line.back() ^ 0x55);
    return line;
}

SlaveEngine::SlaveEngine(Module& module, Clock& clock, Writer writer, FaultOptions faults,
                         quint32 seed)
    : SlaveEngine(QList<Module*>{&module}, clock, std::move(writer), std::move(faults), seed) {}

// The modules are kept by pointer and dereferenced without a test, so they must be non-null and
// outlive the engine. The framer and the queue hold callbacks that capture this.
SlaveEngine::SlaveEngine(const QList<Module*>& modules, Clock& clock, Writer writer,
                         FaultOptions faults, quint32 seed)
    : writer_(std::move(writer)),
      faults_(std::move(faults)),
      random_(seed),
      framer_(
          clock, [this](const QByteArray& frame) { onFrame(frame); },
          [this](const QByteArray& bytes) { onJunk(bytes); }),
      output_(clock, [this](const QByteArray& bytes) { writeLine(bytes); }) {
    Q_ASSERT(!modules.isEmpty());
    for (Module* module : modules) members_.append({module});
}

SlaveEngine::~SlaveEngine() = default;

void SlaveEngine::setLineCheck(LineCheck check, bool garbage) {
    // An empty check has to stay empty. Wrapped in the lambda it would count as set, and receive()
    // would then call an empty std::function, which throws.
    setModuleLineCheck(
        check ? ModuleLineCheck([check](const Module&) { return check(); }) : ModuleLineCheck(),
        garbage);
}

void SlaveEngine::setModuleLineCheck(ModuleLineCheck check, bool garbage) {
    lineCheck_ = std::move(check);
    garbage_ = garbage;
}

void SlaveEngine::receive(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (faults_.echo) {
        // The adapter hears the master itself, whatever the module does.
        log(QStringLiteral("TX %1 (echo)").arg(BytesToHexText(bytes)));
        // The echo bypasses the output queue, so neither delayMs nor a reply still waiting there
        // holds it back.
        writer_(bytes);
    }
    // Every module's UART hears the bytes, or not: while it restarts, or at
    // other line settings than the master's.
    const Module* hearing = nullptr;
    QList<qsizetype> deaf;
    bool misunderstood = false;
    for (qsizetype i = 0; i < members_.size(); ++i) {
        const Module& module = *members_[i].module;
        // Power is tested before the line settings, so a restarting module doesn't set
        // misunderstood and causes no noise.
        if (!module.isPoweredOn()) {
            deaf.append(i);
            log(QStringLiteral("-- %1%2: not heard while restarting")
                    .arg(who(module), BytesToHexText(bytes)));
            continue;
        }
        if (lineCheck_) {
            if (const QString why = lineCheck_(module); !why.isEmpty()) {
                deaf.append(i);
                misunderstood = true;
                log(QStringLiteral("-- %1%2: not understood, %3")
                        .arg(who(module), BytesToHexText(bytes), why));
                continue;
            }
        }
        if (!hearing) hearing = &module;
    }
    // One burst of noise as long as the received bytes, however many modules failed the check.
    if (misunderstood && garbage_) output_.send(noise(static_cast<int>(bytes.size())));
    // With nobody listening, the partly collected frame is dropped too; otherwise its start would
    // be joined to the bytes of a later request.
    if (!hearing) {
        framer_.clear();
        forgetMisses();
        return;
    }
    const SerialSettings& line = hearing->lineSettings();
    // Worked out anew at each arrival, so changed line settings count from the next bytes on. On a
    // bus the first hearing module sets the timing.
    framer_.setSilenceMs(
        RtuFramer::SilenceMsFor(BaudRateOfCode(line.baudCode), BitsPerCharacter(line)));
    // The marks must stand before push(), which can complete a frame: onFrame() reads them and
    // then clears them all.
    for (qsizetype i : deaf) members_[i].missed = true;
    framer_.push(bytes);
    // What is left begins the next frame, which the deaf modules miss too.
    if (!framer_.isEmpty())
        for (qsizetype i : deaf) members_[i].missed = true;
}

void SlaveEngine::onFrame(const QByteArray& frame) {
    log(QStringLiteral("RX %1").arg(BytesToHexText(frame)));
    QList<Module*> heard;
    // A module may have started to restart after the bytes arrived, so its power is tested again
    // at the end of the frame.
    for (const Member& m : members_)
        if (!m.missed && m.module->isPoweredOn()) heard.append(m.module);
    // Cleared ahead of the early returns below, so that no mark is carried over to the next frame.
    forgetMisses();
    const bool alone = members_.size() == 1;
    if (heard.isEmpty()) {
        log(alone ? QStringLiteral("-- not heard while restarting")
                  : QStringLiteral("-- heard by no module"));
        return;
    }
    const int station = static_cast<quint8>(frame[0]);
    QList<Module*> addressed = AtStation(heard, station);
    if (addressed.isEmpty()) {
        log((alone ? QStringLiteral("-- for station %1, not for this module")
                   : QStringLiteral("-- for station %1, no module here hears it"))
                .arg(station));
        return;
    }
    // Runs backwards so that removeAt() doesn't shift entries still to be visited. The module's
    // own station decides, so a silent station stays silent for requests to 00 as well.
    for (qsizetype i = addressed.size() - 1; i >= 0; --i) {
        const int own = addressed[i]->lineSettings().station;
        if (!faults_.silentStations.contains(own)) continue;
        log(QStringLiteral("-- station %1 silent (fault): no reply").arg(own));
        addressed.removeAt(i);
    }
    if (addressed.isEmpty()) return;
    // bounded(100) gives 0..99, so 30 drops the request on 0..29 and 100 drops it each time. This
    // comes before answer(), so a dropped write is not carried out.
    if (faults_.dropPercent > 0 && static_cast<int>(random_.bounded(100)) < faults_.dropPercent) {
        log(QStringLiteral("-- dropped (fault): no reply"));
        return;
    }
    // The request is carried out here, before any delay: delayMs and pacing hold back the reply,
    // not the effect of a write.
    const QByteArray reply = answer(addressed, frame);
    // A pseudo-terminal moves bytes at once: pacing holds the reply back for
    // the time that request and reply would take on a real line.
    sendReply(reply, faults_.pace ? LineTimeMs(addressed.first()->lineSettings(),
                                               frame.size() + reply.size())
                                  : 0);
}

void SlaveEngine::onJunk(const QByteArray& bytes) {
    forgetMisses();
    log(QStringLiteral("-- %1: no frame with a right CRC, ignored").arg(BytesToHexText(bytes)));
}

void SlaveEngine::forgetMisses() {
    for (Member& m : members_) m.missed = false;
}

// Two modules set to the same station both match, and their replies then collide just as those to
// station 00 do.
QList<Module*> SlaveEngine::AtStation(const QList<Module*>& modules, int station) {
    QList<Module*> at;
    for (Module* module : modules)
        if (station == 0 || module->lineSettings().station == station) at.append(module);
    return at;
}

QList<Module*> SlaveEngine::allModules() const {
    QList<Module*> modules;
    for (const Member& m : members_) modules.append(m.module);
    return modules;
}

// Power, missed marks and silent stations are not consulted here, but a write request still
// changes the module.
QByteArray SlaveEngine::replyTo(const QByteArray& frame) {
    if (frame.size() < 4) return {};
    return answer(AtStation(allModules(), static_cast<quint8>(frame[0])), frame);
}

QByteArray SlaveEngine::answer(const QList<Module*>& addressed, const QByteArray& frame) {
    QList<QByteArray> replies;
    // Each addressed module carries out the request even if the replies then collide, so a write
    // to 00 reaches them all.
    for (Module* module : addressed)
        if (const QByteArray body = ModuleReplyBody(*module, frame); !body.isEmpty())
            replies.append(WithCrc(body));  // the one place a reply gets its CRC
    if (replies.size() > 1)
        log(QStringLiteral("-- %1 modules answer at once: their replies collide")
                .arg(replies.size()));
    return OverlappingReplies(replies);
}

int SlaveEngine::LineTimeMs(const SerialSettings& line, qsizetype characters) {
    const qint64 baud = BaudRateOfCode(line.baudCode);
    if (baud <= 0) return 0;
    // Rounds up to whole milliseconds: 16 characters of 10 bits at 9600 baud take 16.67 ms and
    // give 17.
    return static_cast<int>((characters * BitsPerCharacter(line) * 1000 + baud - 1) / baud);
}

void SlaveEngine::sendReply(const QByteArray& reply, int paceMs) {
    if (reply.isEmpty()) return;
    const int copies = faults_.twice ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        // The first copy alone carries the delay and the pacing; the second is queued right behind
        // it.
        const int delay = copy == 0 ? faults_.delayMs + paceMs : 0;
        // A single byte can't be split. Of 7 bytes, 3 go first and 4 follow after the gap.
        if (faults_.splitMs > 0 && reply.size() > 1) {
            const int half = static_cast<int>(reply.size() / 2);
            output_.send(reply.left(half), delay);
            output_.send(reply.mid(half), faults_.splitMs);
        } else {
            output_.send(reply, delay);
        }
    }
}

// Called by the queue, so the log shows replies and noise when they leave, not when they are
// queued.
void SlaveEngine::writeLine(const QByteArray& bytes) {
    log(QStringLiteral("TX %1").arg(BytesToHexText(bytes)));
    writer_(bytes);
}

QByteArray SlaveEngine::noise(int length) {
    // At least one byte, because the correction below touches the last one.
    QByteArray bytes(std::max(length, 1), Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(random_.bounded(256));
    // Noise must never pass for a frame.
    if (CheckFrameCrc(bytes, static_cast<qint16>(bytes.size())))
        bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x55);
    return bytes;
}

QString SlaveEngine::who(const Module& module) const {
    return members_.size() > 1 ? QStringLiteral("station %1: ").arg(module.lineSettings().station)
                               : QString();
}

void SlaveEngine::log(const QString& line) const {
    if (log_) log_(line);
}

}  // namespace tq::sim
