// The port panel: what each port stands for, an open that fails, a device that goes away.
#include <QtTest>

#include "console/portmessages.h"
#include "platform/appinfo.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

namespace {

// The panel's closed state: the port can be chosen and opened, the line
// settings can be changed, "关闭" is off.
bool panelIsClosed(const ConsoleFixture& f) {
    for (const char* name : {"ComboPort", "cmdOpenPort", "Combt", "StopBit", "Parity", "Command1"})
        if (!f.child<QWidget>(name)->isEnabled()) return false;
    // Both halves are needed: without this one, a panel with every control enabled would pass as
    // closed.
    return !f.button("cmdClosePort")->isEnabled();
}

}  // namespace

// Each test builds its own ConsoleFixture, so faults, messages and clock time don't carry over.
// QtTest runs a slot ending in _data first, then the slot of the same name without that ending
// once per row.
class PortPanelTest : public QObject {
    Q_OBJECT

private slots:
    void each_port_entry_names_its_device_in_its_tooltip() {
        // The numbers 3 and 33 share a digit and each port gets a different device, so a mix-up
        // between the two entries would show in the tooltips.
        ConsoleFixture f({3, 33});
        f.serial.setDeviceName(3, QStringLiteral("/dev/ttyUSB2"));
        f.serial.setDeviceName(33, QStringLiteral("/dev/ttyS0"));
        f.open();
        QComboBox* ports = f.list("ComboPort");
        QCOMPARE(ports->count(), 2);
        QCOMPARE(ports->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("COM3 = /dev/ttyUSB2"));
        QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("COM33 = /dev/ttyS0"));
        QVERIFY(ports->toolTip().isEmpty());  // the list itself keeps no tooltip
    }

    void open_failure_text_names_port_device_and_reason_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("openResult");
        QTest::addColumn<SerialLibrary::Error>("error");
        QTest::addColumn<QString>("text");
        using E = SerialLibrary::Error;
        const QString dev = QStringLiteral("/dev/ttyUSB0");
        // Open result 3 gives the rate text although the error is None. With result 1, as in the
        // rows below, the error picks the text.
        QTest::newRow("rate not in the table")
            << dev << 3 << E::None << "无法打开 COM3 (/dev/ttyUSB0)：不支持该波特率";
        QTest::newRow("rate the device refuses")
            << dev << 1 << E::UnsupportedRate << "无法打开 COM3 (/dev/ttyUSB0)：不支持该波特率";
        QTest::newRow("no device")
            << dev << 1 << E::NoDevice << "无法打开 COM3 (/dev/ttyUSB0)：设备不存在";
        QTest::newRow("busy") << dev << 1 << E::Busy << "无法打开 COM3 (/dev/ttyUSB0)：设备被占用";
        QTest::newRow("permission") << dev << 1 << E::PermissionDenied
                                    << "没有权限打开 /dev/ttyUSB0：请把用户加入 dialout 组";
        QTest::newRow("other") << dev << 1 << E::Other << "无法打开 COM3 (/dev/ttyUSB0)：未知错误";
        const QString server = QStringLiteral("rfc2217://10.0.0.5:4001");
        QTest::newRow("a device server's other baud rate")
            << server << 1 << E::RemoteRateDiffers
            << "无法打开 COM3 (rfc2217://10.0.0.5:4001)：设备服务器应答的波特率与所设的不同";
        // The 1000 ms is part of the expected text, so a message with another waiting time needs a
        // change here too.
        QTest::newRow("a silent device server")
            << server << 1 << E::RemoteSilent
            << "无法打开 COM3 (rfc2217://10.0.0.5:4001)：设备服务器未在 1000 ms 内应答串口设置";
        QTest::newRow("a device server that closes")
            << server << 1 << E::RemoteClosed
            << "无法打开 COM3 (rfc2217://10.0.0.5:4001)：设备服务器关闭了连接";
        QTest::newRow("a device server without RFC 2217")
            << server << 1 << E::RemoteRefused
            << "无法打开 COM3 (rfc2217://10.0.0.5:4001)：设备服务器不接受 RFC 2217 串口设置";
        // An empty device drops the parentheses as a whole. In the permission text, which
        // otherwise names the device alone, the port name takes the device's place.
        QTest::newRow("port without device")
            << QString() << 1 << E::NoDevice << "无法打开 COM3：设备不存在";
        QTest::newRow("permission without device") << QString() << 1 << E::PermissionDenied
                                                   << "没有权限打开 COM3：请把用户加入 dialout 组";
    }
    void open_failure_text_names_port_device_and_reason() {
        QFETCH(QString, device);
        QFETCH(int, openResult);
        QFETCH(SerialLibrary::Error, error);
        QFETCH(QString, text);
        QCOMPARE(OpenFailureText(QStringLiteral("COM3"), device, openResult, error), text);
    }

    void a_failed_open_says_why_once_and_leaves_the_panel_closed_data() {
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<QString>("failing");  // the library call that fails, if any
        QTest::addColumn<SerialLibrary::Error>("reason");
        QTest::addColumn<QString>("text");
        using E = SerialLibrary::Error;
        // No library call has to fail for this row and the next: the rates at positions 8 and 9
        // are refused by themselves.
        QTest::newRow("43000") << 8 << QString() << E::None
                               << "无法打开 COM3 (/dev/ttyUSB0)：不支持该波特率";
        QTest::newRow("56000") << 9 << QString() << E::None
                               << "无法打开 COM3 (/dev/ttyUSB0)：不支持该波特率";
        QTest::newRow("busy port")
            << 5 << "open" << E::Busy << "无法打开 COM3 (/dev/ttyUSB0)：设备被占用";
        QTest::newRow("no permission") << 5 << "open" << E::PermissionDenied
                                       << "没有权限打开 /dev/ttyUSB0：请把用户加入 dialout 组";
        QTest::newRow("rate refused by the device")
            << 5 << "ioctl" << E::UnsupportedRate << "无法打开 COM3 (/dev/ttyUSB0)：不支持该波特率";
        // "unplug" is not a library call. The test body handles it in a branch of its own, which
        // doesn't use the reason.
        QTest::newRow("unplugged since the start")
            << 5 << "unplug" << E::None << "无法打开 COM3 (/dev/ttyUSB0)：设备不存在";
    }
    void a_failed_open_says_why_once_and_leaves_the_panel_closed() {
        QFETCH(int, baudIndex);
        QFETCH(QString, failing);
        QFETCH(SerialLibrary::Error, reason);
        QFETCH(QString, text);
        ConsoleFixture f({3});
        f.serial.setDeviceName(3, QStringLiteral("/dev/ttyUSB0"));
        f.open();
        if (failing == QLatin1String("unplug")) {
            f.serial.unplug(3);
        } else if (!failing.isEmpty()) {
            f.serial.failOn(failing);
            f.serial.setFailureReason(reason);
        }

        f.list("Combt")->setCurrentIndex(baudIndex);
        f.click("cmdOpenPort");
        QVERIFY(!f.window->oComm().PortOpen());
        QCOMPARE(f.messages.texts(), QStringList{text});
        QCOMPARE(f.messages.shown[0].title, ApplicationTitle());
        QVERIFY(panelIsClosed(f));
        // Moving the clock on gives anything timed the chance to repeat the message; the count
        // must stay at 1.
        f.clock.advance(1000);
        QCOMPARE(f.messages.shown.size(), 1);

        // With the fault gone and 9600 chosen, "打开" opens.
        f.serial.clearFailures();
        f.serial.addPort(3);
        // The 43000 and 56000 rows need this change: clearFailures can't cure them, as their fault
        // is the chosen rate.
        f.list("Combt")->setCurrentIndex(5);
        f.click("cmdOpenPort");
        QVERIFY(f.window->oComm().PortOpen());
        QCOMPARE(f.messages.shown.size(), 1);
    }

    void an_unplugged_adapter_is_reported_once_and_the_panel_closes() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        // Starts as false, so the test also fails if no message is shown at all. The callback
        // samples the panel at the moment of the message: the port must already be closed then,
        // not just afterwards.
        bool closedWhileShown = false;
        f.messages.onShow = [&](const RecordingMessageSink::Shown&) {
            closedWhileShown = panelIsClosed(f) && !f.window->oComm().PortOpen();
        };

        f.serial.unplug(1);
        f.clock.advance(50);  // the next poll
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("串口连接已断开，请重新打开")});
        QCOMPARE(f.messages.shown[0].title, ApplicationTitle());
        QVERIFY(closedWhileShown);
        QVERIFY(!f.serial.isOpen(1));

        // Polls go on while the adapter stays away: no second message.
        f.clock.advance(10000);
        QCOMPARE(f.messages.shown.size(), 1);
        QVERIFY(panelIsClosed(f));
    }

    void open_after_the_adapter_is_back_opens_the_port_again() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        f.serial.unplug(1);
        // The poll has to notice the loss before the adapter comes back, so that "打开" is clicked
        // on a closed panel.
        f.clock.advance(50);
        f.serial.addPort(1);
        f.click("cmdOpenPort");
        QVERIFY(f.window->oComm().PortOpen());
        QVERIFY(f.serial.isOpen(1));
        f.clock.advance(1000);
        // The one message is the loss itself. Reopening adds none, and the polls of the next 1000
        // ms don't take the new connection for lost.
        QCOMPARE(f.messages.shown.size(), 1);
    }

    void open_after_an_unplug_with_the_adapter_still_away_says_it_is_absent() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        f.serial.unplug(1);
        f.clock.advance(50);
        f.click("cmdOpenPort");
        // The loss comes from the poll, the failed open from the click, in this order. No device
        // name was set for COM1, so its text has no parentheses.
        QCOMPARE(f.messages.texts(), QStringList({QStringLiteral("串口连接已断开，请重新打开"),
                                                  QStringLiteral("无法打开 COM1：设备不存在")}));
        QVERIFY(panelIsClosed(f));
    }

    void closing_by_hand_is_not_reported_as_a_loss() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        // The order matters: the port is closed before the adapter goes, so the polls have no open
        // port to lose.
        f.click("cmdClosePort");
        f.serial.unplug(1);
        f.clock.advance(1000);
        QVERIFY(f.messages.shown.isEmpty());
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output is included after it; without that
// include the link fails for want of the meta-object.
QTEST_MAIN(PortPanelTest)
#include "tst_portpanel.moc"
