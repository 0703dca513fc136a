/*
 * Triggers the console's menu entries by name in a simulated setup and checks what follows:
 * messages shown, bytes sent to the port, files on disk and dialogs opened. Most tests build a
 * fixture with its own virtual clock and serial port, put the path a file dialog would return into
 * the fixture's `files`, trigger an entry and then look at the outcome. Save, compare and restore
 * go on after the trigger returns, so a test must advance the virtual clock to bring them to an
 * end; refusals are checked straight after the trigger instead. A simulated module answers the
 * requests and can be changed directly, which is how a difference between module and file is made.
 * The interface language is shared by the whole process, so tests that switch to English switch
 * back to Chinese.
 */
#include <sys/stat.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

#include "app/aboutdialog.h"
#include "app/qtfiledialog.h"
#include "app/translations.h"
#include "commands/configcommands.h"
#include "commands/logviewcommand.h"
#include "commands/moduleoperation.h"
#include "commands/parametertexts.h"
#include "console/replydispatcher.h"
#include "platform/appinfo.h"
#include "support/consolefixture.h"
#include "support/fiforelease.h"
#include "support/simulatedmodules.h"
#include "support/smalltmpfs.h"

// Lets the enum be stored in a QVariant, which the column and `QFETCH` of type `Language` in the
// file dialog test rely on.
Q_DECLARE_METATYPE(tq::Language)

using namespace tq;
using namespace tq::test;

namespace {

// The relay 1 upper limit's register, for changing the module behind the console's back.
constexpr quint16 kRelay1Upper = 0x03AC;

// Joins the console fixture with a temporary folder that is deleted together with the rig. Tests
// declare their `SimulatedModules` after the rig, so the module is destroyed before the clock and
// serial port it was built on.
struct MenuRig {
    ConsoleFixture f;
    QTemporaryDir dir;

    // With `ready` the port is open and station 1 typed.
    explicit MenuRig(bool ready = true) {
        if (ready)
            f.openReady(QStringLiteral("1"));
        else
            f.open();
        // The time is fixed only after the window has opened, so a line logged during opening
        // carries another time. The monitor log test depends on this order: it matches the first
        // line by pattern and the later ones by the exact stamp 14:03:07.123.
        f.window->monitor().SetTimeSource(
            [] { return QDateTime(QDate(2026, 12, 31), QTime(14, 3, 7, 123)); });
    }
    ConsoleMenus& menus() const { return MenusOf(*f.frame); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void trigger(const char* name) { f.action(name)->trigger(); }
    // Virtual time until the operation ends, at most a minute.
    void runOperation() {
        // The operation moves only as the virtual clock does, here in steps of 10 ms. The limit of
        // 60000 ms turns an operation that never ends into a failure instead of an endless loop.
        const qint64 until = f.clock.now() + 60000;
        while (menus().operation().isRunning() && f.clock.now() < until) f.clock.advance(10);
        // A failed check returns from this helper only: the test is marked as failed, but its
        // function goes on with the next statement.
        QVERIFY2(!menus().operation().isRunning(), "the operation did not end");
    }
    // The path has to be set before the trigger, because the save asks for it at once. On return
    // the operation has ended, whether or not a file was written; callers check that themselves.
    void save(const char* name) {
        f.files.savePath = path(name);
        trigger("actSaveConfig");
        runOperation();
    }
    // Opens nothing: it stores the path that the next compare or restore gets as its chosen file.
    void openFile(const QString& file) { f.files.openPath = file; }
    // Null as long as no comparison has opened the differences dialog, so callers have to check
    // it.
    QTableWidget* table() const {
        QDialog* dialog = menus().configCommands().differences();
        return dialog ? dialog->findChild<QTableWidget*>(QStringLiteral("tblDifferences"))
                      : nullptr;
    }
    // Gives each difference as "name | module's value | file's value", for example "继电器1 上限 | 30.5
    // | ..." when the module holds 30.5.
    QStringList tableRows() const {
        QStringList rows;
        QTableWidget* t = table();
        // A missing table gives one row of its own kind, so that it cannot pass for a comparison
        // that found no differences, which gives an empty list.
        if (!t) return {"no table"};
        for (int r = 0; r < t->rowCount(); ++r)
            rows << t->item(r, 0)->text() + " | " + t->item(r, 1)->text() + " | " +
                        t->item(r, 2)->text();
        return rows;
    }
    // Replaces the file's former content. The file is closed when `file` goes out of scope, so the
    // bytes are written out before the caller triggers an entry that reads them.
    void writeFile(const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// A file that cannot be opened reads as empty, so a comparison with expected content fails in the
// test instead of stopping the program.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in `_data` supplies the rows for the
// slot of the same name without that ending. Each test makes its own fixture or dialogs, so port,
// clock and messages do not carry over from one to the next.
class MenusTest : public QObject {
    Q_OBJECT

private slots:
    void the_client_keeps_its_size_and_controls_below_the_menu_bar() {
        MenuRig rig(false);
        frmMain& w = *rig.f.window;
        rig.f.frame->show();
        QCOMPARE(rig.f.frame->centralWidget(), &w);
        QCOMPARE(w.size(), QSize(716, 653));
        // The bar's height depends on style and font, so it is measured after the window is shown
        // and the expected numbers are built on it: a bar of 22 pixels, say, would put the client
        // at (0, 22) and make the frame 675 high.
        const int bar = rig.f.frame->menuBar()->height();
        QVERIFY(bar > 0);
        QCOMPARE(w.pos(), QPoint(0, bar));
        QCOMPARE(rig.f.frame->size(), QSize(716, 653 + bar));
        // Equal minimum and maximum sizes mean that the user cannot resize the frame.
        QCOMPARE(rig.f.frame->minimumSize(), rig.f.frame->maximumSize());
        // A widget's geometry is relative to its parent, so this rectangle stays the same whatever
        // the height of the menu bar.
        QCOMPARE(rig.f.child<QWidget>("StopBits")->geometry(), QRect(16, 56, 254, 73));
        QCOMPARE(rig.f.frame->windowTitle(), w.windowTitle());
        QStringList menus;
        for (QAction* a : rig.f.frame->menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, QStringList({"文件(&F)", "工具(&T)", "语言 / Language", "帮助(&H)"}));
    }

    // The entries fall into three groups: those that talk to a module need an open port,
    // auto-detect and the port list need a closed one, and the rest work in both states.
    void entries_follow_the_port_state_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("whenClosed");
        QTest::addColumn<bool>("whenOpen");
        QTest::newRow("save config") << "actSaveConfig" << false << true;
        QTest::newRow("compare config") << "actCompareConfig" << false << true;
        QTest::newRow("restore config") << "actRestoreConfig" << false << true;
        QTest::newRow("save monitor log") << "actSaveMonitorLog" << true << true;
        QTest::newRow("exit") << "actExit" << true << true;
        QTest::newRow("auto-detect") << "actAutoDetect" << true << false;
        QTest::newRow("refresh ports") << "actRefreshPorts" << true << false;
        QTest::newRow("manual") << "actManual" << true << true;
        QTest::newRow("about") << "actAbout" << true << true;
        QTest::newRow("view log") << "actViewLog" << true << true;
    }
    void entries_follow_the_port_state() {
        QFETCH(QString, entry);
        QFETCH(bool, whenClosed);
        QFETCH(bool, whenOpen);
        MenuRig rig(false);
        const QByteArray name = entry.toLatin1();
        QCOMPARE(rig.f.action(name)->isEnabled(), whenClosed);
        rig.f.openPort();
        QCOMPARE(rig.f.action(name)->isEnabled(), whenOpen);
        // Closing again shows that the entries follow the port both ways and are not merely
        // switched once when it opens.
        rig.f.click("cmdClosePort");
        QCOMPARE(rig.f.action(name)->isEnabled(), whenClosed);
    }

    void auto_detect_has_the_buttons_tooltip_and_shortcut() {
        MenuRig rig(false);
        // The port is closed here and the entry enabled, so the text asking to close the port
        // first is present even when it does not apply.
        QCOMPARE(rig.f.action("actAutoDetect")->toolTip(), QStringLiteral("请先关闭串口"));
        QCOMPARE(rig.f.action("actAutoDetect")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(rig.f.action("actSaveConfig")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(rig.f.action("actRefreshPorts")->shortcut(), QKeySequence(Qt::Key_F5));
    }

    // Only COM5 at 9600 baud answers, so the search has to get past the silent COM3 and the other
    // rates of COM5 to end on the expected pair.
    void auto_detect_from_the_menu_selects_the_port_and_rate() {
        ConsoleFixture f({3, 5});
        f.open();
        f.serial.onWrite = [&f](const QByteArray&) {
            // The reply is scheduled 20 ticks after the request rather than delivered inside the
            // write. It is a complete frame: station 01, function 03, two data bytes 00 05 and the
            // checksum 78 47.
            if (f.serial.isOpen(5) && f.serial.lastBaudCode() == 12)  // 9600 baud
                f.serial.arriveAt(f.clock.tickCount() + 20, QByteArray::fromHex("01030200057847"),
                                  5);
        };
        f.action("actAutoDetect")->trigger();
        // Both entries are disabled while the search runs, although the port was closed when it
        // began; that keeps a second search or a refresh of the list from cutting in.
        QVERIFY(!f.action("actAutoDetect")->isEnabled());
        QVERIFY(!f.action("actRefreshPorts")->isEnabled());
        // The button being enabled again marks the end of the search. The limit of 120000 ms of
        // virtual time keeps a search that never ends from hanging the test.
        const qint64 until = f.clock.now() + 120000;
        while (!f.button("Command1")->isEnabled() && f.clock.now() < until) f.clock.advance(5);
        QVERIFY(f.action("actAutoDetect")->isEnabled());
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM5"));
        QCOMPARE(f.list("Combt")->currentText(), QStringLiteral("9600"));
        QVERIFY(f.monitorLines().contains(QStringLiteral("检测完成!")));
    }

    // Runs the whole round: save, change one limit behind the console's back, see it as the only
    // difference, restore it, and see no difference any more.
    void save_change_compare_restore_compare() {
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        rig.f.list("Model")->setCurrentIndex(0);  // TQ7420R
        rig.save("module.json");
        const QByteArray saved = ReadAll(rig.path("module.json"));
        // The exact beginning is compared, so the order of the keys and the indentation of two
        // spaces are part of what is kept fixed, not only the values.
        QVERIFY(saved.startsWith("{\n  \"format\": \"tq7420-config\",\n  \"version\": 1,\n"));
        // The hardware ID is written in decimal: 4660 is 0x1234, the value the simulated module
        // returns.
        QVERIFY(saved.contains("\"model\": \"R\",\n  \"hardware_id\": 4660,\n"));
        QVERIFY(saved.contains("\"relay1.upper\": "));
        QVERIFY(rig.f.messages.texts().last().contains(QStringLiteral("模块配置已保存")));

        // Registers hold tenths, so 305 stands for 30.5. Writing to the module directly sends
        // nothing through the serial port, and the window does not learn of the change.
        module.module().write(0x06, kRelay1Upper, {305});  // 30.5 °C
        rig.openFile(rig.path("module.json"));
        rig.trigger("actCompareConfig");
        rig.runOperation();
        QCOMPARE(rig.tableRows().size(), 1);
        // Only the name and the module's value are fixed here; the file's value is whatever limit
        // the simulated module started with.
        QVERIFY2(rig.tableRows().first().startsWith(QStringLiteral("继电器1 上限 | 30.5 | ")),
                 qPrintable(rig.tableRows().first()));

        rig.trigger("actRestoreConfig");
        rig.runOperation();
        // One question covers the whole restore, and it shows each change as old value → new value
        // before anything is written.
        QCOMPARE(rig.f.questions.asked.size(), 1);
        QVERIFY(rig.f.questions.asked.first().contains(QStringLiteral("继电器1 上限：30.5 → ")));
        QVERIFY(rig.f.messages.texts().last().startsWith(
            QStringLiteral("已恢复 1 项参数，每项已读回校验：")));
        // The register is read in the simulated module itself, so the check does not rest on the
        // console's own report of success.
        QVERIFY(module.word(kRelay1Upper) != 305);

        rig.trigger("actCompareConfig");
        rig.runOperation();
        // An empty list means that the table exists and has no rows; without a dialog the helper
        // would have returned "no table".
        QCOMPARE(rig.tableRows(), QStringList());
        QCOMPARE(rig.menus().configCommands().differences()->findChild<QLabel*>()->text(),
                 QStringLiteral("模块与文件相同"));
    }

    void an_operation_logs_its_frames_and_gives_the_link_back() {
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        rig.save("module.json");
        const QStringList lines = rig.f.monitorLines();
        // The hardware ID is read first: 01 03 00 21 00 01 D4 00.
        QVERIFY(lines.contains(QStringLiteral("01 03 00 21 00 01 D4 00")));
        // The module's answer: two data bytes 12 34, followed by the checksum B5 33.
        QVERIFY(lines.contains(QStringLiteral("01 03 02 12 34 B5 33")));
        // When an operation ends, the window must be back to only logging what arrives; otherwise
        // a later frame could be decoded as the answer to a request it does not belong to.
        QCOMPARE(rig.f.window->PendingReply(), qint32(Reply::LogOnly));
        // The window's own buttons work again afterwards.
        rig.f.serial.clearWritten();
        // The written bytes were cleared just before, so the request found here can only come from
        // this button. It is compared without the checksum D4 00 that the monitor shows.
        rig.f.click("Command29");
        QCOMPARE(rig.f.sentRequest(), QByteArray::fromHex("010300210001"));
    }

    // Window buttons and operations share one serial link, so a request slipped in between would
    // mix up the replies. The click must be refused without disturbing the save that is under way.
    void a_button_pressed_during_an_operation_refuses_and_sends_nothing() {
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        rig.f.files.savePath = rig.path("module.json");
        rig.trigger("actSaveConfig");
        // `runOperation` is left out on purpose: the operation has begun and stays unfinished
        // until the clock is advanced.
        QVERIFY(rig.menus().operation().isRunning());
        QVERIFY(!rig.f.action("actSaveConfig")->isEnabled());
        rig.f.clock.advance(100);
        // The clock stands still between this count and the next one, so bytes added in between
        // could only come from the click.
        const qsizetype written = rig.f.serial.written().size();
        rig.f.click("Command29");  // the hardware ID's 读取
        QCOMPARE(rig.f.messages.texts().last(), QStringLiteral("正在执行操作，请稍候"));
        QCOMPARE(rig.f.serial.written().size(), written);
        // The save still has to finish normally after the refused click.
        rig.runOperation();
        QVERIFY(rig.f.messages.texts().last().contains(QStringLiteral("模块配置已保存")));
        // The operation's reply of the hardware ID was not decoded into the window.
        QVERIFY(!rig.f.box("random_ID")->text().contains(QStringLiteral("4660")));
    }

    void cancel_mid_restore_reports_what_was_written() {
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        rig.save("module.json");
        // Three relay limits differ from the file.
        module.module().write(0x06, kRelay1Upper, {305});
        // With the register before it, these make three neighbouring limits of 30.5, 30.6 and 30.7
        // that the restore has to put back one after the other.
        module.module().write(0x06, kRelay1Upper + 1, {306});
        module.module().write(0x06, kRelay1Upper + 2, {307});
        rig.openFile(rig.path("module.json"));
        rig.trigger("actRestoreConfig");
        // Cancel once the first write has been read back.
        const qint64 until = rig.f.clock.now() + 20000;
        // Stops as soon as the first register changes in the module, which is when the write
        // arrives there. The console may not have checked it yet, and the report below must still
        // count it as verified.
        while (module.word(kRelay1Upper) == 305 && rig.f.clock.now() < until)
            rig.f.clock.advance(10);
        QVERIFY(module.word(kRelay1Upper) != 305);
        QProgressDialog* progress = rig.menus().operation().progress();
        // The dialog is fetched while the operation is running, and checked for null because its
        // button is clicked next.
        QVERIFY(progress);
        QCOMPARE(progress->objectName(), QStringLiteral("OperationProgress"));
        progress->findChild<QPushButton*>()->click();  // 取消
        // Cancelling does not have to end the operation at once: the clock is run on so that a
        // step already begun can finish and the report can be shown.
        rig.runOperation();
        const QString report = rig.f.messages.texts().last();
        QVERIFY2(report.startsWith(QStringLiteral("恢复未完成：已取消")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("已写入并校验 1 项：\r\n  继电器1 上限 = ")),
                 qPrintable(report));
        // The counts have to add up to the three differences: one verified and two not written.
        QVERIFY(report.contains(QStringLiteral("未写入 2 项：")));
        // The last limit keeps the changed value, so nothing was written after the cancellation
        // and nothing was rolled back.
        QCOMPARE(module.word(kRelay1Upper + 2), quint16(307));
    }

    void a_lost_reply_mid_restore_names_the_step_and_what_was_written() {
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        rig.save("module.json");
        module.module().write(0x06, kRelay1Upper, {305});
        rig.openFile(rig.path("module.json"));
        // The question comes after the module has been read and before the first write. Silencing
        // the module at that moment lets the comparison succeed and makes the first write the
        // first request without an answer.
        rig.f.questions.onAsk = [&module] {
            module.silent = [](const QByteArray&) { return true; };
        };
        rig.trigger("actRestoreConfig");
        rig.runOperation();
        const QString report = rig.f.messages.texts().last();
        QVERIFY2(report.startsWith(QStringLiteral("恢复未完成：写入 继电器1 上限：模块无应答")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("已写入并校验 0 项")));
        // A write without an answer may or may not have reached the module, so it is listed apart
        // from both the verified items and those never written.
        QVERIFY(report.contains(QStringLiteral("写入未确认 1 项：\r\n  继电器1 上限 = ")));
        QVERIFY(report.contains(QStringLiteral("未写入 0 项")));
    }

    void a_bad_file_is_refused_with_a_message_and_nothing_is_sent_data() {
        // `model` is the index chosen in the model list: -1 leaves it without a selection, and 0
        // is TQ7420R.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("message");
        // A valid beginning shared by the last two rows, so that each of them fails for its one
        // intended reason and not for a missing field.
        const QByteArray head =
            "{\"format\": \"tq7420-config\", \"version\": 1, "
            "\"time\": \"2026-01-01T00:00:00\", \"hardware_id\": 1, ";
        QTest::newRow("not a configuration file")
            << QByteArray("{\"name\": \"x\"}") << -1 << QStringLiteral("不是模块配置文件");
        // Nothing but the format and the version is present, so the version has to be judged
        // before the absence of the other fields is.
        QTest::newRow("another version")
            << QByteArray("{\"format\": \"tq7420-config\", \"version\": 2}") << -1
            << QStringLiteral("配置文件的格式版本为 2，本程序只能读取版本 1");
        // The text breaks off after a proper format entry; it must be reported as damaged JSON,
        // not as a file of another kind.
        QTest::newRow("damaged JSON") << QByteArray("{\"format\": \"tq7420-config\", ") << -1
                                      << QStringLiteral("文件已损坏：不是有效的 JSON");
        // 20.0 lies above the upper bound of 12.7. The model is null here and none is selected, so
        // the model check cannot be what refuses the file.
        QTest::newRow("a value out of range")
            << head + "\"model\": null, \"parameters\": {\"offset1\": 20.0}}" << -1
            << QStringLiteral("参数 CH1 偏移值 的值超出范围（-12.8..12.7）");
        // The file names model P while index 0 selects R, so its parameters must not reach this
        // module.
        QTest::newRow("another model")
            << head + "\"model\": \"P\", \"parameters\": {\"enable1\": 1}}" << 0
            << QStringLiteral("文件的型号是 TQ7420P，型号选择是 TQ7420R");
    }
    void a_bad_file_is_refused_with_a_message_and_nothing_is_sent() {
        QFETCH(QByteArray, content);
        QFETCH(int, model);
        QFETCH(QString, message);
        for (const char* entry : {"actCompareConfig", "actRestoreConfig"}) {
            // A new rig for each entry keeps the counts of messages and written bytes at zero
            // before the trigger.
            MenuRig rig;
            SimulatedModules module(rig.f.clock, rig.f.serial);
            rig.f.list("Model")->setCurrentIndex(model);
            rig.writeFile("bad.json", content);
            rig.openFile(rig.path("bad.json"));
            rig.trigger(entry);
            // The clock is not advanced after the trigger, so the refusal has to come at once and
            // no operation may have been started.
            QVERIFY(!rig.menus().operation().isRunning());
            QCOMPARE(rig.f.serial.written().size(), 0);
            QCOMPARE(rig.f.messages.shown.size(), 1);
            QVERIFY2(rig.f.messages.texts().first().contains(message),
                     qPrintable(rig.f.messages.texts().first()));
            QVERIFY(rig.f.messages.texts().first().contains(QStringLiteral("未写入模块")));
        }
    }

    // A save must not produce a file that a later restore would turn down, so the values read from
    // the module are held to the same range before the file is written.
    void a_module_holding_a_value_its_restore_would_refuse_is_not_saved_and_the_value_named() {
        MenuRig rig;
        // The window's single offset write is not bounded: a module holds 50.0.
        sim::ModuleSetup setup = SimulatedModules::OneModule();
        // 500 tenths are 50.0, far above the writable range of -12.8 to 12.7, which is -128 to 127
        // in tenths.
        setup.settings.offsetTenths[0] = 500;
        SimulatedModules module(rig.f.clock, rig.f.serial, {setup});
        rig.save("module.json");
        QVERIFY(!QFileInfo::exists(rig.path("module.json")));
        // The name comes from the program's own table, so it follows a change of wording there.
        // The range is written with the minus sign U+2212, while the message for a bad file uses a
        // plain hyphen.
        QCOMPARE(rig.f.messages.texts().last(),
                 QStringLiteral("模块中的值超出可写范围，恢复时会被拒绝，文件未保存：\r\n"
                                "%1 = 50.0（可写范围 \u221212.8..12.7）")
                     .arg(WindowParameterName(*ParameterNamed(QStringLiteral("offset1")))));
        QCOMPARE(rig.f.messages.shown.last().icon, MessageIcon::Warning);
    }

    void saving_the_configuration_on_a_full_disk_keeps_the_old_file_and_says_why() {
        SmallTmpfs fs;
        // The test needs a small file system of its own to fill up; where that cannot be mounted,
        // it is skipped instead of failing.
        SKIP_UNLESS_MOUNTED(fs);
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        const QString old = fs.path("module.json");
        {
            // The inner block closes the file, so the old content is on the disk before the
            // remaining space is used up.
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1037, 'o'));
        }
        fs.fill();
        rig.f.files.savePath = old;
        rig.trigger("actSaveConfig");
        rig.runOperation();
        QCOMPARE(rig.f.messages.texts().last(),
                 QStringLiteral("无法写入文件 %1：磁盘空间不足\r\n原有文件未改动").arg(old));
        QCOMPARE(rig.f.messages.shown.last().icon, MessageIcon::Warning);
        // The old file must survive byte for byte, which rules out emptying it before the new
        // content is known to fit.
        QCOMPARE(ReadAll(old), QByteArray(1037, 'o'));
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(
            QDir(fs.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({SmallTmpfs::kFiller, "module.json"}));
    }

    void a_save_that_cannot_be_written_is_refused_before_anything_is_sent_data() {
        QTest::addColumn<QString>("target");  // "%1" is a temporary folder
        QTest::addColumn<QString>("reason");
        // The missing part is the folder, not only the file: a file that does not exist yet is an
        // ordinary target for a save.
        QTest::newRow("a folder that is not there") << "%1/nonexistent/x.json"
                                                    << "文件夹不存在";
        // This device can be opened, but every write to it fails for lack of space. It has to be
        // refused for its kind, before the module is read for nothing.
        QTest::newRow("/dev/full") << "/dev/full"
                                   << "不是普通文件";
        QTest::newRow("a folder") << "%1"
                                  << "不是普通文件";
    }
    void a_save_that_cannot_be_written_is_refused_before_anything_is_sent() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        MenuRig rig;
        SimulatedModules module(rig.f.clock, rig.f.serial);
        // `arg` is applied only where there is a placeholder, since Qt prints a warning when none
        // is found: "%1/nonexistent/x.json" becomes a path in the rig's folder, while "/dev/full"
        // stays as it is.
        const QString path = target.contains("%1") ? target.arg(rig.dir.path()) : target;
        rig.f.files.savePath = path;
        rig.trigger("actSaveConfig");
        QVERIFY(!rig.menus().operation().isRunning());
        QCOMPARE(rig.f.serial.written().size(), 0);
        // The whole list is compared, so this must be the only message shown, and it says that the
        // module was not read.
        QCOMPARE(
            rig.f.messages.texts(),
            QStringList{QStringLiteral("无法写入文件 %1：%2\r\n未读取模块").arg(path, reason)});
    }

    void a_file_to_compare_or_restore_that_is_not_a_regular_file_is_refused_at_once_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << "fifo"
                                << "不是普通文件";
        QTest::newRow("a link to /dev/zero") << "zero"
                                             << "不是普通文件";
        QTest::newRow("a folder") << "folder"
                                  << "不是普通文件";
        QTest::newRow("a file of 100 MB") << "large"
                                          << "文件超过 1 MiB 的上限";
    }
    void a_file_to_compare_or_restore_that_is_not_a_regular_file_is_refused_at_once() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        for (const char* entry : {"actCompareConfig", "actRestoreConfig"}) {
            MenuRig rig;
            SimulatedModules module(rig.f.clock, rig.f.serial);
            // The rig and its folder are new for each entry, so the same name is free again;
            // `mkfifo`, for one, fails on a name that exists.
            const QString path = rig.path("hostile.json");
            // Opening a FIFO for reading normally blocks until something opens it for writing, and
            // nothing does here. The kind of file has to be found out before such an open.
            if (kind == "fifo") QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            // A read of this device never reaches an end, so reading the whole file would not
            // finish. The link also shows that its target is judged, not the link itself.
            if (kind == "zero") QVERIFY(QFile::link("/dev/zero", path));
            if (kind == "folder") QVERIFY(QDir(rig.dir.path()).mkdir("hostile.json"));
            if (kind == "large") {
                // The file claims 100000000 bytes, far more than the limit of 1 MiB (1048576
                // bytes), without taking up that space on the disk.
                QFile big(path);  // sparse
                QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(100 * 1000 * 1000));
            }
            rig.openFile(path);
            // Measured in real time, not on the fixture's clock: a blocking open or a huge read
            // would hold up the test itself while virtual time stood still.
            QElapsedTimer timer;
            timer.start();
            rig.trigger(entry);
            QVERIFY(timer.elapsed() < 1000);
            QVERIFY(!rig.menus().operation().isRunning());
            QCOMPARE(rig.f.serial.written().size(), 0);
            QCOMPARE(rig.f.messages.texts(),
                     QStringList{ConfigFileFaultText(
                         QStringLiteral("无法读取文件 %1：%2").arg(path, reason))});
        }
    }

    void saving_the_monitor_log_where_it_cannot_go_keeps_the_old_file_and_says_why() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        MenuRig rig;
        const QString old = fs.path("log.txt");
        {
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an older log\n");
        }
        // The disk is filled only after the old log has been written and closed; otherwise there
        // would be nothing to preserve.
        fs.fill();
        rig.f.files.savePath = old;
        rig.trigger("actSaveMonitorLog");
        // No operation is run here: saving the monitor log needs no module, so the result is there
        // as soon as the trigger returns.
        QCOMPARE(rig.f.messages.texts().last(),
                 QStringLiteral("无法写入文件 %1：磁盘空间不足\r\n原有文件未改动").arg(old));
        QCOMPARE(ReadAll(old), QByteArray("an older log\n"));
        rig.f.files.savePath = "/dev/full";
        rig.trigger("actSaveMonitorLog");
        QCOMPARE(rig.f.messages.texts().last(),
                 QStringLiteral("无法写入文件 /dev/full：不是普通文件\r\n原有文件未改动"));
    }

    void refreshing_the_port_list_keeps_the_selected_number() {
        ConsoleFixture f({3, 5, 12});
        f.open();
        // COM5 stands at index 1 of COM3, COM5, COM12. Once COM3 is gone it moves to index 0, so a
        // selection kept by index would jump to COM7.
        f.list("ComboPort")->setCurrentIndex(1);  // COM5
        f.serial.removePort(3);
        f.serial.addPort(7);
        f.action("actRefreshPorts")->trigger();
        QStringList entries;
        for (int i = 0; i < f.list("ComboPort")->count(); ++i)
            entries << f.list("ComboPort")->itemText(i);
        // The order is by number; sorted as text, COM12 would come first.
        QCOMPARE(entries, QStringList({"COM5", "COM7", "COM12"}));
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM5"));

        f.serial.removePort(5);
        f.action("actRefreshPorts")->trigger();
        // The selected port itself has gone, so the selection passes to COM7, now the first entry,
        // and no message is shown.
        QCOMPARE(f.list("ComboPort")->currentText(), QStringLiteral("COM7"));
        QVERIFY(f.messages.shown.isEmpty());
    }

    void saving_the_monitor_log_writes_timed_utf8_lines_since_the_last_clr() {
        MenuRig rig;
        rig.f.click("Command29");
        // `Framed` completes the reply with its checksum, which shows as B5 33 in the log below.
        rig.f.reply(Framed("0103021234"));
        rig.f.files.savePath = rig.path("log.txt");
        rig.trigger("actSaveMonitorLog");
        const QString stamp = QStringLiteral("2026-12-31 14:03:07.123  ");
        // Each line ends with a line feed, so splitting gives an empty last element; the expected
        // list below includes it.
        QStringList lines = QString::fromUtf8(ReadAll(rig.path("log.txt"))).split('\n');
        // The first line was logged before the test set the time source.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "
                                   "本软件不支持43000波特率$"))
                    .match(lines.takeFirst())
                    .hasMatch());
        // Sent and received frames are marked apart, and both carry the fixed time with
        // milliseconds and two spaces behind it.
        QCOMPARE(lines, QStringList({stamp + "发送: 01 03 00 21 00 01 D4 00",
                                     stamp + "接收: 01 03 02 12 34 B5 33", ""}));

        rig.f.click("Command23");  // CLR
        rig.f.click("Command29");
        // Saves to the same path again. The file must then hold only the line logged since the
        // list was cleared, so it is replaced and not appended to.
        rig.trigger("actSaveMonitorLog");
        QCOMPARE(QString::fromUtf8(ReadAll(rig.path("log.txt"))),
                 stamp + "发送: 01 03 00 21 00 01 D4 00\n");
    }

    void about_names_the_version_the_port_map_and_the_settings_file() {
        ConsoleFixture f({3});
        f.serial.setDeviceName(3, QStringLiteral("/dev/ttyUSB2"));
        f.open();
        f.action("actAbout")->trigger();
        QVERIFY(f.messages.shown.isEmpty());
        // The trigger has already returned, so the dialog is open without blocking the window and
        // can be found among its children.
        auto* about = f.window->findChild<AboutDialog*>();
        QVERIFY(about);
        const QString text = about->text();
        QVERIFY(text.contains(ProgramVersion()));
        QVERIFY(text.contains(QStringLiteral("COM3=/dev/ttyUSB2")));
        // Wrapped for the box, never inside a name.
        QVERIFY(QString(text).remove(QLatin1Char('\n')).contains(f.settingsPath));
        QVERIFY(text.contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(text.contains(QStringLiteral("版权所有 © 2026")));
        QVERIFY(about->findChild<QPushButton*>(QStringLiteral("aboutQt")));

        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("aboutLicence")),
                          Qt::LeftButton);
        auto* licence = about->findChild<QPlainTextEdit*>(QStringLiteral("txtLicence"));
        QVERIFY(licence);
        QVERIFY(licence->toPlainText().contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE")));
        QVERIFY(licence->toPlainText().contains(QStringLiteral("Version 3, 29 June 2007")));

        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("aboutManual")),
                          Qt::LeftButton);
        // The manual is looked up below the main window, not below the about box whose button
        // opened it.
        QVERIFY(f.window->findChild<QTextBrowser*>(QStringLiteral("txtManual")));
    }

    void a_path_is_wrapped_after_its_separators_never_inside_a_name_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("characters");  // the line's room in widths of "x"
        QTest::addColumn<QString>("lines");
        QTest::newRow("fits on one line")
            << "/home/a/tq7420-console.ini" << 40 << "/home/a/tq7420-console.ini";
        // "/home/technician/.config/" takes 25 characters and the next part 15 more, which is over
        // 30, so the line breaks. The last two parts, 15 and 18, do not fit together either, which
        // makes three lines.
        QTest::newRow("broken after a separator")
            << "/home/technician/.config/tq7420-console/tq7420-console.ini" << 30
            << "/home/technician/.config/\ntq7420-console/\ntq7420-console.ini";
        // The room of 10 characters is too small for the name, which goes over the limit on a line
        // of its own rather than being split.
        QTest::newRow("a name longer than a line stays whole")
            << "/a/tq7420-console-with-a-very-long-name.ini" << 10
            << "/a/\ntq7420-console-with-a-very-long-name.ini";
        // "C:\Users\technician\" takes 20 characters, and 8 more for the next folder make 28, one
        // too many for 27. The remainder, 8 and 18, fits on the second line with 26.
        QTest::newRow("Windows paths too")
            << "C:\\Users\\technician\\AppData\\tq7420-console.ini" << 27
            << "C:\\Users\\technician\\\nAppData\\tq7420-console.ini";
    }
    void a_path_is_wrapped_after_its_separators_never_inside_a_name() {
        QFETCH(QString, path);
        QFETCH(int, characters);
        QFETCH(QString, lines);
        // A font whose letters are all as wide, so that the room is exact.
        QFont font(QStringLiteral("Noto Sans Mono CJK SC"));
        // If the named family is not installed, the hint asks Qt for another font of fixed width.
        font.setStyleHint(QFont::Monospace);
        const QFontMetrics metrics(font);
        // Turns the row's number of characters into pixels, the unit in which the wrapping
        // measures its room.
        const int width = metrics.horizontalAdvance(QString(characters, QLatin1Char('x')));
        QCOMPARE(AboutDialog::WrapAtSeparators(path, metrics, width), lines);
    }

    void the_manual_is_in_the_windows_language_and_follows_a_switch() {
        ConsoleFixture f;
        f.open();
        // The language is switched before the manual is opened, so the first text read has to be
        // the English one.
        QVERIFY(ApplyLanguage(Language::English));
        f.action("actManual")->trigger();
        auto* manual = f.window->findChild<QTextBrowser*>(QStringLiteral("txtManual"));
        QVERIFY(manual);
        const QString english = manual->toPlainText();
        QVERIFY(english.contains(QStringLiteral("Restore module configuration")));
        QVERIFY(english.contains(QStringLiteral("View log")));
        ApplyLanguage(Language::Chinese);
        // Read from the same widget as before: an open manual has to change its text in place,
        // without being opened again.
        QVERIFY(manual->toPlainText().contains(QStringLiteral("恢复模块配置")));
    }

    void the_english_manual_has_every_section_and_no_chinese_outside_quotes() {
        // A resource that cannot be opened gives an empty text.
        const auto read = [](const char* name) {
            QFile file{QLatin1String(name)};
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString chinese = read(":/manual/manual.html");
        const QString english = read(":/manual/manual_en.html");
        const QRegularExpression heading(QStringLiteral("<h[23]>"));
        // Equal counts of headings, paragraphs and list items stand in for a comparison of the
        // structure; they do not compare the wording.
        QCOMPARE(english.count(heading), chinese.count(heading));
        QCOMPARE(english.count(QStringLiteral("<p>")), chinese.count(QStringLiteral("<p>")));
        QCOMPARE(english.count(QStringLiteral("<li>")), chinese.count(QStringLiteral("<li>")));
        // Every entry and shortcut of the Chinese manual is in the English one.
        const QRegularExpression shortcut(QStringLiteral("（((Ctrl\\+)?F?[A-Z0-9]+)）"));
        // The pattern takes shortcuts out of full-width brackets: "（Ctrl+S）" captures "Ctrl+S",
        // which the English text must then contain as "(Ctrl+S)".
        for (auto m = shortcut.globalMatch(chinese); m.hasNext();)
            QVERIFY2(english.contains(QLatin1Char('(') + m.next().captured(1) + QLatin1Char(')')),
                     qPrintable(m.peekNext().captured(1)));
        // Han characters only inside quotes, where a module's or a menu's own text is named.
        QString outside = english;
        // This works on the HTML source, so quoted attribute values are removed along with the
        // quotations in the text.
        outside.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        const QRegularExpression han(QStringLiteral("\\p{Han}"));
        QVERIFY2(!outside.contains(han), qPrintable(outside.mid(outside.indexOf(han) - 20, 40)));
    }

    void the_chinese_manual_shows_no_space_between_its_sentences() {
        QFile file(QStringLiteral(":/manual/manual.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The text is checked after Qt has laid out the HTML, since a line break inside a
        // paragraph becomes a space only there.
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        // A line break in the source shows as a space, which Chinese text never has.
        const QString text = document.toPlainText();
        // Finds a Chinese punctuation mark followed by one space and further text on the same
        // line. Paragraphs are separated by line feeds in the plain text, so a new paragraph does
        // not count.
        const QRegularExpression spaced(QStringLiteral("[。！？；：，、）”] \\S"));
        const QRegularExpressionMatch m = spaced.match(text);
        QVERIFY2(!m.hasMatch(), qPrintable(text.mid(m.capturedStart() - 12, 24)));
    }

    void qts_file_dialog_shows_its_columns_whole_and_dates_in_the_windows_language_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("Chinese") << Language::Chinese;
        QTest::newRow("English") << Language::English;
    }
    void qts_file_dialog_shows_its_columns_whole_and_dates_in_the_windows_language() {
        QFETCH(Language, language);
        QTemporaryDir dir;
        // The long name with both wide and narrow characters, together with the file's size and
        // date, puts the column widths to the test.
        const QString name = QStringLiteral("温度记录-第三车间-二号机柜-station-12-2026-12-31.csv");
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        const QDateTime changed(QDate(2026, 12, 31), QTime(14, 3));
        // Qt can set a file's time only while the file is open, so this has to come before
        // `close`.
        QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        file.close();
        QFileDialog dialog(nullptr, QStringLiteral("open"), dir.path());
        // The dialog is prepared for the language before it is shown, as the dates and column
        // widths checked below depend on it.
        PrepareFileDialog(dialog, language);
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel* shown = view->model();
        // The file system model reads the folder in the background, so the row appears only after
        // events have been processed.
        QTRY_VERIFY(shown->rowCount(view->rootIndex()) == 1);
        const QModelIndex row = shown->index(0, 0, view->rootIndex());
        QCOMPARE(row.data().toString(), name);
        // Column 3 of Qt's file system model is the modification date; it must follow the short
        // format of the language given, not that of the system.
        QCOMPARE(row.siblingAtColumn(3).data().toString(),
                 LocaleOf(language).toString(changed, QLocale::ShortFormat));
        // Every column as wide as what it holds, and all of them in view.
        QTRY_VERIFY(view->header()->length() <= view->viewport()->width());
        // (fitting a column to what it holds would not widen it).
        for (int c = 0; c < 4; ++c) {
            // Kept before the next call, which changes the very width that is being judged.
            const int before = view->header()->sectionSize(c);
            // Sets the column to the width its content needs. If that is not more than before,
            // nothing was cut off: 120 shrinking to 90 passes, 90 growing to 120 fails.
            view->resizeColumnToContents(c);
            QVERIFY2(before >= view->header()->sectionSize(c),
                     qPrintable(QStringLiteral("column %1: %2 of %3")
                                    .arg(c)
                                    .arg(before)
                                    .arg(view->header()->sectionSize(c))));
        }
    }

    void qts_own_dialogs_speak_the_windows_language() {
        QVERIFY(ApplyLanguage(Language::Chinese));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QFileDialog dialog;
        // Without this option Qt may use the platform's own dialog, and the buttons and labels
        // looked up below belong to Qt's version.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // Only the beginning is compared, so a shortcut letter added behind the word does not
        // matter.
        QVERIFY(buttons->button(QDialogButtonBox::Save)->text().startsWith(QStringLiteral("保存")));
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(lookIn->text().contains(QStringLiteral("查找范围")), qPrintable(lookIn->text()));

        QVERIFY(ApplyLanguage(Language::English));
        QMessageBox english;
        english.setStandardButtons(QMessageBox::Ok);
        // The text is taken first and compared only after Chinese is back, so a failed comparison
        // does not leave the later tests in English.
        const QString ok = english.button(QMessageBox::Ok)->text();
        ApplyLanguage(Language::Chinese);
        QCOMPARE(ok, QStringLiteral("OK"));
    }

    void view_log_opens_a_log_file_in_a_viewer_without_the_port() {
        ConsoleFixture f;
        f.open();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("week.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header has twelve columns. Each row fills the time, port, station and first channel
        // and leaves the other seven channels and the note empty.
        file.write(
            "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
            "2026-12-31T14:03:07.123+08:00,COM3,7,21.5,,,,,,,,\n"
            "2026-12-31T14:03:08.123+08:00,COM3,7,21.6,,,,,,,,\n");
        file.close();
        f.files.openPath = path;
        QVERIFY(f.action("actViewLog")->isEnabled());
        f.action("actViewLog")->trigger();
        TrendLogWindow* viewer = MenusOf(*f.frame).logView().lastViewer();
        QVERIFY(viewer);
        // The spy has to be connected before the event loop runs, since `wait` below relies on it
        // to see the signal.
        QSignalSpy finished(viewer, &TrendLogWindow::loadFinished);
        QVERIFY(finished.wait(5000));  // read on a thread of its own
        QVERIFY(viewer->log());
        // The header is not counted as a row.
        QCOMPARE(viewer->log()->rows(), 2);
        QVERIFY(f.serial.written().isEmpty());
        QVERIFY(!f.window->oComm().PortOpen());
        QVERIFY(f.messages.shown.isEmpty());
    }

    void a_file_that_is_no_log_is_refused_and_leaves_no_viewer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The message names the line at fault and quotes the header that was expected there.
        QTest::newRow("a configuration file")
            << "config.json"
            << "无法打开记录 config.json：第 1 行不是温度记录的表头 "
               "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note";
        QTest::newRow("a FIFO without a writer")
            << "fifo.csv"
            << "无法打开记录 fifo.csv：无法读取文件：不是普通文件";
        QTest::newRow("a link to /dev/zero") << "zero.csv"
                                             << "无法打开记录 zero.csv：无法读取文件：不是普通文件";
    }
    // The three files exist in each run, and the row's name decides which one is opened. The
    // viewer is created first and has to go away again once its loading has failed.
    void a_file_that_is_no_log_is_refused_and_leaves_no_viewer() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        ConsoleFixture f;
        f.open();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\": \"tq7420-config\"}\n");
        file.close();
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600) == 0);
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.csv")));
        f.files.openPath = dir.filePath(name);
        // Has to be in place before the trigger: should the read block on the FIFO, this frees it
        // after 5000 ms, and `released` then reveals that it was needed.
        const FifoRelease release(f.files.openPath, 5000);
        f.action("actViewLog")->trigger();
        // A `QPointer` turns null when its object is destroyed, which is how the end of the viewer
        // is seen below.
        QPointer<TrendLogWindow> viewer = MenusOf(*f.frame).logView().lastViewer();
        QSignalSpy finished(viewer.data(), &TrendLogWindow::loadFinished);
        QVERIFY(finished.wait(5000));
        QVERIFY2(!release.released(), "the read waited for a writer");
        QCOMPARE(f.messages.texts(), QStringList{message});
        // An object given to `deleteLater` is destroyed only when its deferred delete event is
        // handled; sending these events here makes that happen before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!viewer);
    }

    void the_manual_comes_from_the_programs_resources() {
        ConsoleFixture f;
        f.open();
        f.action("actManual")->trigger();
        auto* manual = f.window->findChild<QTextBrowser*>(QStringLiteral("txtManual"));
        QVERIFY(manual);
        QVERIFY(manual->toPlainText().contains(QStringLiteral("恢复模块配置")));
    }

    void exit_closes_the_window_and_its_port() {
        ConsoleFixture f;
        f.open();
        f.openPort();
        f.action("actExit")->trigger();
        // Both sides are checked: what the window believes about the port, and whether the
        // simulated COM1 has really been closed.
        QVERIFY(!f.window->oComm().PortOpen());
        QVERIFY(!f.serial.isOpen(1));
    }
};

// Supplies `main` with the application object that the widgets need. The class with `Q_OBJECT` is
// defined in a source file, so its generated code has to be included after it.
QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
