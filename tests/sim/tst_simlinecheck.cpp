// The pty line check: what a Linux pty shows of the serial program's line
// settings, and when a UART at the module's settings would understand them.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QtTest>

#include "sim/peerline.h"
#include "sim/pseudoterminal.h"

using namespace tq::sim;

// Test rows carry their values in QVariant, so both structs must be known to Qt's metatype system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(PeerLine)
Q_DECLARE_METATYPE(SerialSettings)

class TestLineSettings : public QObject {
    Q_OBJECT

private slots:
    void reads_the_slave_settings_through_the_master();
    void reads_a_rate_without_a_constant();
    // Qt Test pairs this slot with mismatch() by the _data suffix: it runs first, and mismatch()
    // then runs once per row.
    void mismatch_data();
    void mismatch();
};

namespace {

// O_NOCTTY keeps the pty from becoming the test's controlling terminal. The result is negative on
// failure; otherwise the caller owns the descriptor and closes it.
int OpenSlave(const tq::PseudoTerminal& pty) {
    return ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

// Plays the serial program on the slave side, then checks that its settings can be read from the
// master descriptor alone.
void TestLineSettings::reads_the_slave_settings_through_the_master() {
    tq::PseudoTerminal pty;
    QVERIFY(pty.open());
    const int slave = OpenSlave(pty);
    QVERIFY(slave >= 0);
    termios tio{};
    QCOMPARE(::tcgetattr(slave, &tio), 0);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    // These flags must follow cfmakeraw, which clears PARENB and selects 8 data bits.
    tio.c_cflag |= CSTOPB | PARENB | PARODD;
    QCOMPARE(::tcsetattr(slave, TCSANOW, &tio), 0);

    // The slave is still open during the read and is closed ahead of the checks, because a failed
    // QVERIFY returns from the function at once.
    const auto peer = ReadPeerLine(pty.masterFd());
    ::close(slave);
    QVERIFY(peer.has_value());
    QCOMPARE(peer->baudRate, 19200);
    QCOMPARE(peer->dataBits, 8);
    QVERIFY(peer->twoStopBits);
    QVERIFY(peer->parityOdd);
    // Linux clears PARENB on a pty; elsewhere it may stay.
    QVERIFY(LineMismatch(*peer, SerialSettings{1, 6, 1, 2}).isEmpty());
}

void TestLineSettings::reads_a_rate_without_a_constant() {
    // The rate travels as a number through termios2, which QSerialPort uses
    // for rates such as 43000.
    tq::PseudoTerminal pty;
    QVERIFY(pty.open());
    const int slave = OpenSlave(pty);
    QVERIFY(slave >= 0);
    termios tio{};
    QCOMPARE(::tcgetattr(slave, &tio), 0);
    ::cfsetospeed(&tio, B57600);
    ::cfsetispeed(&tio, B57600);
    QCOMPARE(::tcsetattr(slave, TCSANOW, &tio), 0);
    const auto peer = ReadPeerLine(pty.masterFd());
    ::close(slave);
    QVERIFY(peer.has_value());
    QCOMPARE(peer->baudRate, 57600);
    // An invalid descriptor must give an empty optional, not a default line that could pass for
    // real settings.
    QVERIFY(!ReadPeerLine(-1).has_value());
}

void TestLineSettings::mismatch_data() {
    QTest::addColumn<PeerLine>("peer");
    QTest::addColumn<SerialSettings>("module");
    QTest::addColumn<QString>("problem");  // a word of the reason, empty for a match
    // Value-initialised settings stand for 9600 8N1, as the first row confirms.
    const SerialSettings n81{};
    QTest::newRow("9600 8N1 both") << PeerLine{9600, 8, false, false, false} << n81 << QString();
    QTest::newRow("rate") << PeerLine{19200, 8, false, false, false} << n81
                          << QStringLiteral("baud");
    QTest::newRow("7 data bits") << PeerLine{9600, 7, false, false, false} << n81
                                 << QStringLiteral("character");
    QTest::newRow("2 stop bits against 1")
        << PeerLine{9600, 8, true, false, false} << n81 << QStringLiteral("stop");
    QTest::newRow("1 stop bit against 2") << PeerLine{9600, 8, false, false, false}
                                          << SerialSettings{1, 5, 0, 2} << QStringLiteral("stop");
    // termios can only ask for one or two stop bits, so a module set to 1.5 has to accept two.
    QTest::newRow("2 stop bits stand in for 1.5")
        << PeerLine{9600, 8, true, false, false} << SerialSettings{1, 5, 0, 1} << QString();
    // The odd flag alone counts as parity, even with the enabled flag false, since a Linux pty
    // drops PARENB but keeps PARODD.
    QTest::newRow("odd against none")
        << PeerLine{9600, 8, false, false, true} << n81 << QStringLiteral("parity");
    QTest::newRow("none against odd") << PeerLine{9600, 8, false, false, false}
                                      << SerialSettings{1, 5, 1, 0} << QStringLiteral("parity");
    QTest::newRow("odd against odd")
        << PeerLine{9600, 8, false, false, true} << SerialSettings{1, 5, 1, 0} << QString();
    // With PARENB dropped and PARODD clear, even and no parity read the same, so no mismatch can
    // be claimed.
    QTest::newRow("even on a pty looks like none")
        << PeerLine{9600, 8, false, false, false} << SerialSettings{1, 5, 2, 0} << QString();
    QTest::newRow("parity shown enabled against none")
        << PeerLine{9600, 8, false, true, false} << n81 << QStringLiteral("parity");
    QTest::newRow("even shown against even")
        << PeerLine{9600, 8, false, true, false} << SerialSettings{1, 5, 2, 0} << QString();
    QTest::newRow("43000") << PeerLine{43000, 8, false, false, false} << SerialSettings{1, 8, 0, 0}
                           << QString();
}

// An empty problem needs its own branch: contains() is true for an empty string, so a match row
// would otherwise pass with any reason.
void TestLineSettings::mismatch() {
    QFETCH(PeerLine, peer);
    QFETCH(SerialSettings, module);
    QFETCH(QString, problem);
    const QString why = LineMismatch(peer, module);
    if (problem.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(problem), qPrintable(why));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_simlinecheck.moc"
