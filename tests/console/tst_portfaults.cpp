// The port panel when the line fails: a device that goes away.
#include <QtTest>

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
    return !f.button("cmdClosePort")->isEnabled();
}

}  // namespace

class PortFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void an_unplugged_adapter_is_reported_once_and_the_panel_closes() {
        ConsoleFixture f;
        f.open();
        f.openPort();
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
        f.clock.advance(50);
        f.serial.addPort(1);
        f.click("cmdOpenPort");
        QVERIFY(f.window->oComm().PortOpen());
        QVERIFY(f.serial.isOpen(1));
        f.clock.advance(1000);
        QCOMPARE(f.messages.shown.size(), 1);
    }

    void closing_by_hand_is_not_reported_as_a_loss() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        f.click("cmdClosePort");
        f.serial.unplug(1);
        f.clock.advance(1000);
        QVERIFY(f.messages.shown.isEmpty());
    }
};

QTEST_MAIN(PortFaultsTest)
#include "tst_portfaults.moc"
