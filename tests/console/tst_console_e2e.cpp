// The console against the module simulator over a pseudo-terminal, in real
// time: the real serial library on QSerialPort, the system clock, and the
// window driven as a technician drives it (lists chosen, buttons clicked,
// boxes read). The simulator runs as its own process (the built tq7420-sim),
// a fresh one per journey with its link in a temporary folder.
//
// Every wait is bounded. A reply takes about half a second on its way into a
// box (the 50 ms poll, 100 ms of quiet, the 300 ms reply timer); only the
// module's own times (the restart silence, the reset window) are waited out.
// A failure names its step and shows the monitor box and the simulator's log.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/pseudoterminal.h"
#include "support/recordingplatform.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using namespace tq;
using namespace tq::test;

namespace {

constexpr int kReplyMs = 2500;    // a request's reply reaches its box
constexpr int kRestartMs = 3000;  // the module is on again after a restart
// An unanswered request is watched this long after the module has turned it
// down: well past the time a reply would take to reach its box.
constexpr int kNoReplyMs = 1000;
// The module accepts the communication reset this long after power-on.
constexpr int kResetWindowMs = 2000;

// The last `count` lines of a text, for a failure message.
QString Tail(QString text, int count) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

// A frame as the monitor box logs it: the caption line, then the hex text.
QString Sent(const char* hex) {
    return QStringLiteral("发送: \r\n") + QLatin1String(hex);
}
QString Received(const char* hex) {
    return QStringLiteral("接收: \r\n") + QLatin1String(hex);
}

// A temperature as a box shows it, "0.0", in tenths; nothing for any other text.
std::optional<int> ShownTenths(const QString& text) {
    static const QRegularExpression format(QStringLiteral("^-?\\d+\\.\\d$"));
    if (!format.match(text).hasMatch()) return std::nullopt;
    return static_cast<int>(std::lround(text.toDouble() * 10.0));
}

// Runs a step that checks with QVERIFY and returns when it failed.
// The main window on the real serial library, its COM1 mapped to the
// simulator's line; message boxes recorded and settings kept in memory.
class Rig {
public:
    ~Rig() {
        if (window) window->close();
        window.reset();
        serial.reset();
        sim.stop();
    }

    bool start(const QStringList& simArguments, QString* why) {
        if (!sim.start(simArguments, why)) return false;
        serial = std::make_unique<QtSerialLibrary>(
            PortMap::fromText(QStringLiteral("COM1=") + sim.link()));
        window = CreateConsoleWindow(ConsoleServices{*serial, clock, settings, messages});
        window->show();
        return true;
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QComboBox* list(const char* name) const { return child<QComboBox>(name); }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }

    // What a box or list shows: its text, or the selected item ("" for none).
    QString shown(const char* name) const {
        if (auto* edit = window->findChild<QLineEdit*>(QLatin1String(name))) return edit->text();
        return list(name)->currentText();
    }
    QString monitorText() const { return window->monitor().text(); }
    bool monitorHas(const QString& text) const { return monitorText().contains(text); }
    int simLogCount(const QString& text) const { return sim.log().count(text); }

    // The step, what the monitor box shows and what the simulator logged: short
    // tails, as Qt Test cuts a failure message at about a thousand bytes.
    QString describe(const QString& step) const {
        return step + QStringLiteral("\n--- monitor box:\n") + Tail(monitorText(), 12) +
               QStringLiteral("\n--- simulator log:\n") + Tail(sim.log(), 8);
    }

    void click(const char* name) {
        QPushButton* b = button(name);
        QVERIFY2(b->isEnabled(), qPrintable(describe(QStringLiteral("%1 is disabled").arg(name))));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const char* listName, const QString& item) {
        QComboBox* l = list(listName);
        const int index = l->findText(item);
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 has no item %2").arg(listName, item)));
        l->setCurrentIndex(index);
    }
    void type(const char* boxName, const QString& text) {
        QLineEdit* edit = box(boxName);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }
    void typeStation(const QString& text) { type("Slaveaddr", text); }

    // The port panel: COM1 at the rate, 1 stop bit, no parity, then "打开".
    void openPort(const QString& baud) {
        STEP(choose("ComboPort", QStringLiteral("COM1")));
        STEP(choose("Combt", baud));
        STEP(choose("StopBit", QStringLiteral("1")));
        STEP(choose("Parity", QStringLiteral("None")));
        STEP(click("cmdOpenPort"));
        QVERIFY2(window->oComm().PortOpen(),
                 qPrintable(describe(QStringLiteral("open COM1 at %1 1 None").arg(baud))));
    }
    void closePort() {
        STEP(click("cmdClosePort"));
        QVERIFY(!window->oComm().PortOpen());
    }

    // A read button: its target is cleared at once and filled when the reply
    // has come in. The caller checks what it shows.
    void read(const char* buttonName, const char* target) {
        STEP(click(buttonName));
        const QString cleared = shown(target);
        QVERIFY2(cleared == QStringLiteral(" ") || cleared.isEmpty(),
                 qPrintable(describe(QStringLiteral("%1 did not clear %2, which shows \"%3\"")
                                         .arg(buttonName, target, cleared))));
        QTRY_VERIFY2_WITH_TIMEOUT(
            shown(target) != cleared,
            qPrintable(describe(QStringLiteral("%1: no reply reached %2 within %3 ms")
                                    .arg(buttonName, target)
                                    .arg(kReplyMs))),
            kReplyMs);
    }
    void expectShown(const char* target, const QString& expected, const QString& step) {
        QVERIFY2(shown(target) == expected,
                 qPrintable(describe(QStringLiteral("%1: %2 shows \"%3\", expected \"%4\"")
                                         .arg(step, target, shown(target), expected))));
    }
    // The room temperature with the channels' drift, which stays within half a
    // degree of it.
    void expectAbout(const char* target, int tenths, const QString& step) {
        const std::optional<int> shownTenths = ShownTenths(shown(target));
        QVERIFY2(shownTenths && std::abs(*shownTenths - tenths) <= 5,
                 qPrintable(describe(QStringLiteral("%1: %2 shows \"%3\", expected %4 within 0.5")
                                         .arg(step, target, shown(target))
                                         .arg(tenths / 10.0, 0, 'f', 1))));
    }
    // "读取全部": all eight boxes are cleared at once and filled by one reply.
    void readAllChannels() {
        STEP(click("Command45"));
        for (int n = 1; n <= 8; ++n) {
            const QByteArray name = "PT_T" + QByteArray::number(n);
            const QString cleared = shown(name.constData());
            QVERIFY2(
                cleared == QStringLiteral(" "),
                qPrintable(describe(QStringLiteral("读取全部 did not clear %1, which shows \"%2\"")
                                        .arg(QLatin1String(name), cleared))));
        }
        const auto filled = [this] {
            for (int n = 1; n <= 8; ++n)
                if (shown(("PT_T" + QByteArray::number(n)).constData()) == QStringLiteral(" "))
                    return false;
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            filled(),
            qPrintable(describe(
                QStringLiteral("读取全部: not every box was filled within %1 ms").arg(kReplyMs))),
            kReplyMs);
    }
    // A set or switch: the click and the module's reply to it, which is only
    // logged. Counted, so that a reply seen earlier in the journey does not count.
    void set(const char* buttonName, const QString& reply, const QString& step) {
        const int before = monitorText().count(reply);
        STEP(click(buttonName));
        QTRY_VERIFY2_WITH_TIMEOUT(
            monitorText().count(reply) > before,
            qPrintable(describe(QStringLiteral("%1 (%2): the monitor box never showed \"%3\"")
                                    .arg(step, buttonName, QString(reply).replace("\r\n", " ")))),
            kReplyMs);
    }
    // A line the simulator logs as the module acts, `count` times in all.
    void awaitSimLog(const QString& line, int count, const QString& step) {
        QTRY_VERIFY2_WITH_TIMEOUT(
            simLogCount(line) >= count,
            qPrintable(
                describe(QStringLiteral("%1: the simulator logged \"%2\" %3 times, expected %4")
                             .arg(step, line)
                             .arg(simLogCount(line))
                             .arg(count))),
            kReplyMs);
    }
    // A request whose reply is only logged: waits for its monitor line.
    void awaitMonitor(const QString& line, const QString& step) {
        QTRY_VERIFY2_WITH_TIMEOUT(
            monitorHas(line),
            qPrintable(describe(QStringLiteral("%1: the monitor box never showed \"%2\"")
                                    .arg(step, QString(line).replace("\r\n", " ")))),
            kReplyMs);
    }
    // Restarts the module with "重启模块" and waits until it is on again: the
    // simulator logs its power-on (it does not log the first one at start).
    void restart() {
        const int before = simLogCount(QStringLiteral("powered on"));
        STEP(click("Command38"));
        STEP(awaitMonitor(Received("01 06 00 25 5A A5 62 DA"), QStringLiteral("restart")));
        QTRY_VERIFY2_WITH_TIMEOUT(
            simLogCount(QStringLiteral("powered on")) > before,
            qPrintable(describe(QStringLiteral("restart: the module was not on again within %1 ms")
                                    .arg(kRestartMs))),
            kRestartMs);
    }

    SimProcess sim;
    SystemClock clock;
    std::unique_ptr<QtSerialLibrary> serial;
    MemorySettingsStore settings;
    RecordingMessageSink messages;
    std::unique_ptr<frmMain> window;
};

}  // namespace

class ConsoleEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        PseudoTerminal pty;
        QString why;
        if (!pty.open(&why)) QSKIP(qPrintable(QStringLiteral("no pseudo-terminals: ") + why));
    }

    void a_technician_reads_address_id_and_device_temperature_at_station_0_and_1() {
        Rig rig;
        START_OR_SKIP(rig, {QStringLiteral("--id"), QStringLiteral("4660")});
        QCOMPARE(rig.list("ComboPort")->count(), 1);
        STEP(rig.openPort(QStringLiteral("9600")));

        // Station 0, the box's initial text, is answered by any module.
        QCOMPARE(rig.shown("Slaveaddr"), QStringLiteral("0"));
        STEP(rig.read("Command20", "fhGPRSaddr"));
        STEP(rig.expectShown("fhGPRSaddr", QStringLiteral("1"), QStringLiteral("address at 0")));
        QVERIFY(rig.monitorHas(Sent("00 03 00 1E 00 01 E5 DD")));
        QVERIFY(rig.monitorHas(Received("00 03 02 00 01 44 44")));

        STEP(rig.typeStation(QStringLiteral("1")));
        STEP(rig.read("Command20", "fhGPRSaddr"));
        STEP(rig.expectShown("fhGPRSaddr", QStringLiteral("1"), QStringLiteral("address at 1")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 1E 00 01 E4 0C")));
        QVERIFY(rig.monitorHas(Received("01 03 02 00 01 79 84")));

        STEP(rig.read("Command29", "random_ID"));
        STEP(rig.expectShown("random_ID", QStringLiteral("4660"), QStringLiteral("ID at 1")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 21 00 01 D4 00")));
        QVERIFY(rig.monitorHas(Received("01 03 02 12 34 B5 33")));

        STEP(rig.read("Command37", "device_Temp"));
        const QString temperature = rig.shown("device_Temp");
        bool number = false;
        const double celsius = temperature.toDouble(&number);
        QVERIFY2(
            number &&
                QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(temperature).hasMatch() &&
                celsius > 24.0 && celsius < 26.0,
            qPrintable(
                rig.describe(QStringLiteral("device temperature shows \"%1\", expected about 25.0")
                                 .arg(temperature))));
        QVERIFY(rig.monitorHas(Sent("01 03 00 20 00 01 85 C0")));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void a_new_baud_rate_reads_back_at_once_and_is_in_force_after_the_restart() {
        Rig rig;
        START_OR_SKIP(rig, {});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));

        STEP(rig.choose("bt", QStringLiteral("19200")));
        STEP(rig.click("Command6"));
        STEP(rig.awaitMonitor(Received("01 06 00 1F 00 06 38 0E"), QStringLiteral("baud set")));

        // Stored at once, in force only after a restart: still answered at 9600.
        STEP(rig.read("Command7", "bt"));
        STEP(rig.expectShown("bt", QStringLiteral("19200"), QStringLiteral("baud read back")));

        STEP(rig.restart());

        STEP(rig.closePort());
        STEP(rig.openPort(QStringLiteral("19200")));
        STEP(rig.read("Command20", "fhGPRSaddr"));
        STEP(rig.expectShown("fhGPRSaddr", QStringLiteral("1"),
                             QStringLiteral("address at 19200 after the restart")));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void the_communication_reset_is_confirmed_only_within_two_seconds_of_power_on() {
        Rig rig;
        START_OR_SKIP(rig, {});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));

        STEP(rig.restart());
        QElapsedTimer sincePowerOn;  // started a little after the module's power-on
        sincePowerOn.start();

        const QString echo = Received("01 06 01 09 A5 5A A3 5F");
        bool echoLoggedBeforeMessage = true;
        rig.messages.onShow = [&](const RecordingMessageSink::Shown&) {
            echoLoggedBeforeMessage = rig.monitorHas(echo);
        };
        STEP(rig.click("Command12"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            rig.messages.texts() == QStringList{QStringLiteral("复位成功")},
            qPrintable(rig.describe(
                QStringLiteral("reset within the window: messages [%1], expected [复位成功]")
                    .arg(rig.messages.texts().join(QStringLiteral(", "))))),
            kReplyMs);
        QVERIFY2(
            !echoLoggedBeforeMessage,
            qPrintable(rig.describe(QStringLiteral("the echo was logged before the message"))));
        STEP(rig.awaitMonitor(echo, QStringLiteral("reset within the window")));
        rig.messages.onShow = nullptr;

        // Outside the window the module refuses with exception 04: only logged.
        QTest::qWait(std::max(0, kResetWindowMs + 200 - static_cast<int>(sincePowerOn.elapsed())));
        STEP(rig.click("Command12"));
        STEP(
            rig.awaitMonitor(Received("01 86 04 43 A3"), QStringLiteral("reset after the window")));
        QVERIFY2(rig.messages.texts() == QStringList{QStringLiteral("复位成功")},
                 qPrintable(rig.describe(QStringLiteral("reset after the window: messages [%1]")
                                             .arg(rig.messages.texts().join(", ")))));
    }

    void a_read_at_the_wrong_baud_rate_gets_no_reply() {
        Rig rig;
        START_OR_SKIP(rig, {});
        STEP(rig.openPort(QStringLiteral("19200")));  // the module is at 9600
        STEP(rig.typeStation(QStringLiteral("1")));

        STEP(rig.click("Command20"));
        QCOMPARE(rig.shown("fhGPRSaddr"), QStringLiteral(" "));
        QTRY_VERIFY2_WITH_TIMEOUT(
            rig.simLogCount(QStringLiteral("not understood, baud rate differs")) >= 1,
            qPrintable(
                rig.describe(QStringLiteral("the request at 19200 never reached the module"))),
            kReplyMs);
        QTest::qWait(kNoReplyMs);
        STEP(rig.expectShown("fhGPRSaddr", QStringLiteral(" "), QStringLiteral("read at 19200")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 1E 00 01 E4 0C")));
        QVERIFY2(!rig.monitorHas(QStringLiteral("接收: ")),
                 qPrintable(rig.describe(QStringLiteral("a reply was logged at 19200"))));
        QVERIFY2(rig.monitorHas(QStringLiteral("无应答 (请检查串口、波特率、校验、站地址)")),
                 qPrintable(rig.describe(QStringLiteral("no 无应答 line at 19200"))));

        // At the module's rate the same read is answered.
        STEP(rig.closePort());
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.read("Command20", "fhGPRSaddr"));
        STEP(rig.expectShown("fhGPRSaddr", QStringLiteral("1"), QStringLiteral("read at 9600")));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void behind_an_echoing_adapter_reads_and_writes_are_answered_and_the_echo_shown_once() {
        Rig rig;
        START_OR_SKIP(rig,
                      {QStringLiteral("--echo"), QStringLiteral("--id"), QStringLiteral("4660")});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));

        STEP(rig.read("Command29", "random_ID"));
        STEP(
            rig.expectShown("random_ID", QStringLiteral("4660"), QStringLiteral("ID behind echo")));
        QCOMPARE(rig.monitorText().count(QStringLiteral("回显: \r\n01 03 00 21 00 01 D4 00")), 1);
        QVERIFY(rig.monitorHas(Received("01 03 02 12 34 B5 33")));

        // A single write: the adapter's copy, then the module's echo as the reply.
        STEP(rig.type("fhGPRSaddr", QStringLiteral("1")));
        STEP(rig.set("Command21", Received("01 06 00 1E 00 01 28 0C"), QStringLiteral("address")));
        QCOMPARE(rig.monitorText().count(QStringLiteral("回显: \r\n01 06 00 1E 00 01 28 0C")), 1);
        QVERIFY2(!rig.monitorHas(QStringLiteral("校验错误")),
                 qPrintable(rig.describe(QStringLiteral("an echoed burst failed the CRC test"))));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void one_channel_and_all_channels_read_near_the_room_and_an_open_sensor_reads_error() {
        Rig rig;
        START_OR_SKIP(rig, {QStringLiteral("--room"), QStringLiteral("31.5"),
                            QStringLiteral("--open-sensor"), QStringLiteral("6")});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));

        STEP(rig.read("Command41", "PT_T1"));
        STEP(rig.expectAbout("PT_T1", 315, QStringLiteral("CH1读取")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 28 00 01 04 02")));
        // Its request is written with a lower-case c: it still goes out as 2C.
        STEP(rig.read("Command18", "PT_T5"));
        STEP(rig.expectAbout("PT_T5", 315, QStringLiteral("CH5读取")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 2C 00 01 45 C3")));
        STEP(rig.read("Command19", "PT_T6"));
        STEP(rig.expectShown("PT_T6", QStringLiteral("错误"),
                             QStringLiteral("CH6读取, sensor open")));

        STEP(rig.readAllChannels());
        QVERIFY(rig.monitorHas(Sent("01 03 00 28 00 08 C4 04")));
        for (const char* box : {"PT_T1", "PT_T2", "PT_T3", "PT_T4", "PT_T5", "PT_T7", "PT_T8"})
            STEP(rig.expectAbout(box, 315, QStringLiteral("读取全部")));
        STEP(
            rig.expectShown("PT_T6", QStringLiteral("错误"), QStringLiteral("读取全部, CH6 open")));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void a_channel_s_type_enable_and_offset_read_back_and_the_offset_shifts_its_temperature() {
        Rig rig;
        START_OR_SKIP(rig, {QStringLiteral("--model"), QStringLiteral("K")});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));
        STEP(rig.choose("Model", QStringLiteral("TQ7420K")));
        STEP(rig.choose("CHx", QStringLiteral("CH3")));

        // One register serves the single read and write of every channel.
        STEP(rig.read("Command30", "IN_Type"));
        STEP(rig.expectShown("IN_Type", QStringLiteral("K型热电偶"),
                             QStringLiteral("input type as the module leaves the factory")));
        QVERIFY(rig.monitorHas(Sent("01 03 00 DC 00 01 45 F0")));
        STEP(rig.choose("IN_Type", QStringLiteral("J型热电偶")));
        STEP(rig.set("Command31", Received("01 06 00 DC 00 11 88 3C"),
                     QStringLiteral("input type set")));
        STEP(rig.read("Command30", "IN_Type"));
        STEP(rig.expectShown("IN_Type", QStringLiteral("J型热电偶"),
                             QStringLiteral("input type read back")));

        // A channel switched off reads 0.
        STEP(rig.choose("CH_EN", QStringLiteral("关闭")));
        STEP(rig.set("Command16", Received("01 06 02 5A 00 00 A8 61"), QStringLiteral("CH3 off")));
        STEP(rig.read("Command15", "CH_EN"));
        STEP(rig.expectShown("CH_EN", QStringLiteral("关闭"), QStringLiteral("CH3 off read back")));
        QVERIFY(rig.monitorHas(Sent("01 03 02 5A 00 01 A5 A1")));
        STEP(rig.read("Command2", "PT_T3"));
        STEP(rig.expectShown("PT_T3", QStringLiteral("0.0"), QStringLiteral("CH3 read while off")));

        STEP(rig.choose("CH_EN", QStringLiteral("开启")));
        STEP(rig.set("Command16", Received("01 06 02 5A 00 01 69 A1"), QStringLiteral("CH3 on")));
        STEP(rig.read("Command15", "CH_EN"));
        STEP(rig.expectShown("CH_EN", QStringLiteral("开启"), QStringLiteral("CH3 on read back")));
        STEP(rig.read("Command2", "PT_T3"));
        STEP(rig.expectAbout("PT_T3", 230, QStringLiteral("CH3 read while on, no offset")));
        const int unshifted = *ShownTenths(rig.shown("PT_T3"));

        // The single offset write goes to station 00. The console sends 13 as typed;
        // the module keeps offsets within -12.8..12.7 and turns it down.
        STEP(rig.type("TM_User_revise", QStringLiteral("13")));
        STEP(rig.set("Command10", Received("00 86 03 53 A1"),
                     QStringLiteral("offset 13, out of the module's range")));
        QVERIFY(rig.monitorHas(Sent("00 06 02 FA 00 82 29 F3")));
        STEP(rig.type("TM_User_revise", QStringLiteral("1.5")));
        STEP(rig.set("Command10", Received("00 06 02 FA 00 0F E9 96"),
                     QStringLiteral("offset 1.5")));
        STEP(rig.read("Command11", "TM_User_revise"));
        STEP(rig.expectShown("TM_User_revise", QStringLiteral("1.5"),
                             QStringLiteral("offset read back")));
        QVERIFY(rig.monitorHas(Sent("01 03 02 FA 00 01 A5 83")));

        // A few seconds of drift and the rounding of two readings: within 0.2.
        STEP(rig.read("Command2", "PT_T3"));
        const std::optional<int> shifted = ShownTenths(rig.shown("PT_T3"));
        QVERIFY2(shifted && std::abs(*shifted - unshifted - 15) <= 2,
                 qPrintable(
                     rig.describe(QStringLiteral("CH3 with offset 1.5 shows \"%1\", %2 without it")
                                      .arg(rig.shown("PT_T3"))
                                      .arg(unshifted / 10.0, 0, 'f', 1))));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void a_relay_s_limits_mode_and_source_read_back_and_it_switches_by_temperature_or_by_hand() {
        Rig rig;
        // A cold room, so that a negative limit decides the relay.
        START_OR_SKIP(rig, {QStringLiteral("--room"), QStringLiteral("-10")});
        STEP(rig.openPort(QStringLiteral("9600")));
        STEP(rig.typeStation(QStringLiteral("1")));
        STEP(rig.choose("DACch", QStringLiteral("RY2")));

        STEP(rig.type("ADCOUT1_H", QStringLiteral("40")));
        STEP(rig.set("Command51", Received("01 06 03 AD 01 90 19 93"),
                     QStringLiteral("upper limit 40")));
        STEP(rig.type("ADCOUT1_L", QStringLiteral("-5.5")));
        STEP(rig.set("Command53", Received("01 06 03 C1 FF C9 59 D4"),
                     QStringLiteral("lower limit -5.5")));
        STEP(rig.read("Command50", "ADCOUT1_H"));
        STEP(rig.expectShown("ADCOUT1_H", QStringLiteral("40.0"),
                             QStringLiteral("upper limit read back")));
        QVERIFY(rig.monitorHas(Sent("01 03 03 AD 00 01 15 AF")));
        STEP(rig.read("Command52", "ADCOUT1_L"));
        STEP(rig.expectShown("ADCOUT1_L", QStringLiteral("-5.5"),
                             QStringLiteral("lower limit read back")));
        QVERIFY(rig.monitorHas(Sent("01 03 03 C1 00 01 D5 B2")));

        STEP(rig.choose("relay_mode", QStringLiteral("温控模式")));
        STEP(rig.set("Command8", Received("01 06 03 85 00 01 59 A7"),
                     QStringLiteral("temperature control")));
        STEP(rig.read("Command9", "relay_mode"));
        STEP(rig.expectShown("relay_mode", QStringLiteral("温控模式"),
                             QStringLiteral("mode read back")));

        // Following CH2, about -10, below the lower limit: temperature control
        // switches it on.
        const QString byTemperature = QStringLiteral("RY2 on (temperature control, CH2 -");
        STEP(rig.choose("DACOUT_Type1", QStringLiteral("CH2温度")));
        STEP(rig.set("Command47", Received("01 06 03 99 00 02 D8 60"),
                     QStringLiteral("source CH2")));
        STEP(rig.awaitSimLog(byTemperature, 1, QStringLiteral("source CH2")));
        STEP(rig.read("Command46", "DACOUT_Type1"));
        STEP(rig.expectShown("DACOUT_Type1", QStringLiteral("CH2温度"),
                             QStringLiteral("source read back")));

        // By hand only under remote control: while it follows CH2 "关" is stored
        // and the relay stays on.
        STEP(rig.set("Command28", Received("01 06 03 D5 00 00 98 76"),
                     QStringLiteral("关 while following CH2")));
        STEP(rig.awaitSimLog(QStringLiteral("RY2 manual switch stored; the relay follows CH2"), 1,
                             QStringLiteral("关 while following CH2")));
        QVERIFY2(rig.simLogCount(QStringLiteral("RY2 off")) == 0,
                 qPrintable(rig.describe(QStringLiteral("RY2 went off while following CH2"))));

        const QString offByHand = QStringLiteral("RY2 off (remote control)");
        STEP(rig.choose("DACOUT_Type1", QStringLiteral("远程控制")));
        STEP(rig.set("Command47", Received("01 06 03 99 00 00 59 A1"),
                     QStringLiteral("source remote control")));
        STEP(rig.awaitSimLog(offByHand, 1, QStringLiteral("source remote control, stored 关")));
        STEP(rig.set("Command27", Received("01 06 03 D5 00 01 59 B6"), QStringLiteral("开")));
        STEP(rig.awaitSimLog(QStringLiteral("RY2 on (remote control)"), 1,
                             QStringLiteral("开 under remote control")));
        STEP(rig.set("Command28", Received("01 06 03 D5 00 00 98 76"), QStringLiteral("关")));
        STEP(rig.awaitSimLog(offByHand, 2, QStringLiteral("关 under remote control")));
        QCOMPARE(rig.simLogCount(byTemperature), 1);
        QVERIFY(rig.messages.shown.isEmpty());
    }
};

QTEST_MAIN(ConsoleEndToEndTest)
#include "tst_console_e2e.moc"
