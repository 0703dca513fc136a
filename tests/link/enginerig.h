#pragma once

// A port of the fake serial library, its transport and a transaction engine
// on virtual time: the engine's tests script the line's side themselves.
#include <QByteArray>
#include <memory>

#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

namespace tq::test {

// The station read of station 1 (register 0x001E) and its reply: 9600 baud.
inline const QByteArray kReadStation = QByteArray::fromHex("0103001e0001e40c");
inline const QByteArray kStationReply = QByteArray::fromHex("01030200057847");

// An engine at `baud`; `result` holds the outcome once `done` is set.
struct EngineRig {
    explicit EngineRig(qint32 baud = 9600) : serial(clock), transport(serial, 1) {
        serial.addPort(1);
        transport.open(LineSettings{baud, 0, 1});
        engine = std::make_unique<TransactionEngine>(transport, clock, baud);
    }
    // `request` as it goes on the line: the engine is given it without its
    // CRC, and appends one itself.
    void run(const QByteArray& request, TransactionOptions options = {}) {
        started = clock.now();
        engine->start(request.chopped(2), options, [this](const TransactionResult& r) {
            result = r;
            done = true;
            finishedAt = clock.now();
        });
    }
    // Queues `bytes` `ms` after the request left.
    void replyAfter(int ms, const QByteArray& bytes) {
        serial.arriveAt(static_cast<quint32>(started + ms), bytes);
    }

    VirtualClock clock;
    FakeSerialLibrary serial;
    SerialTransport transport;
    std::unique_ptr<TransactionEngine> engine;
    TransactionResult result;
    bool done = false;
    qint64 started = 0;
    qint64 finishedAt = 0;
};

}  // namespace tq::test
