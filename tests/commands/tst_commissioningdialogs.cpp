// 工具 → 通道校准…, 工具 → 继电器测试… and 文件 → 生成调试报告… in the window,
// offscreen, on the fake line and the virtual clock, against the simulator's
// module in process: what each dialog sends, shows and records, and how
// each ends when the technician closes it or the port goes.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/consolemenus.h"
#include "app/translations.h"
#include "commands/calibrationcommand.h"
#include "commands/commissioninglog.h"
#include "commands/moduleoperation.h"
#include "commands/relaytestcommand.h"
#include "commands/reportcommand.h"
#include "module/commissioningrecords.h"
#include "support/consolefixture.h"
#include "support/simulatedmodules.h"

using namespace tq;
using namespace tq::test;

namespace {

// A module whose channels hold 23.0, CH3 reading 1.3 warm and CH5 scattering
// by 0.5; its relays away from their factory settings.
sim::ModuleSetup Module() {
    // Indexes count from 0, so offByHundredths[2] is CH3, where 130 turns a true 23.00 into 24.30,
    // and scatterHundredths[4] is CH5 with 0.50. The fixed seed makes the scatter repeatable.
    sim::ModuleSetup setup = SimulatedModules::OneModule();
    setup.steady = true;
    setup.sensorErrors.offByHundredths[2] = 130;
    setup.sensorErrors.scatterHundredths[4] = 50;
    setup.sensorErrors.seed = 7;
    for (int r = 0; r < RelayCount; ++r) {
        setup.settings.relays[r].mode = 1;
        // r + 2 gives relay 1 channel 2 and relay 4 channel 5. kWiredRelays holds the same pairs
        // of mode and source and has to be changed along with this.
        setup.settings.relays[r].source = r + 2;
    }
    return setup;
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Rig {
    // f is declared before module and so is built first, as module takes its clock and serial
    // library. The window starts with an open port and station 1. The records folder is looked up
    // here, after initTestCase has set XDG_DATA_HOME.
    Rig() : module(f.clock, f.serial, {Module()}) {
        f.openReady(QStringLiteral("1"));
        records = DefaultRecordsFolder();
    }
    ConsoleMenus& menus() const { return MenusOf(*f.frame); }
    template <typename T>
    T* in(QWidget* dialog, const char* name) const {
        // Aborts the run when no child has the name, because a null pointer would crash later
        // without saying which widget was meant.
        T* found = dialog->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no child named %s", name);
        return found;
    }
    // Virtual time while `busy` holds, at most `limitMs`.
    bool runWhile(const std::function<bool()>& busy, qint64 limitMs = 60000) {
        // A step moves the virtual clock by 10 ms and then lets Qt handle pending events, so
        // timers on the clock and queued calls both get their turn. Returns true when `busy` has
        // ended, at once if it did not hold to begin with, and false when the limit ran out first.
        const qint64 until = f.clock.now() + limitMs;
        while (busy() && f.clock.now() < until) {
            f.clock.advance(10);
            QCoreApplication::processEvents();
        }
        return !busy();
    }
    bool runOperation() {
        return runWhile([this] { return menus().operation().isRunning(); });
    }
    // Picks frames by their second byte, the function, and drops the last two, the CRC, so
    // expected values can be written without it. Frames of two bytes or fewer are skipped.
    QStringList written(quint8 function) const {
        QStringList out;
        for (const QByteArray& frame : module.heard)
            if (frame.size() > 2 && quint8(frame.at(1)) == function)
                out << QString::fromLatin1(frame.left(frame.size() - 2).toHex().toUpper());
        return out;
    }
    QStringList row(QTableWidget* table, int r) const {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        return cells;
    }
    // Mode at 0x0384 + r and source at 0x0398 + r alternate in the result: relay 1 gives the words
    // at 0x0384 and 0x0398, relay 2 those at 0x0385 and 0x0399. kWiredRelays has the same order.
    QList<quint16> relaySettings() const {
        QList<quint16> out;
        for (int r = 0; r < RelayCount; ++r)
            out << module.word(quint16(0x0384 + r)) << module.word(quint16(0x0398 + r));
        return out;
    }

    // CH3 against a reference of 23.0, from the dialog.
    QDialog* calibrateChannel3() {
        f.action("actCalibrate")->trigger();
        QDialog* dialog = menus().calibration().dialog();
        // Sent as key strokes, since typing a reference is what ticks the channel; the box itself
        // is not clicked.
        QTest::keyClicks(in<QLineEdit>(dialog, "txtCalReference3"), QStringLiteral("23"));
        QTest::mouseClick(in<QPushButton>(dialog, "btnCalStart"), Qt::LeftButton);
        runOperation();
        return dialog;
    }
    // The relay test of the relays ticked, each question answered `answer`.
    QDialog* startRelayTest(const QList<int>& relays) {
        f.action("actRelayTest")->trigger();
        QDialog* dialog = menus().relayTest().dialog();
        // Sets the box of each relay, ticked or not, so the dialog's defaults do not matter. The
        // questions are left open: the caller waits with untilAsked() and presses btnRelayYes
        // itself.
        for (int r = 1; r <= RelayCount; ++r)
            in<QCheckBox>(dialog, qPrintable(QStringLiteral("chkRelay%1").arg(r)))
                ->setChecked(relays.contains(r));
        QTest::mouseClick(in<QPushButton>(dialog, "btnRelayStart"), Qt::LeftButton);
        return dialog;
    }
    // Virtual time until the relay test asks; false when it ends instead.
    bool untilAsked(QDialog* dialog) {
        // The Yes button is enabled while a question is open, which makes it the mark to wait for.
        // When the test ends without another question the button is disabled and the result is
        // false, so the method can serve as a loop condition.
        auto* yes = in<QPushButton>(dialog, "btnRelayYes");
        runWhile([&] { return !yes->isEnabled() && menus().relayTest().isRunning(); });
        return yes->isEnabled();
    }

    ConsoleFixture f;
    SimulatedModules module;
    QString records;
};

const QList<quint16> kWiredRelays{1, 2, 1, 3, 1, 4, 1, 5};

}  // namespace

class CommissioningDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The records go to a data folder of the test's own.
        QVERIFY(data_.isValid());
        // Set before the first Rig exists, because its constructor asks for the records folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    }
    // Runs after each test. Some tests count the lines of a record file or expect it not to exist,
    // which records of an earlier test would upset.
    void cleanup() { QDir(data_.filePath("tq7420")).removeRecursively(); }

    void the_entries_need_an_open_port_and_open_their_dialogs_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("calibration") << "actCalibrate"
                                     << "CalibrationDialog"
                                     << "通道校准";
        QTest::newRow("relay test") << "actRelayTest"
                                    << "RelayTestDialog"
                                    << "继电器测试";
        QTest::newRow("report") << "actReport"
                                << "ReportDialog"
                                << "生成调试报告";
    }
    // Qt ignores trigger() on a disabled action, so with the port closed no dialog may appear.
    // `heard` has to stay empty, because opening a dialog must not send anything to the module.
    void the_entries_need_an_open_port_and_open_their_dialogs() {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        Rig rig;
        QAction* action = rig.f.action(entry.toLatin1().constData());
        QVERIFY(action->isEnabled());
        rig.f.click("cmdClosePort");
        QVERIFY(!action->isEnabled());
        action->trigger();
        QVERIFY(!rig.f.window->findChild<QDialog*>(dialog));
        rig.f.openPort();
        action->trigger();
        QDialog* shown = rig.f.window->findChild<QDialog*>(dialog);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), title);
        QVERIFY(rig.module.heard.isEmpty());
    }

    // The reference is 23.00 and the reading 24.30, so the new offset is -1.3. The register holds
    // tenths: -13 as a 16-bit value is 65536 - 13 = 65523, or FFF3, which the frame carries to
    // register 02FA of station 1.
    void a_channel_reading_off_gets_its_offset_at_the_station_in_the_address_box() {
        Rig rig;
        QDialog* dialog = rig.calibrateChannel3();
        QVERIFY(rig.in<QCheckBox>(dialog, "chkCalChannel3")->isChecked());
        auto* table = rig.in<QTableWidget>(dialog, "tblCalibration");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(rig.row(table, 0),
                 (QStringList{"CH3", "23.00", "24.30", "0.00", "0.0", "-1.3", "23.00", "已校准"}));
        QCOMPARE(rig.in<QLabel>(dialog, "lblCalStatus")->text(), QStringLiteral("校准完成"));
        auto* progress = rig.in<QProgressBar>(dialog, "barCalProgress");
        QCOMPARE(progress->value(), progress->maximum());
        // Station 1's channel offset register, never the panel's station-00 write.
        QCOMPARE(rig.written(0x06), QStringList{"010602FAFFF3"});
        QCOMPARE(rig.module.word(0x02FA), quint16(0xFFF3));
        QVERIFY(rig.f.window->monitor().text().contains(QStringLiteral("01 06 02 FA FF F3")));
        const QString record = ReadText(CalibrationRecordPath(rig.records));
        // 4660 is the hardware id 1234 hex in decimal; station 1 and channel 3 follow it.
        QVERIFY2(record.contains(
                     QLatin1String(",4660,1,3,23.00,10,0.20,24.30,0.00,0.0,-1.3,23.00,calibrated")),
                 qPrintable(record));
    }

    // CH5 scatters by 0.50, so the operation starts and takes readings but ends in a refusal,
    // which leaves neither a register write nor a record file.
    void a_channel_that_cannot_be_calibrated_is_refused_in_red_without_a_write() {
        Rig rig;
        rig.f.action("actCalibrate")->trigger();
        QDialog* dialog = rig.menus().calibration().dialog();
        QTest::keyClicks(rig.in<QLineEdit>(dialog, "txtCalReference5"), QStringLiteral("23"));
        QTest::mouseClick(rig.in<QPushButton>(dialog, "btnCalStart"), Qt::LeftButton);
        QVERIFY(rig.runOperation());
        const QStringList row = rig.row(rig.in<QTableWidget>(dialog, "tblCalibration"), 0);
        QVERIFY2(row.last().startsWith(QStringLiteral("拒绝：读数离散度")), qPrintable(row.last()));
        QVERIFY(rig.in<QLabel>(dialog, "lblCalStatus")->styleSheet().contains("red"));
        QCOMPARE(rig.written(0x06), QStringList());
        QVERIFY(!QFile::exists(CalibrationRecordPath(rig.records)));
    }

    void typed_values_that_do_not_read_send_nothing_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<QString>("said");
        QTest::newRow("letters") << "warm"
                                 << "0.2"
                                 << "CH3 的参考温度不是正确的数值";
        QTest::newRow("no channel") << ""
                                    << "0.2"
                                    << "请选择要校准的通道并填写参考温度";
        QTest::newRow("a tolerance beyond 100") << "23"
                                                << "101"
                                                << "允许偏差须为 0~100 的数值";
    }
    // The values are judged on Start, before an operation exists: the label tells the reason, and
    // neither a running operation nor a frame on the line may follow.
    void typed_values_that_do_not_read_send_nothing() {
        QFETCH(QString, reference);
        QFETCH(QString, tolerance);
        QFETCH(QString, said);
        Rig rig;
        rig.f.action("actCalibrate")->trigger();
        QDialog* dialog = rig.menus().calibration().dialog();
        QTest::keyClicks(rig.in<QLineEdit>(dialog, "txtCalReference3"), reference);
        rig.in<QLineEdit>(dialog, "txtCalTolerance")->setText(tolerance);
        QTest::mouseClick(rig.in<QPushButton>(dialog, "btnCalStart"), Qt::LeftButton);
        QCOMPARE(rig.in<QLabel>(dialog, "lblCalStatus")->text(), said);
        QVERIFY(!rig.menus().operation().isRunning());
        QVERIFY(rig.module.heard.isEmpty());
    }

    void station_0_is_refused_for_it_reaches_every_module_on_a_bus_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("calibration") << "actCalibrate";
        QTest::newRow("relay test") << "actRelayTest";
    }
    void station_0_is_refused_for_it_reaches_every_module_on_a_bus() {
        QFETCH(QString, entry);
        Rig rig;
        rig.f.setStation(QStringLiteral("0"));
        if (entry == QLatin1String("actCalibrate"))
            rig.calibrateChannel3();
        else
            rig.startRelayTest({1});
        // The refusal has to come before the first frame, reads included, so `heard` is checked
        // and not just the writes.
        QVERIFY(rig.f.messages.texts().last().contains(QStringLiteral("站地址 0")));
        QVERIFY(rig.module.heard.isEmpty());
    }

    void the_relay_test_asks_after_each_switch_and_puts_each_relay_back() {
        Rig rig;
        QDialog* dialog = rig.startRelayTest({1, 2});
        QStringList asked;
        // A ticked relay is asked about twice, once switched on and once switched off. The loop
        // ends when untilAsked() reports the end of the test, so a surplus question shows up in
        // the list compared below.
        while (rig.untilAsked(dialog)) {
            asked << rig.in<QLabel>(dialog, "lblRelayQuestion")->text();
            QTest::mouseClick(rig.in<QPushButton>(dialog, "btnRelayYes"), Qt::LeftButton);
        }
        QCOMPARE(asked, (QStringList{"继电器 1 已接通：所接设备是否动作？",
                                     "继电器 1 已断开：所接设备是否停止？",
                                     "继电器 2 已接通：所接设备是否动作？",
                                     "继电器 2 已断开：所接设备是否停止？"}));
        auto* table = rig.in<QTableWidget>(dialog, "tblRelayTest");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rig.row(table, 0),
                 (QStringList{"RY1", "温控模式", "CH2温度", "是", "是", "是", "通过"}));
        QCOMPARE(rig.in<QLabel>(dialog, "lblRelayStatus")->text(),
                 QStringLiteral("全部继电器通过"));
        // Relays 3 and 4 were not ticked, so this also shows that they were left alone.
        QCOMPARE(rig.relaySettings(), kWiredRelays);
        QVERIFY(!rig.menus().operation().isRunning());
        QCOMPARE(ReadText(RelayTestRecordPath(rig.records))
                     .count(QLatin1String(",yes,yes,yes,unknown,off,passed,")),
                 2);
    }

    // close() acts as a request here. The dialog has to stay until the relay has its settings
    // back, so it is still visible straight after the call and goes away as time advances.
    // relayOn() counts from 0, so relayOn(0) is relay 1.
    void closing_the_relay_dialog_at_a_question_puts_the_relay_back_before_it_closes() {
        Rig rig;
        QDialog* dialog = rig.startRelayTest({1, 2, 3, 4});
        QVERIFY(rig.untilAsked(dialog));
        QVERIFY(rig.module.module().relayOn(0));
        dialog->close();
        QVERIFY(dialog->isVisible());
        QVERIFY(rig.runWhile([&] { return dialog->isVisible(); }));
        QVERIFY(!rig.module.module().relayOn(0));
        QCOMPARE(rig.relaySettings(), kWiredRelays);
        // Relay 1 with mode 1 and source 2, no question answered, settings restored. Relays 2 to 4
        // were not reached and leave no line.
        const QString record = ReadText(RelayTestRecordPath(rig.records));
        QVERIFY2(record.contains(QStringLiteral(
                     ",1,1,2,not asked,not asked,yes,unknown,off,interrupted,对话框已关闭")),
                 qPrintable(record));
        QCOMPARE(record.count(QLatin1Char('\n')), 2);  // the header and relay 1
    }

    void a_port_lost_under_the_relay_test_is_said_in_red_after_thirty_seconds() {
        Rig rig;
        QDialog* dialog = rig.startRelayTest({2});
        QVERIFY(rig.untilAsked(dialog));
        rig.f.serial.unplug(1);
        QTest::mouseClick(rig.in<QPushButton>(dialog, "btnRelayYes"), Qt::LeftButton);
        // Time is measured from the answer, after which the tester tries to restore the relay. The
        // limit of 120000 ms leaves room for RestoreWithinMs to pass, during which the test still
        // counts as running.
        const qint64 since = rig.f.clock.now();
        QVERIFY(rig.runWhile([&] { return rig.menus().relayTest().isRunning(); }, 120000));
        QVERIFY(rig.f.clock.now() - since >= RelayTester::RestoreWithinMs);
        auto* status = rig.in<QLabel>(dialog, "lblRelayStatus");
        // The relay could not be restored, so the message has to name its earlier mode and source
        // for setting by hand. Relay 2 had source 3, hence CH3.
        QVERIFY2(status->text().contains(
                     QStringLiteral("继电器 2 未能恢复为 温控模式、CH3温度，请手动设置")),
                 qPrintable(status->text()));
        QVERIFY(status->styleSheet().contains("red"));
        QVERIFY(ReadText(RelayTestRecordPath(rig.records))
                    .contains(QLatin1String(",2,1,3,yes,not asked,no,")));
    }

    // close() returns false when the window ignores the close event. The window has to remember
    // the request and close by itself once relay 3 is back, since close() is not called a second
    // time. Without show() the checks of isVisible() would mean nothing.
    void closing_the_window_under_the_relay_test_puts_the_relay_back_first() {
        Rig rig;
        rig.f.frame->show();
        QDialog* dialog = rig.startRelayTest({3});
        QVERIFY(rig.untilAsked(dialog));
        QVERIFY(rig.module.module().relayOn(2));
        QVERIFY(!rig.f.frame->close());
        QVERIFY(rig.f.frame->isVisible());
        QVERIFY(rig.runWhile([&] { return rig.f.frame->isVisible(); }));
        QVERIFY(!rig.module.module().relayOn(2));
        QCOMPARE(rig.relaySettings(), kWiredRelays);
    }

    void the_report_holds_the_calibration_made_in_the_window_as_pdf_and_json() {
        Rig rig;
        // The calibration has to come before the report, which lists it under calibrations and
        // shows its result, -1.3, as offset3.
        rig.calibrateChannel3();
        rig.f.action("actReport")->trigger();
        QDialog* dialog = rig.menus().report().dialog();
        rig.in<QLineEdit>(dialog, "txtReportTechnician")->setText(QStringLiteral("张工"));
        rig.in<QLineEdit>(dialog, "txtReportSite")->setText(QStringLiteral("三号厂房"));
        QTemporaryDir out;
        rig.f.files.savePath = out.filePath("report.pdf");
        QTest::mouseClick(rig.in<QPushButton>(dialog, "btnReportSave"), Qt::LeftButton);
        QVERIFY(rig.runOperation());
        QVERIFY2(rig.f.messages.texts().last().startsWith(QStringLiteral("调试报告已保存到 "
                                                                         "report.pdf 和 "
                                                                         "report.json")),
                 qPrintable(rig.f.messages.texts().last()));
        QVERIFY(ReadText(out.filePath("report.pdf")).startsWith(QLatin1String("%PDF-")));
        const QJsonObject json =
            QJsonDocument::fromJson(ReadText(out.filePath("report.json")).toUtf8()).object();
        QCOMPARE(json.value("technician").toString(), QStringLiteral("张工"));
        QCOMPARE(json.value("language").toString(), QStringLiteral("zh"));
        QCOMPARE(json.value("module").toObject().value("hardware_id").toInt(), 0x1234);
        QCOMPARE(json.value("parameters").toObject().value("offset3").toDouble(), -1.3);
        QCOMPARE(json.value("calibrations").toArray().first().toObject().value("channel").toInt(),
                 3);
        // The name and site are there again next time.
        QCOMPARE(rig.f.settings.value("Report", "Technician", {}), QStringLiteral("张工"));
    }

    void a_report_that_cannot_be_written_is_said_before_the_module_is_read() {
        Rig rig;
        rig.f.action("actReport")->trigger();
        QTemporaryDir out;
        // The folder `missing` does not exist, so the files cannot be created. No operation may
        // start and no frame go out, which is what the end of the message tells the user.
        rig.f.files.savePath = out.filePath("missing/report.pdf");
        QTest::mouseClick(rig.in<QPushButton>(rig.menus().report().dialog(), "btnReportSave"),
                          Qt::LeftButton);
        QVERIFY(rig.f.messages.texts().last().endsWith(QStringLiteral("未读取模块")));
        QVERIFY(!rig.menus().operation().isRunning());
        QVERIFY(rig.module.heard.isEmpty());
    }

    // Both dialogs are open before the switch, so their texts have to change in place. The return
    // to Chinese is checked too, and leaves the process in the language the other tests compare
    // against.
    void the_dialogs_follow_the_windows_language() {
        Rig rig;
        rig.f.action("actCalibrate")->trigger();
        rig.f.action("actRelayTest")->trigger();
        QVERIFY(ApplyLanguage(Language::English));
        QCOMPARE(rig.f.action("actCalibrate")->text(), QStringLiteral("Channel calibration…"));
        QCOMPARE(rig.menus().calibration().dialog()->windowTitle(),
                 QStringLiteral("Channel calibration"));
        QCOMPARE(rig.in<QPushButton>(rig.menus().relayTest().dialog(), "btnRelayStart")->text(),
                 QStringLiteral("Start the test"));
        QVERIFY(ApplyLanguage(Language::Chinese));
        QCOMPARE(rig.menus().calibration().dialog()->windowTitle(), QStringLiteral("通道校准"));
    }

private:
    // Lives as long as the test object, so the folder outlasts each Rig, and is deleted with its
    // contents at the end.
    QTemporaryDir data_;
};

QTEST_MAIN(CommissioningDialogsTest)
#include "tst_commissioningdialogs.moc"
