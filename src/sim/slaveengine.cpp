#include "sim/slaveengine.h"

#include "protocol/hextext.h"

namespace tq::sim {

namespace {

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

}  // namespace

QByteArray ExceptionReply(quint8 station, quint8 function, ModbusException code) {
    QByteArray reply;
    reply.append(static_cast<char>(station));
    reply.append(static_cast<char>(function | 0x80));
    reply.append(static_cast<char>(code));
    return WithCrc(reply);
}

SlaveEngine::SlaveEngine(Module& module, Clock& clock, Writer writer, FaultOptions faults,
                         quint32 seed)
    : module_(module),
      writer_(std::move(writer)),
      faults_(faults),
      random_(seed),
      framer_(
          clock, [this](const QByteArray& frame) { onFrame(frame); },
          [this](const QByteArray& bytes) { onJunk(bytes); }),
      output_(clock, [this](const QByteArray& bytes) { writeLine(bytes); }) {}

SlaveEngine::~SlaveEngine() = default;

void SlaveEngine::setLineCheck(LineCheck check, bool garbage) {
    lineCheck_ = std::move(check);
    garbage_ = garbage;
}

void SlaveEngine::receive(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (faults_.echo) {
        // The adapter hears the master itself, whatever the module does.
        log(QStringLiteral("TX %1 (echo)").arg(BytesToHexText(bytes)));
        writer_(bytes);
    }
    if (!module_.isPoweredOn()) {
        framer_.clear();
        log(QStringLiteral("-- %1: not heard while restarting").arg(BytesToHexText(bytes)));
        return;
    }
    if (lineCheck_) {
        if (const QString why = lineCheck_(); !why.isEmpty()) {
            framer_.clear();
            log(QStringLiteral("-- %1: not understood, %2").arg(BytesToHexText(bytes), why));
            if (garbage_) output_.send(noise(static_cast<int>(bytes.size())));
            return;
        }
    }
    const SerialSettings& line = module_.lineSettings();
    framer_.setSilenceMs(
        RtuFramer::SilenceMsFor(BaudRateOfCode(line.baudCode), BitsPerCharacter(line)));
    framer_.push(bytes);
}

void SlaveEngine::onFrame(const QByteArray& frame) {
    log(QStringLiteral("RX %1").arg(BytesToHexText(frame)));
    if (!module_.isPoweredOn()) {
        log(QStringLiteral("-- not heard while restarting"));
        return;
    }
    const int station = static_cast<quint8>(frame[0]);
    if (station != 0 && station != module_.lineSettings().station) {
        log(QStringLiteral("-- for station %1, not for this module").arg(station));
        return;
    }
    if (faults_.dropPercent > 0 && static_cast<int>(random_.bounded(100)) < faults_.dropPercent) {
        log(QStringLiteral("-- dropped (fault): no reply"));
        return;
    }
    const QByteArray reply = replyTo(frame);
    // A pseudo-terminal moves bytes at once: pacing holds the reply back for
    // the time that request and reply would take on a real line.
    sendReply(reply, faults_.pace ? lineTimeMs(frame.size() + reply.size()) : 0);
}

void SlaveEngine::onJunk(const QByteArray& bytes) {
    log(QStringLiteral("-- %1: no frame with a right CRC, ignored").arg(BytesToHexText(bytes)));
}

QByteArray SlaveEngine::replyTo(const QByteArray& frame) {
    if (frame.size() < 4) return {};
    const auto station = static_cast<quint8>(frame[0]);
    const auto function = static_cast<quint8>(frame[1]);
    if (station != 0 && station != module_.lineSettings().station) return {};
    const auto fail = [&](ModbusException e) { return ExceptionReply(station, function, e); };

    switch (function) {
        case FnReadHolding: {
            if (frame.size() != 8) return fail(ModbusException::IllegalDataValue);
            const quint16 start = WordAt(frame, 2);
            const quint16 quantity = WordAt(frame, 4);
            if (quantity < 1 || quantity > 125) return fail(ModbusException::IllegalDataValue);
            QList<quint16> values;
            if (const ModbusException e = module_.read(start, quantity, &values);
                e != ModbusException::None)
                return fail(e);
            QByteArray reply = frame.left(2);
            reply.append(static_cast<char>(2 * quantity));
            for (quint16 value : values) AppendWord(reply, value);
            return WithCrc(reply);
        }
        case FnWriteSingle: {
            if (frame.size() != 8) return fail(ModbusException::IllegalDataValue);
            if (const ModbusException e =
                    module_.write(FnWriteSingle, WordAt(frame, 2), {WordAt(frame, 4)});
                e != ModbusException::None)
                return fail(e);
            return frame;  // the request echoed
        }
        case FnWriteMultiple: {
            if (frame.size() < 9) return fail(ModbusException::IllegalDataValue);
            const quint16 start = WordAt(frame, 2);
            const quint16 quantity = WordAt(frame, 4);
            const int byteCount = static_cast<quint8>(frame[6]);
            if (quantity < 1 || quantity > 123 || byteCount != 2 * quantity ||
                frame.size() != 9 + byteCount)
                return fail(ModbusException::IllegalDataValue);
            QList<quint16> values;
            for (int k = 0; k < quantity; ++k) values.append(WordAt(frame, 7 + 2 * k));
            if (const ModbusException e = module_.write(FnWriteMultiple, start, values);
                e != ModbusException::None)
                return fail(e);
            return WithCrc(frame.left(6));
        }
        default:
            return fail(ModbusException::IllegalFunction);
    }
}

int SlaveEngine::lineTimeMs(qsizetype characters) const {
    const SerialSettings& line = module_.lineSettings();
    const qint64 baud = BaudRateOfCode(line.baudCode);
    if (baud <= 0) return 0;
    return static_cast<int>((characters * BitsPerCharacter(line) * 1000 + baud - 1) / baud);
}

void SlaveEngine::sendReply(const QByteArray& reply, int paceMs) {
    if (reply.isEmpty()) return;
    const int copies = faults_.twice ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        const int delay = copy == 0 ? faults_.delayMs + paceMs : 0;
        if (faults_.splitMs > 0 && reply.size() > 1) {
            const int half = static_cast<int>(reply.size() / 2);
            output_.send(reply.left(half), delay);
            output_.send(reply.mid(half), faults_.splitMs);
        } else {
            output_.send(reply, delay);
        }
    }
}

void SlaveEngine::writeLine(const QByteArray& bytes) {
    log(QStringLiteral("TX %1").arg(BytesToHexText(bytes)));
    writer_(bytes);
}

QByteArray SlaveEngine::noise(int length) {
    QByteArray bytes(std::max(length, 1), Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(random_.bounded(256));
    // Noise must never pass for a frame.
    if (CheckFrameCrc(bytes, static_cast<qint16>(bytes.size())))
        bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x55);
    return bytes;
}

void SlaveEngine::log(const QString& line) const {
    if (log_) log_(line);
}

}  // namespace tq::sim
