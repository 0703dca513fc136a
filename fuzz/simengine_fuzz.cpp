// The simulator's framer, slave engine and module: whatever arrives on the
// line, in whatever pieces and pauses, with any of the line faults on, what
// goes back is a sequence of whole reply frames, each with a valid CRC and at
// most 256 bytes, and the module never keeps settings its model cannot have.
#include "fuzzcheck.h"
#include "protocol/hextext.h"
#include "protocol/registermap.h"
#include "sim/module.h"
#include "sim/slaveengine.h"
#include "support/virtualclock.h"

using namespace tq;
using namespace tq::sim;
using tq::fuzz::Require;

namespace {

constexpr qsizetype kMaxReply = 256;

// The length of the reply frame that begins at `at`, 0 when it cannot be one.
qsizetype ReplyLength(const QByteArray& line, qsizetype at) {
    if (line.size() - at < 3) return 0;
    const auto function = static_cast<quint8>(line[at + 1]);
    if (function & 0x80) return 5;
    switch (function) {
        case FnReadHolding:
            return 5 + static_cast<quint8>(line[at + 2]);
        case FnWriteSingle:
        case FnWriteMultiple:
            return 8;
        default:
            return 0;
    }
}

// Cuts what the module sent into reply frames; every byte must belong to one.
void CheckLine(const QByteArray& line) {
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype length = ReplyLength(line, at);
        Require(length > 0 && at + length <= line.size(), "the line carries whole replies",
                BytesToHexText(line.mid(at)));
        const QByteArray frame = line.mid(at, length);
        Require(frame.size() <= kMaxReply, "a reply is at most 256 bytes");
        Require(CheckFrameCrc(frame, static_cast<qint16>(frame.size())),
                "every reply carries a valid CRC", BytesToHexText(frame));
        if (static_cast<quint8>(frame[1]) & 0x80) {
            const auto code = static_cast<quint8>(frame[2]);
            Require(code >= 1 && code <= 4, "exception codes 01..04", BytesToHexText(frame));
        }
        at += length;
    }
}

// The reply built for a single request frame, without the line.
void CheckReplyTo(const QByteArray& request, const QByteArray& reply) {
    if (reply.isEmpty()) return;
    const QString both = BytesToHexText(request) + QStringLiteral(" -> ") + BytesToHexText(reply);
    Require(reply.size() <= kMaxReply, "a reply is at most 256 bytes", both);
    Require(CheckFrameCrc(reply, static_cast<qint16>(reply.size())),
            "every reply carries a valid CRC", both);
    Require(reply[0] == request[0], "a reply comes from the station asked", both);
    Require((static_cast<quint8>(reply[1]) & 0x7F) == static_cast<quint8>(request[1]) ||
                (static_cast<quint8>(request[1]) & 0x80),
            "a reply answers the function asked", both);
    Require(ReplyLength(reply, 0) == reply.size(), "a reply has its function's length", both);
}

FaultOptions FaultsFrom(quint8 choice, quint8 amount) {
    FaultOptions faults;
    constexpr int kDrops[] = {0, 0, 30, 100};
    faults.dropPercent = kDrops[choice & 3];
    faults.twice = choice & 4;
    if (choice & 8) faults.splitMs = 1 + amount % 8;
    if (choice & 16) faults.delayMs = amount % 32;
    return faults;
}

constexpr int kWaitsMs[] = {0, 5, 400, 2100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    tq::fuzz::Input in(data, size);
    const quint8 faultChoice = in.byte();
    const quint8 faultAmount = in.byte();
    const quint8 setupChoice = in.byte();

    tq::test::VirtualClock clock;
    ModuleSetup setup;
    constexpr ModuleModel kModels[] = {ModuleModel::R, ModuleModel::P, ModuleModel::K,
                                       ModuleModel::R};
    setup.model = kModels[setupChoice & 3];
    setup.settings = ModuleSettings::Defaults(setup.model);
    setup.hardwareId = 0x1234;
    for (int c = 0; c < ChannelCount; ++c)
        setup.openSensor[c] = (setupChoice >> 2) & (1 << (c % 6));
    Module module(clock, setup);
    QByteArray line;
    SlaveEngine engine(
        module, clock, [&line](const QByteArray& bytes) { line += bytes; },
        FaultsFrom(faultChoice, faultAmount), 7);

    // Pieces of the line: a control byte (length, CRC appended or not, the
    // pause after it), then the bytes.
    while (!in.atEnd()) {
        const quint8 control = in.byte();
        QByteArray piece = in.take(control & 31);
        if (control & 32) piece = WithCrc(piece);
        engine.receive(piece);
        clock.advance(kWaitsMs[control >> 6]);
        // The same bytes as one whole request, past the framer.
        if (piece.size() >= 4 && CheckFrameCrc(piece, static_cast<qint16>(piece.size())))
            CheckReplyTo(piece, engine.replyTo(piece));
        Require(SettingsProblem(module.settings(), setup.model).isEmpty(),
                "the module keeps only settings its model can have",
                SettingsProblem(module.settings(), setup.model));
    }
    // Delayed and split replies go out, a restart comes back.
    clock.advance(5000);
    CheckLine(line);
    return 0;
}
