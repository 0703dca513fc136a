// The network backend through ser2net, in real time: the simulator on a
// pseudo-terminal is ser2net's serial side, ser2net serves it on free ports
// of 127.0.0.1, raw and with RFC 2217. The simulator answers only when the
// pseudo-terminal's settings match its own, so a reply proves that a setting
// made through RFC 2217 reached the line.
#include <QDeadlineTimer>
#include <QtTest>
#include <memory>

#include "platform/systemclock.h"
#include "protocol/comportoption.h"
#include "protocol/hextext.h"
#include "serial/global.h"
#include "serial/networkseriallibrary.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq;
using namespace tq::test;
using Result = tq::QtSerialLibrary::Result;

namespace {

constexpr int Port = 7;
constexpr int BaudCode9600 = 12;
constexpr int ReplyMs = 2000;
constexpr int NoReplyMs = 800;

// The simulator and ser2net in front of it; the library on COM7.
struct Rig {
    bool start(const QStringList& simArguments, const char* scheme, QString* why) {
        if (!sim.start(simArguments, why)) return false;
        if (!server.start(sim.link(), QStringLiteral("9600n81"), QStringLiteral("19200n81"), why))
            return false;
        const QString url =
            QLatin1String(scheme) == QLatin1String("tcp") ? server.rawUrl() : server.rfc2217Url();
        library = std::make_unique<NetworkSerialLibrary>(
            PortMap::fromText(QStringLiteral("COM7=") + url), clock);
        return true;
    }
    // Sends a request and collects what comes back within `ms`.
    QByteArray ask(const QByteArray& request, int ms, qsizetype expected) {
        library->write(Port, request.constData(), static_cast<int>(request.size()));
        QByteArray got;
        QDeadlineTimer deadline(ms);
        while (got.size() < expected && !deadline.hasExpired()) {
            QTest::qWait(10);
            char buffer[256];
            const int n = library->read(Port, buffer, sizeof buffer);
            if (n > 0) got += QByteArray(buffer, n);
        }
        return got;
    }
    QString describe(const QString& step) const {
        return step + QStringLiteral("\n--- simulator:\n") + sim.log().right(600) +
               QStringLiteral("\n--- ser2net:\n") + server.log().right(300);
    }

    SimProcess sim;
    Ser2NetProcess server;
    SystemClock clock;
    std::unique_ptr<NetworkSerialLibrary> library;
};

const QByteArray ReadStation = WithCrc(QByteArray::fromHex("0103001e0001"));
const QByteArray StationReply = QByteArray::fromHex("01030200017984");

}  // namespace

class tst_Ser2NetEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void a_module_behind_raw_tcp_answers_at_the_servers_settings() {
        Rig rig;
        START_OR_SKIP(rig, {}, "tcp");
        QCOMPARE(rig.library->open(Port), int(Result::Ok));
        QCOMPARE(rig.library->ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::Ok));
        QVERIFY(!rig.library->remoteLine(Port));
        const QByteArray reply = rig.ask(ReadStation, ReplyMs, StationReply.size());
        QVERIFY2(reply == StationReply, qPrintable(rig.describe(reply.toHex(' '))));
    }

    void rfc2217_sets_the_line_and_the_server_answers_each_setting() {
        Rig rig;
        START_OR_SKIP(rig, {}, "rfc2217");
        QCOMPARE(rig.library->open(Port), int(Result::Ok));
        // ser2net starts the line at 19200: only the PC's 9600 makes the module heard.
        QCOMPARE(rig.library->ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::Ok));
        QByteArray reply = rig.ask(ReadStation, ReplyMs, StationReply.size());
        QVERIFY2(reply == StationReply, qPrintable(rig.describe(reply.toHex(' '))));
        // Even parity does not show on a pseudo-terminal: the server's answer shows it.
        QCOMPARE(rig.library->ioctl(Port, BaudCode9600, Global::DataBits8 | Global::ParityEven),
                 int(Result::Ok));
        const std::optional<RemoteLineSettings> line = rig.library->remoteLine(Port);
        QVERIFY(line);
        QCOMPARE(*line, (RemoteLineSettings{9600, 8, ComPort::ParityEven, ComPort::StopOne}));
    }

    void data_bytes_0xff_cross_telnet_intact() {
        Rig rig;
        START_OR_SKIP(rig, {}, "rfc2217");
        QCOMPARE(rig.library->open(Port), int(Result::Ok));
        QCOMPARE(rig.library->ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::Ok));
        // RY1's lower limit -0.1: FF FF, echoed by the module; then read back.
        const QByteArray write = WithCrc(QByteArray::fromHex("010603c0ffff"));
        QByteArray reply = rig.ask(write, ReplyMs, write.size());
        QVERIFY2(reply == write, qPrintable(rig.describe(reply.toHex(' '))));
        const QByteArray readBack = WithCrc(QByteArray::fromHex("010302ffff"));
        reply = rig.ask(WithCrc(QByteArray::fromHex("010303c00001")), ReplyMs, readBack.size());
        QVERIFY2(reply == readBack, qPrintable(rig.describe(reply.toHex(' '))));
        QVERIFY(rig.sim.log().contains(QStringLiteral("RX 01 06 03 C0 FF FF")));
    }

    void the_device_server_stopped_while_open_is_a_lost_device_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("raw TCP") << "tcp";
        QTest::newRow("RFC 2217") << "rfc2217";
    }

    void the_device_server_stopped_while_open_is_a_lost_device() {
        QFETCH(QString, scheme);
        Rig rig;
        START_OR_SKIP(rig, {}, scheme.toLatin1().constData());
        QCOMPARE(rig.library->open(Port), int(Result::Ok));
        QCOMPARE(rig.library->ioctl(Port, BaudCode9600, Global::DataBits8), int(Result::Ok));
        QVERIFY(!rig.library->isLost(Port));
        rig.server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(rig.library->isLost(Port), ReplyMs);
        QCOMPARE(rig.library->write(Port, "\x01", 1), int(Result::DeviceLost));
        QVERIFY(rig.ask(ReadStation, NoReplyMs, 1).isEmpty());
        rig.library->close(Port);
        QCOMPARE(rig.library->open(Port), int(Result::OpenFailed));
        QVERIFY2(rig.library->openFailure(Port).contains(QStringLiteral("127.0.0.1:")),
                 qPrintable(rig.library->openFailure(Port)));
    }
};

QTEST_GUILESS_MAIN(tst_Ser2NetEndToEnd)
#include "tst_ser2net_e2e.moc"
