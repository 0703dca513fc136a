// Whatever arrives on the line, the module answers with well-formed frames
// or not at all: random requests with a correct CRC, and random noise.
#include <QRandomGenerator>
#include <QtTest>

#include "protocol/hextext.h"
#include "protocol/registermap.h"
#include "simrig.h"

using namespace tq::sim;
using tq::sim::test::SimRig;

class TestSimRobustness : public QObject {
    Q_OBJECT

    // A request the way a confused master might build one: a station the
    // module answers, any function, an address in or near a register group
    // or anywhere at all, and a body that is sometimes well formed.
    static QByteArray randomRequest(QRandomGenerator& random) {
        QByteArray body;
        body.append(char(random.bounded(2)));  // station 00 or 01
        const quint8 functions[] = {0x03, 0x06, 0x10, 0x03, 0x06, 0x10, 0x01, 0x04, 0x83};
        const quint8 function = functions[random.bounded(int(std::size(functions)))];
        body.append(char(function));
        const auto& map = tq::RegisterMap();
        const quint16 address =
            random.bounded(4)
                ? quint16(map[random.bounded(int(map.size()))].address + random.bounded(9))
                : quint16(random.bounded(65536));
        body.append(char(address >> 8)).append(char(address & 0xFF));
        if (random.bounded(4) == 0) {
            // Anything at all after the address.
            const int extra = random.bounded(24);
            for (int i = 0; i < extra; ++i) body.append(char(random.bounded(256)));
        } else if (function == 0x10) {
            const int count = 1 + random.bounded(9);
            body.append(char(0)).append(char(count)).append(char(2 * count));
            for (int i = 0; i < count; ++i)
                body.append(char(random.bounded(2) ? 0 : 0xFF)).append(char(random.bounded(256)));
        } else if (function == 0x06) {
            body.append(char(random.bounded(2) ? 0 : random.bounded(256)))
                .append(char(random.bounded(256)));
        } else {
            body.append(char(0)).append(char(1 + random.bounded(10)));
        }
        return tq::WithCrc(body);
    }

private slots:
    void every_answer_to_random_requests_is_a_frame_from_the_station_asked() {
        QRandomGenerator random(20261231);
        SimRig rig;
        int answers = 0;
        int exceptions = 0;
        for (int i = 0; i < 5000; ++i) {
            const QByteArray request = randomRequest(random);
            // Replies without the line framer, so that each request stands alone.
            const QByteArray reply = rig.engine.replyTo(request);
            if (reply.isEmpty()) continue;
            QVERIFY2(tq::CheckFrameCrc(reply, qint16(reply.size())),
                     qPrintable(tq::BytesToHexText(request)));
            QCOMPARE(reply.at(0), request.at(0));
            QCOMPARE(quint8(reply.at(1)) & 0x7F, quint8(request.at(1)) & 0x7F);
            ++answers;
            if (quint8(reply.at(1)) & 0x80) {
                QCOMPARE(reply.size(), 5);
                ++exceptions;
            }
            // A restart or reset among the random writes: let the module come back.
            rig.clock.advance(1500);
        }
        // The requests reached both the registers and the exceptions.
        QVERIFY(exceptions > 0);
        QVERIFY(answers > exceptions);
    }

    void noise_on_the_line_never_breaks_the_next_request() {
        QRandomGenerator random(7420);
        SimRig rig;
        for (int i = 0; i < 300; ++i) {
            QByteArray noise;
            const int length = 1 + random.bounded(300);
            for (int k = 0; k < length; ++k) noise.append(char(random.bounded(256)));
            rig.engine.receive(noise);
            rig.clock.advance(50);
        }
        rig.clock.advance(1500);
        // Station address read: the module still answers it.
        QCOMPARE(rig.ask(QByteArray::fromHex("0103001e0001e40c")).left(3),
                 QByteArray::fromHex("010302"));
    }
};

QTEST_GUILESS_MAIN(TestSimRobustness)
#include "tst_simrobustness.moc"
