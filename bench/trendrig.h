#pragma once

#include <QtMath>
#include <memory>

#include "link/serialtransport.h"
#include "support/fakeseriallibrary.h"
#include "support/recordingplatform.h"
#include "support/simulatedline.h"
#include "support/virtualclock.h"
#include "trend/trendwindow.h"

namespace tq::bench {

// A trend window on the virtual clock over the fake serial library, with a
// module behind the port (answering 25 ms after each request) whose eight channels settle towards
// their own temperatures with a little ripple; CH6 has a loose sensor for a while.
struct TrendRig {
    TrendRig()
        : serial(clock),
          transport(serial, 1),
          line(
              clock, serial, [this](const QByteArray& frame) { return answer(frame); }, 1, 25) {
        serial.addPort(1);
        transport.open(LineSettings{});
        window = std::make_unique<TrendWindow>(transport, TrendLinkInfo{"COM1", 9600, 1}, clock,
                                               messages);
    }

    // Tenths of channel c at virtual time t (ms).
    static qint16 Tenths(int c, qint64 t) {
        const double minutes = t / 60'000.0;
        if (c == 5 && minutes > 6 && minutes < 7.5) return -2048;
        const double target = 200 + 35 * c;
        const double start = 150 + 10 * c;
        const double settle = target + (start - target) * std::exp(-minutes / (3 + c));
        return static_cast<qint16>(std::lround(settle + 4 * std::sin(t / (7000.0 + 900 * c))));
    }

    QByteArray answer(const QByteArray& request) const {
        const int address = (quint8(request[2]) << 8) | quint8(request[3]);
        const qint64 t = clock.now();
        QList<quint16> words;
        if (address == 0x0028) {
            for (int c = 0; c < 8; ++c) words << quint16(Tenths(c, t));
        } else if (address == 0x02a8) {
            for (int c = 0; c < 4; ++c) {
                const qint32 h = Tenths(c, t) * 10 + static_cast<qint32>(t / 1000 % 10);
                words << quint16(quint32(h) >> 16) << quint16(h & 0xffff);
            }
        } else if (address >= 0x03ac && address < 0x03b0) {
            words << 300;
        } else if (address >= 0x03c0 && address < 0x03c4) {
            words << 260;
        } else {
            return {};
        }
        return test::ReadReply(request, words);
    }

    test::VirtualClock clock;
    test::FakeSerialLibrary serial;
    SerialTransport transport;
    test::SimulatedLine line;
    test::RecordingMessageSink messages;
    std::unique_ptr<TrendWindow> window;
};

}  // namespace tq::bench
