// 工具 → 温度曲线… over the fake line, against the simulator's module, on virtual time.
#include <QAction>
#include <QCloseEvent>
#include <QtTest>

#include "app/consolemenus.h"
#include "app/translations.h"
#include "commands/moduleoperation.h"
#include "commands/trendcommand.h"
#include "console/replycodes.h"
#include "console/replydispatcher.h"
#include "platform/clock.h"
#include "support/consolefixture.h"
#include "support/simulatedmodules.h"
#include "trend/trendwindow.h"

using namespace tq;
using namespace tq::test;

namespace {

// Station 1: the eight tenths, the hardware ID's read (Command29) and its reply.
const QByteArray kReadTenths = QByteArray::fromHex("010300280008c404");
const QByteArray kReadId = QByteArray::fromHex("010300210001d400");
const QByteArray kIdReply = QByteArray::fromHex("0103021234b533");

// The window on a fake line with a simulated module behind it. `module` is built from the clock
// and serial line inside `f`, so it must stay declared after `f`.
struct TrendRig {
    ConsoleFixture f;
    SimulatedModules module{f.clock, f.serial};

    TrendRig() { f.openReady(QStringLiteral("1")); }
    ConsoleMenus& menus() const { return MenusOf(*f.frame); }
    TrendWindow* trend() const { return menus().trend().trendWindow(); }
    void openTrend() {
        f.action("actTrend")->trigger();
        QVERIFY(trend());
    }
    // Closing alone does not delete the window at once. The clock first runs past the round in
    // flight, then the deferred deletions are delivered by hand, since no event loop does it here.
    // After that trend() can be checked for null.
    void closeTrend() {
        trend()->close();
        f.clock.advance(500);  // the round in flight ends
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cuts the two CRC bytes off the given frame, has them added again by WithCrc, and counts the
    // result in the written bytes. The argument must therefore be a whole frame: the eight bytes
    // of kReadId are cut to 01 03 00 21 00 01 first.
    qsizetype count(const QByteArray& request) const {
        return f.serial.written().count(WithCrc(request.left(request.size() - 2)));
    }
};

}  // namespace

// Times are virtual and move only through advance(). Rounds start when the trend opens and follow
// at one-second steps, so the expected counts come from adding up a test's advances.
class TrendMenuTest : public QObject {
    Q_OBJECT

private slots:
    void the_entry_needs_an_open_port_and_a_free_link() {
        ConsoleFixture f;
        SimulatedModules module(f.clock, f.serial);
        f.open();
        QAction* entry = f.action("actTrend");
        QCOMPARE(entry->text(), QStringLiteral("温度曲线…"));
        QVERIFY(!entry->isEnabled());
        f.openPort();
        f.setStation(QStringLiteral("1"));
        QVERIFY(entry->isEnabled());
        // Not while a configuration operation holds the link.
        QTemporaryDir dir;
        f.files.savePath = dir.filePath(QStringLiteral("module.json"));
        f.action("actSaveConfig")->trigger();
        QVERIFY(MenusOf(*f.frame).operation().isRunning());
        QVERIFY(!entry->isEnabled());
        // Limits the loop to 60 s of virtual time. An operation that never ends then fails the
        // check after the loop instead of hanging the test.
        const qint64 until = f.clock.now() + 60000;
        while (MenusOf(*f.frame).operation().isRunning() && f.clock.now() < until)
            f.clock.advance(10);
        QVERIFY(entry->isEnabled());
        f.click("cmdClosePort");
        QVERIFY(!entry->isEnabled());
    }

    void while_the_trend_is_open_the_configuration_entries_are_disabled() {
        TrendRig rig;
        rig.openTrend();
        for (const char* name : {"actTrend", "actSaveConfig", "actCompareConfig",
                                 "actRestoreConfig", "actAutoDetect", "actRefreshPorts"})
            QVERIFY2(!rig.f.action(name)->isEnabled(), name);
        // An entry that stays enabled shows that the trend blocks the listed entries and not the
        // whole menu.
        QVERIFY(rig.f.action("actSaveMonitorLog")->isEnabled());
        rig.closeTrend();
        for (const char* name : {"actTrend", "actSaveConfig", "actCompareConfig"})
            QVERIFY2(rig.f.action(name)->isEnabled(), name);
    }

    void opening_the_trend_lends_the_link_polls_and_logs_the_frames() {
        TrendRig rig;
        rig.openTrend();
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LinkLent));
        QVERIFY(rig.trend()->poller().isRunning());
        // Stopping half a second after the fourth request leaves time for its reply, so sent and
        // answered rounds can both be compared with exactly 4.
        rig.f.clock.advance(3500);
        QCOMPARE(rig.count(kReadTenths), 4);  // at 0, 1, 2 and 3 s
        QCOMPARE(rig.trend()->poller().counters().answered, 4);
        QVERIFY(rig.trend()->chart().drawnPointCount(0) >= 4);
        const QStringList lines = rig.f.monitorLines();
        QCOMPARE(lines.count(QStringLiteral("01 03 00 28 00 08 C4 04")), 4);
        // The replies are logged; none was decoded into the window's boxes.
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("01 03 10 "); }));
        QVERIFY(rig.f.messages.texts().isEmpty());
    }

    void a_button_pressed_during_polling_is_sent_between_rounds_and_decoded() {
        TrendRig rig;
        // Sampled inside the module's callback, because the poller's state matters at the moment
        // the request arrives and may have changed by the time advance() returns. It starts false,
        // so a request that never arrives fails the check too.
        bool idleWhenSent = false;
        rig.module.onFrame = [&](const QByteArray& frame) {
            if (frame == kReadId) idleWhenSent = rig.trend()->poller().isIdle();
        };
        rig.openTrend();
        rig.f.clock.advance(1000);  // the second round's request has just gone
        QVERIFY(!rig.trend()->poller().isIdle());
        rig.f.click("Command29");
        QCOMPARE(rig.count(kReadId), 0);  // it waits for the round in flight
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LinkLent));
        rig.f.clock.advance(100);
        QCOMPARE(rig.count(kReadId), 1);
        QVERIFY(idleWhenSent);
        // The pending code moves from LinkLent to HardwareId for this one reply, which is how the
        // reply gets decoded into a box while polled replies are only logged.
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::HardwareId));
        rig.f.clock.advance(500);  // the reply, its 300 ms wait and its decode
        // The reply's data bytes 12 34 are 0x1234, which is 4660 in decimal.
        QCOMPARE(rig.f.box("random_ID")->text(), QStringLiteral("4660"));
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LinkLent));
        QVERIFY(rig.f.monitorLines().contains(QStringLiteral("01 03 02 12 34 B5 33")));
        // The next rounds follow, and every request had its reply.
        rig.f.clock.advance(2000);
        // The advances add up to 1000 + 100 + 500 + 2000 = 3600 ms, so rounds fell at 0, 1, 2 and
        // 3 s: the press cost no round.
        QCOMPARE(rig.count(kReadTenths), 4);
        const TrendCounters& n = rig.trend()->poller().counters();
        QCOMPARE(n.lost, 0);
        QCOMPARE(n.answered, n.sent);
        QVERIFY(rig.f.messages.texts().isEmpty());
    }

    // Both presses come at 1000 ms. The first is on the line by 1100 ms and the second by 1600 ms,
    // so two equal presses are queued and not merged into one.
    void presses_wait_in_order_each_for_the_end_of_the_one_before() {
        TrendRig rig;
        rig.openTrend();
        rig.f.clock.advance(1000);
        rig.f.click("Command29");
        rig.f.click("Command29");
        rig.f.clock.advance(100);
        QCOMPARE(rig.count(kReadId), 1);  // the second waits for the first's reply
        rig.f.clock.advance(500);
        QCOMPARE(rig.count(kReadId), 2);
        rig.f.clock.advance(500);
        QCOMPARE(rig.f.box("random_ID")->text(), QStringLiteral("4660"));
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LinkLent));
        rig.f.clock.advance(1000);
        QCOMPARE(rig.trend()->poller().counters().lost, 0);
    }

    void an_unanswered_press_gives_the_link_back_after_its_wait() {
        TrendRig rig;
        // Only the hardware ID's read goes unanswered. The polling requests still get their
        // replies, which keeps the two kinds of waiting apart.
        rig.module.silent = [](const QByteArray& frame) { return frame == kReadId; };
        rig.openTrend();
        rig.f.clock.advance(1000);
        rig.f.click("Command29");
        rig.f.clock.advance(3000);
        // One request after 3 s shows that an unanswered press is not repeated.
        QCOMPARE(rig.count(kReadId), 1);
        QVERIFY(rig.f.monitorLines().contains(ReplyDispatcher::NoReplyText()));
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LinkLent));
        QVERIFY(rig.count(kReadTenths) >= 4);
        // The press's missing reply is not counted as a lost polling round.
        QCOMPARE(rig.trend()->poller().counters().lost, 0);
    }

    void closing_the_trend_returns_the_link() {
        TrendRig rig;
        rig.openTrend();
        rig.f.clock.advance(1500);
        rig.closeTrend();
        QVERIFY(!rig.trend());
        QVERIFY(!rig.menus().trend().isHolding());
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LogOnly));
        QVERIFY(!rig.f.window->Timer1().isActive());
        // The reply timer has to be stopped and back at its normal interval, because the window's
        // own buttons use it again once the link is returned.
        QCOMPARE(rig.f.window->Timer1().interval(), ReplyDispatcher::ReplyWaitMs);
        // No more rounds; a later button goes out at once and is decoded as always.
        rig.f.serial.clearWritten();
        rig.f.clock.advance(3000);
        QCOMPARE(rig.f.serial.written().size(), 0);
        rig.f.click("Command29");
        // Checked before the clock moves: with the trend closed, the request goes out within the
        // click itself.
        QCOMPARE(rig.f.sentRequest(), QByteArray::fromHex("010300210001"));
        rig.f.clock.advance(500);
        QCOMPARE(rig.f.box("random_ID")->text(), QStringLiteral("4660"));
        QVERIFY(rig.f.action("actTrend")->isEnabled());
    }

    void a_lost_device_stops_polling_with_one_message() {
        TrendRig rig;
        rig.openTrend();
        rig.f.clock.advance(1500);
        // At 1500 ms the line is between two rounds, so the round due at 2000 ms is the first to
        // meet the missing port.
        rig.f.serial.unplug(1);
        rig.f.clock.advance(5000);
        QVERIFY(!rig.trend()->poller().isRunning());
        // The 5 s that passed had room for five more rounds. Comparing the whole list proves the
        // message came once and not per round.
        QCOMPARE(rig.f.messages.texts(), QStringList{QStringLiteral("串口连接已断开，请重新打开")});
        QVERIFY(rig.trend()->statusText().startsWith(QStringLiteral("串口连接已断开")));
        // The trend still holds the link until it is closed.
        QVERIFY(!rig.f.action("actTrend")->isEnabled());
        rig.closeTrend();
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LogOnly));
    }

    void closing_the_main_window_with_the_trend_open_is_clean() {
        TrendRig rig;
        rig.openTrend();
        rig.f.clock.advance(1500);
        // QPointer turns null when the window is destroyed, so the check below is valid even
        // though the object is gone.
        QPointer<TrendWindow> trend = rig.trend();
        rig.f.closeWindow();
        // Taken right after closing, so any byte sent later shows up as a difference in size.
        const qsizetype written = rig.f.serial.written().size();
        rig.f.clock.advance(3000);
        // The trend went with the window, the port is closed and no round followed.
        QVERIFY(!trend);
        QVERIFY(!rig.f.serial.isOpen(1));
        QCOMPARE(rig.f.serial.written().size(), written);
    }

    void the_entry_refuses_in_the_window_language_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("message");
        QTest::newRow("zh, not a number") << false << "x" << QStringLiteral("地址必须是整数");
        QTest::newRow("zh, out of range")
            << false << "300" << QStringLiteral("地址必须是0~255之间的整数");
        QTest::newRow("en, not a number") << true << "x"
                                          << "The address must be a whole number";
        QTest::newRow("en, out of range") << true << "300"
                                          << "The address must be a whole number from 0 to 255";
    }
    void the_entry_refuses_in_the_window_language() {
        QFETCH(bool, english);
        QFETCH(QString, station);
        QFETCH(QString, message);
        TrendRig rig;
        // Switched after the rig is built, so the refusal must follow the language in force when
        // the entry is triggered.
        if (english) QVERIFY(ApplyLanguage(Language::English));
        rig.f.setStation(station);
        rig.f.action("actTrend")->trigger();
        // The language applies to the whole program. It is set back before the checks, because a
        // failing check returns at once and would leave English on for the next row.
        ApplyLanguage(Language::Chinese);
        QVERIFY(!rig.trend());
        QCOMPARE(rig.f.messages.texts(), QStringList{message});
        // The refusal comes before anything is sent: not a byte may reach the line.
        QVERIFY(rig.f.serial.written().isEmpty());
    }
};

QTEST_MAIN(TrendMenuTest)
#include "tst_trendmenu.moc"
