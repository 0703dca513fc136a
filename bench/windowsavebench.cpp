// The window's 文件 → 保存模块配置… on a real line: the program's frame with
// its menus on the real serial backend, its COM1 the device a simulator
// serves, the monitor box already holding many lines. Prints how long each
// save takes, from the menu entry to the message that the file is saved, and
// their median.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/consolewindow.h"
#include "commands/moduleoperation.h"
#include "console/monitorbox.h"
#include "platform/systemclock.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "support/consolefixture.h"
#include "support/recordingplatform.h"

namespace {

// A save reads a few dozen registers; at 9600 baud it takes about a second.
constexpr int SaveTimeoutMs = 20000;
const QString SavedText = QStringLiteral("模块配置已保存");

// Runs the event loop until `done` holds or the time-out passes; false at the
// time-out. The loop wakes on every event, so `done` is looked at as soon as
// whatever makes it true has run.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    while (!done() && timeout.isActive()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

int fail(const char* why) {
    std::fprintf(stderr, "tq7420-window-save-bench: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A benchmark runs headless.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Saves the module's configuration through the window's menu entry 保存模块配置… with\n"
        "COM1 on DEVICE and the monitor box holding LINES lines; prints the ms of each save\n"
        "(menu entry to the message that the file is saved) and, last, their median."));
    parser.addHelpOption();
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("The serial device COM1 stands for."),
                                          QStringLiteral("path"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("The rate chosen in the window (9600)."),
                                        QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Saves one after the other (1)."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Lines in the monitor box before (10000)."),
                                         QStringLiteral("n"), QStringLiteral("10000"));
    parser.addOptions({deviceOption, baudOption, runsOption, linesOption});
    parser.process(app);
    const QString device = parser.value(deviceOption);
    const int runs = parser.value(runsOption).toInt();
    const int lines = parser.value(linesOption).toInt();
    if (device.isEmpty() || runs < 1 || lines < 0) return fail("needs --device, --runs >= 1");

    QTemporaryDir dir;
    if (!dir.isValid()) return fail("no temporary folder");
    tq::PortMap map;
    map.setDevice(1, device);
    tq::QtSerialLibrary serial(map);
    tq::SystemClock clock;
    tq::test::MemorySettingsStore settings;
    tq::test::RecordingMessageSink messages;
    // A message box would wait for a click: the text goes to stderr instead.
    messages.onShow = [](const tq::test::RecordingMessageSink::Shown& shown) {
        std::fprintf(stderr, "message: %s\n", shown.text.toLocal8Bit().constData());
    };
    tq::test::ScriptedFileDialogs files;
    tq::test::ScriptedQuestionSink questions;
    files.savePath = dir.filePath(QStringLiteral("tq7420-config.json"));

    auto frame = tq::CreateConsoleMainWindow(tq::ConsoleServices{serial, clock, settings, messages},
                                             tq::MenuServices{files, questions, QString()});
    frame->show();
    tq::frmMain& window = frame->client();
    auto* port = window.findChild<QComboBox*>(QStringLiteral("ComboPort"));
    auto* rate = window.findChild<QComboBox*>(QStringLiteral("Combt"));
    const int rateIndex = rate->findText(parser.value(baudOption));
    if (rateIndex < 0) return fail("the window offers no such rate");
    port->setCurrentText(QStringLiteral("COM1"));
    rate->setCurrentIndex(rateIndex);
    window.findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
    if (!window.oComm().PortOpen()) return fail("COM1 did not open");
    window.findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));

    tq::MonitorBox& monitor = window.monitor();
    for (int i = 0; i < lines; ++i)
        monitor.AppendMonitor(QStringLiteral("发送: 01 03 00 21 00 01 D4 00 (%1)").arg(i));
    // Whatever the window queued while it filled runs before the first save.
    waitUntil([] { return false; }, 200);

    QAction* save = frame->findChild<QAction*>(QStringLiteral("actSaveConfig"));
    tq::ModuleOperation& operation = tq::MenusOf(*frame).operation();
    QList<qint64> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(files.savePath);
        const qsizetype shown = messages.shown.size();
        if (!save->isEnabled()) return fail("保存模块配置… is disabled");
        QElapsedTimer elapsed;
        elapsed.start();
        save->trigger();
        const bool ended = waitUntil(
            [&] { return messages.shown.size() > shown && !operation.isRunning(); }, SaveTimeoutMs);
        const qint64 ms = elapsed.elapsed();
        if (!ended) return fail("the save did not end");
        if (!messages.shown.last().text.contains(SavedText) || !QFile::exists(files.savePath))
            return fail("the save failed");
        times << ms;
        std::printf("save %d: %lld ms\n", run + 1, static_cast<long long>(ms));
        // A quiet moment between saves, as between a user's clicks.
        waitUntil([] { return false; }, 100);
    }
    std::sort(times.begin(), times.end());
    std::printf("median: %lld ms over %d saves, %d lines in the monitor box before\n",
                static_cast<long long>(times.at(runs / 2)), runs, lines);
    frame->close();
    return 0;
}
