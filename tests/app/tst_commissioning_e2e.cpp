// A module commissioned through the window's menus, against the simulator
// process over a pseudo-terminal, in real time: 工具 → 通道校准… on a channel
// that reads off, 工具 → 继电器测试… answered by the buttons, then 文件 →
// 生成调试报告…, its PDF read back with pdftotext and its JSON beside it.
// Every wait is bounded.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/consolewindow.h"
#include "commands/calibrationcommand.h"
#include "commands/moduleoperation.h"
#include "commands/relaytestcommand.h"
#include "commands/reportcommand.h"
#include "platform/systemclock.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "support/consolefixture.h"
#include "support/simprocess.h"

using namespace tq;
using namespace tq::test;

namespace {

// An upper bound in milliseconds, not a delay: the waits return as soon as their condition holds.
constexpr int kOperationMs = 20000;

// A missing child ends the test program with its name in the message, where a null pointer would
// crash without saying which control was meant.
template <typename T>
T* Child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("no child named %s", name);
    return found;
}

// A file that cannot be opened reads as empty text, so it is the checks on its contents that fail.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// One long test instead of several, because its steps build on each other: the report at the end
// must contain the calibration and the relay test made before it.
class CommissioningEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void a_module_is_calibrated_its_relays_proved_and_its_report_made_through_the_menus() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        SimProcess sim;
        QString why;
        // Channel 3 is made to read 1.3 too high, the error the calibration has to find. The ID
        // 4660 is 0x1234, and the report is expected to show both forms. A simulator that cannot
        // start skips the test with its reason.
        if (!sim.start({"--steady", "--id", "4660", "--channel-error", "3=+1.3"}, &why))
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        SystemClock clock;
        MemorySettingsStore settings;
        RecordingMessageSink messages;
        ScriptedFileDialogs files;
        ScriptedQuestionSink questions;
        // Gives the simulator's end of the line the name COM1, which is then chosen in the port
        // list like a real port.
        QtSerialLibrary serial(PortMap::fromText(QStringLiteral("COM1=") + sim.link()));
        // The window refers to the services declared above it. Being declared after them it is
        // destroyed before them, so this order must be kept.
        std::unique_ptr<ConsoleMainWindow> frame = CreateConsoleMainWindow(
            ConsoleServices{serial, clock, settings, messages},
            MenuServices{files, questions, QString(), dir.filePath(QStringLiteral("records"))});
        frame->show();
        ConsoleMenus& menus = MenusOf(*frame);
        // Runs the event loop while waiting, which the operation needs to get on. It gives false
        // when the time is up, and the QVERIFY around it then fails.
        const auto operationEnds = [&] {
            return QTest::qWaitFor([&] { return !menus.operation().isRunning(); }, kOperationMs);
        };
        Child<QComboBox>(*frame, "ComboPort")->setCurrentText(QStringLiteral("COM1"));
        Child<QComboBox>(*frame, "Combt")->setCurrentText(QStringLiteral("9600"));
        QTest::mouseClick(Child<QPushButton>(*frame, "cmdOpenPort"), Qt::LeftButton);
        QVERIFY(frame->client().oComm().PortOpen());
        Child<QLineEdit>(*frame, "Slaveaddr")->setText(QStringLiteral("1"));
        Child<QComboBox>(*frame, "Model")->setCurrentIndex(0);

        // 工具 → 通道校准…: CH3 against 23.0.
        Child<QAction>(*frame, "actCalibrate")->trigger();
        QDialog* calibration = menus.calibration().dialog();
        QTest::keyClicks(calibration->findChild<QLineEdit*>("txtCalReference3"), "23.0");
        QTest::mouseClick(calibration->findChild<QPushButton*>("btnCalStart"), Qt::LeftButton);
        // Checked straight after the click: had the click started nothing, operationEnds() would
        // be true at once and the wait would prove nothing.
        QVERIFY(menus.operation().isRunning());
        QVERIFY(operationEnds());
        auto* table = calibration->findChild<QTableWidget*>("tblCalibration");
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("-1.3"));
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("已校准"));
        // The request as the simulator received it: station 1, function 06 (write one register),
        // register 02FA, value FFF3. That value is -13 in two's complement, the correction of -1.3
        // in tenths.
        QVERIFY(sim.log().contains(QLatin1String("RX 01 06 02 FA FF F3")));
        calibration->close();

        // 工具 → 继电器测试…: relay 1, both questions answered 是.
        Child<QAction>(*frame, "actRelayTest")->trigger();
        QDialog* relays = menus.relayTest().dialog();
        // With relays 2 to 4 unchecked only relay 1 is tested, which gives the two questions
        // answered below.
        for (const char* name : {"chkRelay2", "chkRelay3", "chkRelay4"})
            relays->findChild<QCheckBox*>(name)->setChecked(false);
        QTest::mouseClick(relays->findChild<QPushButton*>("btnRelayStart"), Qt::LeftButton);
        auto* yes = relays->findChild<QPushButton*>("btnRelayYes");
        for (int answer = 0; answer < 2; ++answer) {
            // A click on a disabled button does nothing, so each answer waits until the button can
            // be pressed.
            QVERIFY(QTest::qWaitFor([&] { return yes->isEnabled(); }, kOperationMs));
            QTest::mouseClick(yes, Qt::LeftButton);
        }
        QVERIFY(operationEnds());
        QCOMPARE(relays->findChild<QLabel*>("lblRelayStatus")->text(),
                 QStringLiteral("全部继电器通过"));
        // The simulator's own log shows that the relay was really switched, apart from what the
        // dialog says.
        QVERIFY(sim.log().contains(QLatin1String("RY1 on (remote control)")));
        relays->close();

        // 文件 → 生成调试报告…
        Child<QAction>(*frame, "actReport")->trigger();
        QDialog* report = menus.report().dialog();
        report->findChild<QLineEdit*>("txtReportTechnician")->setText(QStringLiteral("张工"));
        // Set before the click, since the scripted dialog hands out this path when the save button
        // asks for one.
        files.savePath = dir.filePath(QStringLiteral("report.pdf"));
        QTest::mouseClick(report->findChild<QPushButton*>("btnReportSave"), Qt::LeftButton);
        QVERIFY(operationEnds());
        QVERIFY2(messages.texts().last().startsWith(QStringLiteral("调试报告已保存到")),
                 qPrintable(messages.texts().last()));
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"),
                        {QStringLiteral("-layout"), files.savePath, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(20000));
        // Text taken from a PDF can come back in compatibility forms, such as the radical ⼯ in
        // place of the character 工. Form KC folds these into the ordinary characters, so the
        // comparisons below can match.
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput())
                                 .normalized(QString::NormalizationForm_KC);
        for (const QString& expected :
             {QStringLiteral("TQ7420 调试报告"), QStringLiteral("4660 (0x1234)"),
              QStringLiteral("张工"), QStringLiteral("已校准"), QStringLiteral("通过")})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
        // The JSON has the PDF's name with another ending. If the file is missing or broken,
        // parsing gives an empty object, and the sizes of 1 expected below fail.
        const QJsonObject json =
            QJsonDocument::fromJson(ReadText(dir.filePath(QStringLiteral("report.json"))).toUtf8())
                .object();
        QCOMPARE(json.value("calibrations").toArray().size(), 1);
        QCOMPARE(json.value("relay_tests").toArray().size(), 1);
        // R is the model behind entry 0 of the list, chosen before the first step.
        QCOMPARE(json.value("module").toObject().value("model").toString(), QStringLiteral("R"));
        // The records the tool reads too.
        QVERIFY(ReadText(dir.filePath(QStringLiteral("records/calibrations.csv")))
                    .contains(QLatin1String(",4660,1,3,23.00,")));
        // Only the middle of the row is matched, from the module's ID on, which leaves the fields
        // before and after it open.
        QVERIFY(ReadText(dir.filePath(QStringLiteral("records/relay-tests.csv")))
                    .contains(QLatin1String(",4660,1,1,0,0,yes,yes,yes,")));
        frame->close();
    }
};

QTEST_MAIN(CommissioningEndToEndTest)
#include "tst_commissioning_e2e.moc"
