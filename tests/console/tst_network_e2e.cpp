// The console through a device server, in real time: the window on the
// programs' serial library with COM1 mapped to ser2net (tcp:// or
// rfc2217://), ser2net's serial side the simulator's pseudo-terminal. The
// simulator answers only at its own line settings, so a reply after a change
// in the port panel proves that the change reached its line.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
#include "platform/systemclock.h"
#include "protocol/baudrates.h"
#include "serial/ccomm.h"
#include "serial/compositeseriallibrary.h"
#include "serial/portmap.h"
#include "sim/modulesettings.h"
#include "sim/statefile.h"
#include "support/recordingplatform.h"
#include "support/ser2netprocess.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq;
using namespace tq::test;

namespace {

constexpr int kReplyMs = 3000;    // a reply reaches its box, 200 ms of network allowance included
constexpr int kNoReplyMs = 1500;  // well past the time a reply would take

class Rig {
public:
    ~Rig() {
        if (window) window->close();
        window.reset();
        serial.reset();
        server.stop();
        sim.stop();
    }

    // The module at `baudCode` and `stopBitsCode` (its memory preset in a
    // state file), ser2net in front of it at 9600 8N1 on both ports.
    bool start(const char* scheme, int baudCode, int stopBitsCode, QString* why) {
        sim::ModuleSettings settings = sim::ModuleSettings::Defaults(sim::ModuleModel::R);
        settings.serial.baudCode = baudCode;
        settings.serial.stopBitsCode = stopBitsCode;
        const QString state = sim.path(QStringLiteral("state.json"));
        if (!sim::StateFile(state).save(settings, 0x1234, why)) return false;
        if (!sim.start({QStringLiteral("--state"), state}, why)) return false;
        if (!server.start(sim.link(), QStringLiteral("9600n81"), QStringLiteral("9600n81"), why))
            return false;
        const QString url =
            QLatin1String(scheme) == QLatin1String("tcp") ? server.rawUrl() : server.rfc2217Url();
        serial = MakeSerialLibrary(PortMap::fromText(QStringLiteral("COM1=") + url), clock);
        window = CreateConsoleWindow(ConsoleServices{*serial, clock, settings_, messages});
        window->show();
        return true;
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("the window has no child named %s", name);
        return found;
    }
    QString shown(const char* name) const {
        if (auto* edit = window->findChild<QLineEdit*>(QLatin1String(name))) return edit->text();
        return child<QComboBox>(name)->currentText();
    }
    QString monitorText() const { return window->monitor().text(); }
    QString describe(const QString& step) const {
        return step + QStringLiteral("\n--- monitor box:\n") + monitorText().right(400) +
               QStringLiteral("\n--- simulator:\n") + sim.log().right(400) +
               QStringLiteral("\n--- ser2net:\n") + server.log().right(200);
    }
    void click(const char* name) {
        QPushButton* b = child<QPushButton>(name);
        QVERIFY2(b->isEnabled(), qPrintable(describe(QStringLiteral("%1 is disabled").arg(name))));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const char* listName, const QString& item) {
        QComboBox* l = child<QComboBox>(listName);
        const int index = l->findText(item);
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 has no item %2").arg(listName, item)));
        l->setCurrentIndex(index);
    }
    void type(const char* boxName, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(boxName);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }
    void openPort(const QString& baud, const QString& stopBits) {
        STEP(choose("ComboPort", QStringLiteral("COM1")));
        STEP(choose("Combt", baud));
        STEP(choose("StopBit", stopBits));
        STEP(choose("Parity", QStringLiteral("None")));
        STEP(click("cmdOpenPort"));
        QVERIFY2(window->oComm().PortOpen(),
                 qPrintable(describe(QStringLiteral("open COM1 at %1, %2 stop bits: %3")
                                         .arg(baud, stopBits, serial->openFailure(1)))));
    }
    void closePort() {
        STEP(click("cmdClosePort"));
        QVERIFY(!window->oComm().PortOpen());
    }
    // The station address read: answered (true) or not, within its bound.
    // Pressed a second time when the first goes unanswered: the device server
    // applies new line settings to its serial side on its own schedule, and
    // on a busy machine the first request can reach the line before them.
    bool stationAnswered() {
        for (int press = 0; press < 2; ++press) {
            click("Command20");
            if (QTest::qWaitFor([this] { return shown("fhGPRSaddr") == QStringLiteral("1"); },
                                kReplyMs))
                return true;
        }
        return false;
    }
    bool stationSilent() {
        click("Command20");
        QTest::qWait(kNoReplyMs);
        return shown("fhGPRSaddr") == QStringLiteral(" ");
    }

    SimProcess sim;
    Ser2NetProcess server;
    SystemClock clock;
    std::unique_ptr<SerialLibrary> serial;
    MemorySettingsStore settings_;
    RecordingMessageSink messages;
    std::unique_ptr<frmMain> window;
};

constexpr int BaudCode19200 = BaudCode9600 + 1;  // the module's codes
constexpr int StopBitsTwo = 2;

}  // namespace

class NetworkEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void a_technician_reads_the_module_through_raw_tcp() {
        Rig rig;
        START_OR_SKIP(rig, "tcp", BaudCode9600, 0);
        QCOMPARE(rig.child<QComboBox>("ComboPort")->count(), 1);  // listed without connecting
        STEP(rig.openPort(QStringLiteral("9600"), QStringLiteral("1")));
        STEP(rig.type("Slaveaddr", QStringLiteral("1")));
        QVERIFY2(rig.stationAnswered(), qPrintable(rig.describe(QStringLiteral("station read"))));
        QVERIFY(rig.monitorText().contains(QStringLiteral("01 03 02 00 01 79 84")));
    }

    void the_port_panels_baud_rate_and_stop_bits_reach_the_line_through_rfc2217() {
        Rig rig;
        START_OR_SKIP(rig, "rfc2217", BaudCode19200, StopBitsTwo);
        STEP(rig.openPort(QStringLiteral("9600"), QStringLiteral("1")));
        STEP(rig.type("Slaveaddr", QStringLiteral("1")));
        QVERIFY2(rig.stationSilent(), qPrintable(rig.describe(QStringLiteral("9600, 1 stop bit"))));
        STEP(rig.closePort());
        STEP(rig.openPort(QStringLiteral("19200"), QStringLiteral("1")));
        QVERIFY2(rig.stationSilent(),
                 qPrintable(rig.describe(QStringLiteral("19200, 1 stop bit"))));
        STEP(rig.closePort());
        STEP(rig.openPort(QStringLiteral("19200"), QStringLiteral("2")));
        QVERIFY2(rig.stationAnswered(),
                 qPrintable(rig.describe(QStringLiteral("19200, 2 stop bits"))));
    }

    void a_relay_limit_of_ff_bytes_crosses_telnet_both_ways() {
        Rig rig;
        START_OR_SKIP(rig, "rfc2217", BaudCode9600, 0);
        STEP(rig.openPort(QStringLiteral("9600"), QStringLiteral("1")));
        STEP(rig.type("Slaveaddr", QStringLiteral("1")));
        STEP(rig.choose("DACch", QStringLiteral("RY1")));
        STEP(rig.type("ADCOUT1_L", QStringLiteral("-0.1")));
        STEP(rig.click("Command53"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return rig.monitorText().contains(
                             QStringLiteral("接收: \r\n01 06 03 C0 FF FF 88 02"));
                     },
                     kReplyMs),
                 qPrintable(rig.describe(QStringLiteral("lower limit -0.1"))));
        rig.child<QLineEdit>("ADCOUT1_L")->clear();
        STEP(rig.click("Command52"));
        QVERIFY2(QTest::qWaitFor([&] { return rig.shown("ADCOUT1_L") == QStringLiteral("-0.1"); },
                                 kReplyMs),
                 qPrintable(rig.describe(QStringLiteral("lower limit read back"))));
        QVERIFY(rig.monitorText().contains(QStringLiteral("01 03 02 FF FF B9 F4")));
    }

    void the_device_server_stopped_while_the_port_is_open_is_a_lost_device() {
        Rig rig;
        START_OR_SKIP(rig, "rfc2217", BaudCode9600, 0);
        STEP(rig.openPort(QStringLiteral("9600"), QStringLiteral("1")));
        QVERIFY(!rig.serial->isLost(1));
        rig.server.stop();
        QVERIFY2(QTest::qWaitFor([&] { return rig.serial->isLost(1); }, kReplyMs),
                 qPrintable(rig.describe(QStringLiteral("server stopped"))));
        // Nothing reconnects by itself; a fresh open names the server it cannot reach.
        STEP(rig.closePort());
        STEP(rig.click("cmdOpenPort"));
        QVERIFY(!rig.window->oComm().PortOpen());
        QVERIFY2(rig.serial->openFailure(1).contains(QStringLiteral("127.0.0.1:")),
                 qPrintable(rig.serial->openFailure(1)));
    }
};

QTEST_MAIN(NetworkEndToEndTest)
#include "tst_network_e2e.moc"
