// The console's demo: a simulated module inside the program on a
// pseudo-terminal, COM1 mapped to it. Real time, on the real serial backend.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/demomodule.h"
#include "support/recordingplatform.h"

using namespace tq;

namespace {
// Upper bound in milliseconds: the QTRY macros return as soon as their condition holds, so only a
// failing read takes this long.
constexpr int ReplyWaitMs = 3000;
}

// Each test gets a fresh module, serial library and window from init(), so no port setting or box
// text carries over; settings and messages are shared by the tests.
class DemoEndToEndTest : public QObject {
    Q_OBJECT

    SystemClock clock;
    test::MemorySettingsStore settings;
    test::RecordingMessageSink messages;
    std::unique_ptr<DemoModule> demo;
    std::unique_ptr<QtSerialLibrary> serial;
    std::unique_ptr<frmMain> window;

    template <typename T>
    T* child(const char* name) {
        // The match needs both type and object name, so a name on another widget class gives null.
        return window->findChild<T*>(QLatin1String(name));
    }
    // Port, stop bits and station keep the window's initial values. Callers check PortOpen
    // themselves.
    void openAt(const QString& baud, const QString& parity) {
        child<QComboBox>("Combt")->setCurrentText(baud);
        child<QComboBox>("Parity")->setCurrentText(parity);
        QTest::mouseClick(child<QPushButton>("cmdOpenPort"), Qt::LeftButton);
    }

private slots:
    void init() {
        demo = std::make_unique<DemoModule>(clock);
        demo->setLogSink([](const QString&) {});
        QString error;
        // Must come before portPath() is used for the map, as the device belongs to the started
        // module.
        if (!demo->start(&error)) QSKIP(qPrintable("no pseudo-terminal: " + error));
        PortMap map;
        map.setDevice(1, demo->portPath());
        serial = std::make_unique<QtSerialLibrary>(map);
        window = CreateConsoleWindow(ConsoleServices{*serial, clock, settings, messages});
        window->show();
    }
    // Users go before what they use: the window refers to the serial library, whose COM1 leads to
    // the module's terminal.
    void cleanup() {
        window.reset();
        serial.reset();
        demo.reset();
    }

    void com1_is_the_only_port_and_answers_the_module_settings_reads() {
        QComboBox* ports = child<QComboBox>("ComboPort");
        QCOMPARE(ports->count(), 1);
        QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
        openAt("9600", "None");
        QVERIFY(window->oComm().PortOpen());

        QTest::mouseClick(child<QPushButton>("Command20"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("fhGPRSaddr")->text(), QStringLiteral("1"),
                                  ReplyWaitMs);
        QTest::mouseClick(child<QPushButton>("Command37"), Qt::LeftButton);
        // Only the first digit counts, as the reading may vary: 24.8 and 25.3 pass, 19.9 would
        // time out.
        QTRY_VERIFY_WITH_TIMEOUT(child<QLineEdit>("device_Temp")->text().startsWith("2"),
                                 ReplyWaitMs);
        QVERIFY(window->monitor().text().contains(QStringLiteral("接收: ")));
        QVERIFY(messages.shown.isEmpty());
    }

    void the_demo_module_answers_whatever_line_settings_the_port_uses() {
        openAt("19200", "Even");
        QVERIFY(window->oComm().PortOpen());
        QTest::mouseClick(child<QPushButton>("Command29"), Qt::LeftButton);
        // A read blanks its box to a space first, so untrimmed text would pass before the reply.
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLineEdit>("random_ID")->text().trimmed().isEmpty(),
                                 ReplyWaitMs);
        // toInt() also returns 0 for text that is no number; only the flag tells them apart.
        bool ok = false;
        child<QLineEdit>("random_ID")->text().toInt(&ok);
        QVERIFY(ok);
    }
};

QTEST_MAIN(DemoEndToEndTest)
#include "tst_demo_e2e.moc"
