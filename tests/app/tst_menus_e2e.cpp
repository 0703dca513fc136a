// The configuration menus against the module simulator over a pseudo-terminal,
// in real time: the program's frame with its menus, the real serial library,
// the system clock, the simulator as its own process. Every wait is bounded.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "app/consolewindow.h"
#include "commands/configcommands.h"
#include "commands/moduleoperation.h"
#include "console/monitorbox.h"
#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "support/consolefixture.h"
#include "support/simprocess.h"

using namespace tq;
using namespace tq::test;

namespace {

// A whole configuration takes a few seconds on the lent link at 9600 baud.
constexpr int kOperationMs = 20000;
// Bounds the wait for a button's request to show up in the monitor text, which happens in real
// time.
constexpr int kReplyMs = 2500;

// Owns the simulator, the serial library and the frame for one test. The frame receives references
// to the other members, so they have to outlive it.
class Rig {
public:
    // Tears down from the user inwards: the frame goes before the serial library it refers to, and
    // the library before the simulator at the far end of the link. The frame is null when start()
    // failed, hence the check.
    ~Rig() {
        if (frame) frame->close();
        frame.reset();
        serial.reset();
        sim.stop();
    }
    // On false, `frame` and `serial` are still null, so the caller must not go on to child(),
    // menus() or monitor().
    bool start(QString* why) {
        if (!sim.start({}, why)) return false;
        // Maps COM1 to the simulator's link, so choosing COM1 in the window reaches the simulator
        // and no real port.
        serial = std::make_unique<QtSerialLibrary>(
            PortMap::fromText(QStringLiteral("COM1=") + sim.link()));
        frame = CreateConsoleMainWindow(ConsoleServices{*serial, clock, settings, messages},
                                        MenuServices{files, questions, QString()});
        frame->show();
        return true;
    }
    // A missing name ends the whole test program through qFatal, so callers can use the result
    // without a null check.
    template <typename T>
    T* child(const char* name) const {
        T* found = frame->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no child named %s", name);
        return found;
    }
    ConsoleMenus& menus() const { return MenusOf(*frame); }
    QString monitor() const { return frame->client().monitor().text(); }
    // Joins the first three columns of each row with " | ". A missing dialog or table gives the
    // single entry "no table", so it cannot pass for an empty list of differences.
    QStringList rows() const {
        QStringList out;
        QDialog* dialog = menus().configCommands().differences();
        auto* table = dialog ? dialog->findChild<QTableWidget*>() : nullptr;
        if (!table) return {"no table"};
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 0)->text() + " | " + table->item(r, 1)->text() + " | " +
                       table->item(r, 2)->text();
        return out;
    }
    // Triggers a menu entry and waits for its operation to end.
    bool run(const char* entry) {
        child<QAction>(entry)->trigger();
        // True means only that nothing is running any more. Whether the operation succeeded has to
        // be read from its messages or its table.
        return QTest::qWaitFor([this] { return !menus().operation().isRunning(); }, kOperationMs);
    }

    SystemClock clock;
    SimProcess sim;
    std::unique_ptr<QtSerialLibrary> serial;
    MemorySettingsStore settings;
    RecordingMessageSink messages;
    ScriptedFileDialogs files;
    ScriptedQuestionSink questions;
    std::unique_ptr<ConsoleMainWindow> frame;
};

}  // namespace

class MenusEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // One module goes through the whole sequence, and each step relies on the state the previous
    // one left behind.
    void save_change_compare_restore_compare_against_the_simulator() {
        Rig rig;
        QString why;
        if (!rig.start(&why)) QSKIP(qPrintable(why));
        rig.child<QComboBox>("ComboPort")->setCurrentText(QStringLiteral("COM1"));
        rig.child<QComboBox>("Combt")->setCurrentText(QStringLiteral("9600"));
        QTest::mouseClick(rig.child<QPushButton>("cmdOpenPort"), Qt::LeftButton);
        QVERIFY(rig.frame->client().oComm().PortOpen());
        rig.child<QLineEdit>("Slaveaddr")->setText(QStringLiteral("1"));
        rig.child<QComboBox>("Model")->setCurrentIndex(0);

        rig.files.savePath = rig.sim.path(QStringLiteral("module.json"));
        QVERIFY2(rig.run("actSaveConfig"), qPrintable(rig.monitor().right(600)));
        QVERIFY2(rig.messages.texts().last().contains(QStringLiteral("模块配置已保存")),
                 qPrintable(rig.messages.texts().last()));
        QFile saved(rig.files.savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("\"format\": \"tq7420-config\""));

        // The window's own buttons change relay 1's upper limit.
        rig.child<QComboBox>("DACch")->setCurrentIndex(0);
        // The value travels in tenths: 61.5 becomes 615, which is 0x0267, the last two bytes of
        // the write frame awaited below.
        rig.child<QLineEdit>("ADCOUT1_H")->setText(QStringLiteral("61.5"));
        QTest::mouseClick(rig.child<QPushButton>("Command51"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.monitor().contains(QStringLiteral("01 06 03 AC 02 67")),
                                 kReplyMs);
        QTest::qWait(600);  // the echo of the write reaches the monitor box

        // The file was saved before the limit changed, so exactly one row may differ, with the
        // module's present 61.5 in its second column.
        rig.files.openPath = rig.files.savePath;
        QVERIFY(rig.run("actCompareConfig"));
        QCOMPARE(rig.rows().size(), 1);
        QVERIFY2(rig.rows().first().startsWith(QStringLiteral("继电器1 上限 | 61.5 | ")),
                 qPrintable(rig.rows().join('\n')));

        QVERIFY(rig.run("actRestoreConfig"));
        QCOMPARE(rig.questions.asked.size(), 1);
        QVERIFY2(rig.messages.texts().last().startsWith(QStringLiteral("已恢复 1 项参数")),
                 qPrintable(rig.messages.texts().last()));

        QVERIFY(rig.run("actCompareConfig"));
        // An empty list here means the table exists and has no rows: the restore really reached
        // the module.
        QCOMPARE(rig.rows(), QStringList());
    }
};

QTEST_MAIN(MenusEndToEndTest)
#include "tst_menus_e2e.moc"
