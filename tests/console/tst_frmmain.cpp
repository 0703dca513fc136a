/*
 * Checks the main window through its widgets: the port and baud lists, the panel's open and closed
 * states, the settings kept between runs, the messages shown and the growth of the monitor log.
 * ConsoleFixture supplies fake ports, settings and message boxes, and they outlive the window, so
 * a test can close the window and open it again as a second run. The settings hold list indexes as
 * text, not port numbers or baud rates. Stored values must therefore be set before open(), which
 * reads them to choose the list entries.
 */
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include "console/portpanel.h"
#include "platform/appinfo.h"
#include "support/consolefixture.h"

using namespace tq;
using namespace tq::test;

class MainWindowTest : public QObject {
    Q_OBJECT

    static QStringList entries(QComboBox* list) {
        // Reads the list in display order, so a comparison covers the sorting as well as the
        // names.
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }

private slots:
    // With nothing stored, both lists fall back to entry 0. Ports 3 and 12 show that the entries
    // follow the ports present and are not a fixed run from COM1.
    void first_run_selects_the_first_port_and_300_baud() {
        ConsoleFixture f({3, 12});
        frmMain& w = f.open();
        QCOMPARE(entries(f.list("ComboPort")), QStringList({"COM3", "COM12"}));
        QCOMPARE(f.list("ComboPort")->currentIndex(), 0);
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("300"));
        QCOMPARE(f.list("StopBit")->currentText(), QStringLiteral("1"));
        QCOMPARE(f.list("Parity")->currentText(), QStringLiteral("None"));
        QVERIFY(w.AllowMonitor());
        QVERIFY(f.messages.shown.isEmpty());
        QCOMPARE(w.monitor().text(), QStringLiteral("本软件不支持43000波特率\r\n"));
    }

    void window_has_its_title_size_and_panels() {
        ConsoleFixture f;
        frmMain& w = f.open();
        QCOMPARE(w.windowTitle(), QStringLiteral("TQ7420 调试软件 ") + MakerWebAddress() + " V1.0");
        QCOMPARE(w.size(), QSize(716, 653));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which the
        // fixed positions checked below depend on.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(f.child<QLabel>("Label5")->text(), QStringLiteral("TQ7420调试软件"));
        QCOMPARE(f.child<QGroupBox>("StopBits")->title(), QStringLiteral("通迅口"));
        QCOMPARE(f.child<QGroupBox>("StopBits")->geometry(), QRect(16, 56, 254, 73));
        QCOMPARE(f.child<QWidget>("txtMonitor")->geometry(), QRect(16, 536, 670, 107));
        QCOMPARE(f.button("Command23")->geometry(), QRect(608, 528, 55, 22));
        QVERIFY(f.button("Command1")->isHidden());
        QCOMPARE(f.list("Combt")->toolTip(), QStringLiteral("不支持43000"));
        QCOMPARE(f.list("Combt")->count(), 12);
        QStringList captions;
        // Only direct children are collected, so a group box nested inside another panel would not
        // be found.
        for (QGroupBox* box : w.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
            captions << box->title();
        // Each caption is passed on as the failure text, so a missing panel is named in the test
        // output.
        for (const char* caption :
             {"通道选择", "地址", "型号选择", "ID", "继电器输出设置", "四路实时温度", "站地址设置",
              "波特率", "停止位", "设备温度", "校验", "偏移值", "输入类型", "通道使能"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
    }

    // The second entry is COM12, so the window has to go from index 1 to port 12 and must not use
    // the index as a port number. The baud rate is translated too: entry 5 is 9600 and reaches the
    // driver as code 12.
    void opening_the_second_entry_opens_its_port() {
        ConsoleFixture f({3, 12});
        frmMain& w = f.open();
        f.list("ComboPort")->setCurrentIndex(1);
        f.list("Combt")->setCurrentIndex(5);
        f.click("cmdOpenPort");
        QVERIFY(w.oComm().PortOpen());
        QVERIFY(f.serial.isOpen(12));
        QCOMPARE(f.serial.lastBaudCode(), 12);  // 9600 baud
    }

    // 43000 and 56000 stand in the list as entries 8 and 9 but cannot be opened, so they serve as
    // failures that need no broken port.
    void port_panel_shows_closed_and_open_states_data() {
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<bool>("opens");
        QTest::newRow("9600 opens") << 5 << true;
        QTest::newRow("43000 has no rate code") << 8 << false;
        QTest::newRow("56000 has no rate code") << 9 << false;
    }
    void port_panel_shows_closed_and_open_states() {
        QFETCH(int, baudIndex);
        QFETCH(bool, opens);
        ConsoleFixture f;
        f.open();
        auto enabled = [&f](const char* name) { return f.child<QWidget>(name)->isEnabled(); };
        // These are the controls that follow the port's state together: free while it is closed
        // and locked while it is open, so the line settings cannot change under an open port.
        const char* lineLists[] = {"Combt", "StopBit", "Parity", "Command1"};

        QVERIFY(enabled("ComboPort") && enabled("cmdOpenPort") && !enabled("cmdClosePort"));
        for (const char* name : lineLists) QVERIFY(enabled(name));

        // A failed open leaves the panel closed, with the lists free (and says
        // why: tst_portpanel).
        f.list("Combt")->setCurrentIndex(baudIndex);
        f.click("cmdOpenPort");
        QCOMPARE(f.window->oComm().PortOpen(), opens);
        QCOMPARE(enabled("ComboPort"), !opens);
        QCOMPARE(enabled("cmdOpenPort"), !opens);
        QCOMPARE(enabled("cmdClosePort"), opens);
        for (const char* name : lineLists) QVERIFY2(enabled(name) == !opens, name);
        // A failed open shows one message and a successful one shows none.
        QCOMPARE(f.messages.shown.size(), opens ? 0 : 1);
        // The choice is stored even when the open fails: after trying 43000 the setting reads 8.
        // The default "-" tells a missing key from a stored 0.
        QCOMPARE(f.settings.value("Config", "Baudrate", "-"), QString::number(baudIndex));
        QCOMPARE(f.settings.value("Config", "ComPort", "-"), QStringLiteral("0"));

        if (opens) {
            f.click("cmdClosePort");
            QVERIFY(!f.window->oComm().PortOpen());
            QVERIFY(enabled("ComboPort") && enabled("cmdOpenPort") && !enabled("cmdClosePort"));
            for (const char* name : lineLists) QVERIFY(enabled(name));
        }
    }

    void port_and_baud_rate_are_kept_for_the_next_run() {
        ConsoleFixture f({3, 12});
        f.open();
        f.list("ComboPort")->setCurrentIndex(1);
        f.list("Combt")->setCurrentIndex(6);
        f.click("cmdOpenPort");
        // Closing the window has to release COM12 as well, or the second run would start with the
        // port still taken.
        f.closeWindow();
        QVERIFY(!f.serial.isOpen(12));

        f.open();
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM12"));
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("19200"));
    }

    // Two ports give indexes 0 and 1, and twelve rates give 0 to 11. The two settings differ when
    // a whole number is out of range: a port index selects nothing, a baud index falls back to 0.
    // Text that is no whole number, or one too large, counts as absent and gives 0 for both, while
    // blanks around a number are accepted, as " 1 " shows.
    void stored_values_are_read_safely_data() {
        QTest::addColumn<QString>("comPort");
        QTest::addColumn<QString>("baudrate");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("within range") << "1"
                                      << "11" << 1 << 11;
        QTest::newRow("port beyond the list selects none") << "3"
                                                           << "2" << -1 << 2;
        QTest::newRow("negative port selects none") << "-1"
                                                    << "0" << -1 << 0;
        QTest::newRow("not whole numbers count as absent") << "1.5"
                                                           << "abc" << 0 << 0;
        QTest::newRow("baud beyond the list counts as absent") << " 1 "
                                                               << "12" << 1 << 0;
        QTest::newRow("huge numbers count as absent") << "99999999999"
                                                      << "-99999999999" << 0 << 0;
    }
    void stored_values_are_read_safely() {
        QFETCH(QString, comPort);
        QFETCH(QString, baudrate);
        QFETCH(int, portIndex);
        QFETCH(int, baudIndex);
        ConsoleFixture f({1, 2});
        f.settings.setValue("Config", "ComPort", comPort);
        f.settings.setValue("Config", "Baudrate", baudrate);
        f.open();
        QCOMPARE(f.list("ComboPort")->currentIndex(), portIndex);
        QCOMPARE(f.list("Combt")->currentIndex(), baudIndex);
    }

    // Index 3 lies beyond the two ports, so nothing is selected. The click must neither reach the
    // driver nor replace the stored 3, which can be valid again once more ports are present.
    void open_does_nothing_without_a_selected_port() {
        ConsoleFixture f({1, 2});
        f.settings.setValue("Config", "ComPort", "3");
        f.open();
        // Drops whatever opening the window recorded, so the check below sees only the click.
        f.serial.clearCalls();
        f.click("cmdOpenPort");
        QVERIFY(f.serial.calls().isEmpty());
        QCOMPARE(f.settings.value("Config", "ComPort", ""), QStringLiteral("3"));
    }

    void no_port_warns_and_still_applies_the_stored_baud_rate() {
        // The empty list is given explicitly because a fixture built without arguments has port 1.
        ConsoleFixture f(QList<int>{});
        f.settings.setValue("Config", "Baudrate", "7");
        f.open();
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.shown[0].text, QStringLiteral("未发现串口!"));
        QCOMPARE(f.messages.shown[0].title, QStringLiteral("警告"));
        QCOMPARE(f.messages.shown[0].icon, MessageIcon::Information);
        QCOMPARE(f.list("ComboPort")->count(), 0);
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("38400"));
        f.serial.clearCalls();
        f.click("cmdOpenPort");
        QVERIFY(f.serial.calls().isEmpty());
    }

    // A port without access rights is still listed and raises no message at startup; the reason
    // comes only when the user tries to open it. The text names the device path, not COM3, since
    // that is what the user has to look for.
    void a_port_that_refuses_the_user_is_listed_and_open_says_to_join_dialout() {
        ConsoleFixture f({1});
        f.serial.denyPort(3);
        f.serial.setDeviceName(3, QStringLiteral("/dev/ttyUSB0"));
        frmMain& w = f.open();
        QCOMPARE(entries(f.list("ComboPort")), QStringList({"COM1", "COM3"}));
        QVERIFY(f.messages.shown.isEmpty());

        f.list("ComboPort")->setCurrentIndex(1);
        f.list("Combt")->setCurrentIndex(5);
        f.click("cmdOpenPort");
        QVERIFY(!w.oComm().PortOpen());
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.shown[0].text,
                 QStringLiteral("没有权限打开 /dev/ttyUSB0：请把用户加入 dialout 组"));
        QCOMPARE(f.messages.shown[0].title, ApplicationTitle());
        QCOMPARE(f.messages.shown[0].icon, MessageIcon::Warning);
        // Otherwise as any port that does not open.
        QVERIFY(f.child<QWidget>("cmdOpenPort")->isEnabled());
        QVERIFY(!f.child<QWidget>("cmdClosePort")->isEnabled());
        QCOMPARE(f.settings.value("Config", "ComPort", "-"), QStringLiteral("1"));
    }

    // Clearing leaves one space, and the next entry is appended behind it. The first line then
    // reads " 发送: " with a leading space, so a search for the plain heading would miss it.
    void clr_leaves_a_space_before_the_next_line() {
        ConsoleFixture f;
        frmMain& w = f.open();
        f.openPort();
        f.click("Command23");
        QCOMPARE(w.monitor().text(), QStringLiteral(" "));
        w.SendCommand("01 03 00 1E 00 01");
        QCOMPARE(f.monitorLines().first(), QStringLiteral(" 发送: "));
    }

    // Replacing the whole text for each entry would grow slower with the log and lose the view's
    // position. The change signal gives the position and the number of characters removed, so a
    // pure append removes 0 and starts at the end.
    void appending_never_rewrites_the_log() {
        ConsoleFixture f;
        frmMain& w = f.open();
        for (int i = 0; i < 200; ++i) w.AppendMonitor(QStringLiteral("line %1").arg(i));
        QTextDocument* document = w.monitor().document();
        int removed = -1;
        int at = -1;
        const int lengthBefore = document->characterCount();
        connect(document, &QTextDocument::contentsChange, this, [&](int from, int rem, int) {
            removed = rem;
            at = from;
        });
        w.AppendMonitor(QStringLiteral("接收: \r\n01 02"));
        QCOMPARE(removed, 0);
        // The character count includes the document's final paragraph mark, so the end of the text
        // lies one before it.
        QCOMPARE(at, lengthBefore - 1);
        // The entry was passed without a closing line break, so the empty last line shows that
        // AppendMonitor adds one.
        QCOMPARE(f.monitorLines().mid(f.monitorLines().size() - 3),
                 QStringList({"接收: ", "01 02", ""}));
    }

    void closing_the_window_closes_the_open_port() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        f.closeWindow();
        QVERIFY(!f.serial.isOpen(1));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_frmmain.moc"
