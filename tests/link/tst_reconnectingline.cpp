// A long run's line on virtual time over the fake serial library: the
// retries after 1 s doubling to 30 s, the outage told once, the words of a
// port that does not open.
#include <QtTest>

#include "link/modulelink.h"
#include "link/reconnectingline.h"
#include "support/fakeseriallibrary.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::VirtualClock;

namespace {

// Records what the line reports. The signals are connected before any test calls start(), so a
// loss at the very first try is caught too. The clock comes first among the members because the
// others are built on it.
struct Rig {
    Rig() : serial(clock), link(serial, clock, 1, QStringLiteral("COM1")), line(link, {}, clock) {
        QObject::connect(&line, &ReconnectingLine::lost,
                         [this](const QString& why) { lost << why; });
        QObject::connect(&line, &ReconnectingLine::reconnected,
                         [this](qint64 ms) { backAfter << ms; });
    }
    VirtualClock clock;
    FakeSerialLibrary serial;
    ModuleLink link;
    ReconnectingLine line;
    QStringList lost;
    QList<qint64> backAfter;
};

// The fake keeps a list of the calls made to it; a rise in this count is how a test sees that the
// line has tried the port.
int OpenCalls(const FakeSerialLibrary& serial) {
    return static_cast<int>(serial.callsNamed(QStringLiteral("open")).size());
}

}  // namespace

// Two tests drive a whole ReconnectingLine through its tries, the third asks a bare ModuleLink for
// the words of its failure. Time moves only by advance(), so 91 s of retries take no real waiting.
class ReconnectingLineTest : public QObject {
    Q_OBJECT

private slots:
    void a_port_that_does_not_open_is_tried_after_1_s_doubling_up_to_30_s() {
        Rig rig;
        // The first try is made inside start(): the loss is already recorded when it returns.
        rig.line.start();
        QVERIFY(!rig.line.isUp());
        QCOMPARE(rig.lost, QStringList{QStringLiteral("no such device")});
        // Tries at 1, 3, 7, 15, 31, 61 and 91 s after the first.
        const QList<qint64> expected{1000, 3000, 7000, 15000, 31000, 61000, 91000};
        QList<qint64> tried;
        // Counted after start(), so that the first try is not among those timed.
        int calls = OpenCalls(rig.serial);
        // Steps of one millisecond give the exact time of each try. The gaps come out as 1, 2, 4,
        // 8, 16, 30 and 30 s, the sixth held at 30 where doubling would give 32.
        for (qint64 t = 1; t <= 91000; ++t) {
            rig.clock.advance(1);
            if (OpenCalls(rig.serial) != calls) {
                calls = OpenCalls(rig.serial);
                tried << t;
            }
        }
        QCOMPARE(tried, expected);
        QCOMPARE(rig.lost.size(), 1);  // told once
        // An outage still going on is counted up to now.
        QCOMPARE(rig.line.outageMs(), qint64(91000));
    }

    void the_port_comes_back_at_the_next_try_and_the_outage_is_counted() {
        Rig rig;
        rig.serial.addPort(1);
        rig.line.start();
        QVERIFY(rig.line.isUp());
        rig.clock.advance(500);
        rig.serial.unplug(1);
        // Unplugging alone is not what ends the line here; it goes down when it is told to by
        // lose().
        rig.line.lose();
        QCOMPARE(rig.lost, QStringList{QStringLiteral("the device went away")});
        QCOMPARE(rig.line.reason(), QStringLiteral("the device went away"));
        rig.clock.advance(1000);  // the try at 1 s fails
        QVERIFY(!rig.line.isUp());
        QCOMPARE(rig.line.reason(), QStringLiteral("no such device"));
        // The port is back right after the failed try, but the line stays down until its next one,
        // 2 s later.
        rig.serial.addPort(1);
        rig.clock.advance(1999);
        QVERIFY(!rig.line.isUp());
        rig.clock.advance(1);  // the try at 3 s
        QVERIFY(rig.line.isUp());
        // Measured from the loss at 500 ms to the try that succeeds at 3500, with the time the
        // port was back but untried included.
        QCOMPARE(rig.backAfter, QList<qint64>{3000});
        // Taking the news clears it, so a second asking gets false.
        QVERIFY(rig.line.takeReconnected());
        QVERIFY(!rig.line.takeReconnected());
        QCOMPARE(rig.line.outages(), 1);
        QCOMPARE(rig.line.outageMs(), qint64(3000));
        rig.clock.advance(60000);
        QCOMPARE(rig.line.outageMs(), qint64(3000));
        // A second outage starts the retries at 1 s again.
        rig.line.lose();
        // The port was not unplugged this time, so the first try, after 1 s and not after the 4 s
        // next in the earlier series, opens it.
        rig.clock.advance(1000);
        QVERIFY(rig.line.isUp());
        QCOMPARE(rig.line.outages(), 2);
        QCOMPARE(rig.lost.size(), 2);
    }

    void a_port_that_does_not_open_says_why_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such device") << "absent"
                                        << "COM1: no such device";
        QTest::newRow("permission") << "denied"
                                    << "COM1: permission denied; add yourself to the dialout group";
        QTest::newRow("refused settings") << "ioctl"
                                          << "COM1: the port refuses 9600 8N1";
    }
    void a_port_that_does_not_open_says_why() {
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        VirtualClock clock;
        FakeSerialLibrary serial(clock);
        // The two other failures need a port that exists, or they would end as "no such device" as
        // well.
        if (setUp != QLatin1String("absent")) serial.addPort(1);
        if (setUp == QLatin1String("denied")) serial.denyPort(1);
        if (setUp == QLatin1String("ioctl")) serial.failOn(QStringLiteral("ioctl"));
        ModuleLink link(serial, clock, 1, QStringLiteral("COM1"));
        QString error;
        QVERIFY(!link.open({}, &error));
        QCOMPARE(error, message);
        // Skips the six characters of "COM1: ", as reason() leaves out the port's name.
        QCOMPARE(link.reason(), message.mid(6));
    }
};

QTEST_GUILESS_MAIN(ReconnectingLineTest)
#include "tst_reconnectingline.moc"
