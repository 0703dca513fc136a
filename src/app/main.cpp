// The console's program: the platform layers, the serial line, and the entry
// routine that shows the splash and then the main window.

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <cstdio>
#include <memory>

#include "app/consolewindow.h"
#include "app/desktopplatform.h"
#include "console/fonts.h"
#include "platform/appinfo.h"
#include "platform/qsettingsstore.h"
#include "platform/systemclock.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/demomodule.h"
#include "startup/module1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(tq::ApplicationName());
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    tq::InstallFontFallbacks();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Configuration and test console for TQ7420 temperature transmitter modules."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Start a simulated module on COM1 (the only port) instead of real ports."));
    parser.addOption(demo);
    parser.process(app);

    tq::SystemClock clock;
    tq::QSettingsStore settings(tq::ApplicationName());
    tq::DialogMessageSink messages;
    tq::DesktopFileDialogs files;
    tq::DialogQuestionSink questions;
    tq::DesktopShellOpener shell;

    // The demo's module lives in this process on a pseudo-terminal; its log,
    // with timestamps, goes to the terminal that started the console.
    std::unique_ptr<tq::DemoModule> demoModule;
    tq::PortMap portMap;
    if (parser.isSet(demo)) {
        demoModule = std::make_unique<tq::DemoModule>(clock);
        QString error;
        if (!demoModule->start(&error)) {
            std::fprintf(stderr, "The demo module could not start: %s\n",
                         error.toLocal8Bit().constData());
            return 1;
        }
        portMap.setDevice(1, demoModule->portPath());
    } else {
        portMap = tq::PortMap::fromEnvironmentOrSettings(settings);
    }
    tq::QtSerialLibrary serial(portMap);

    const tq::ConsoleServices services{serial, clock, settings, messages};
    const tq::MenuServices menus{files, questions, settings.fileName()};
    QPointer<tq::ConsoleMainWindow> mainWindow;
    tq::Module1::Main(
        clock, shell,
        [&] {
            // Created here, inside the splash's tick: its load runs now.
            mainWindow = tq::CreateConsoleMainWindow(services, menus).release();
            mainWindow->setAttribute(Qt::WA_DeleteOnClose);
            mainWindow->show();
        },
        [] { QCoreApplication::quit(); });
    const int result = app.exec();
    delete mainWindow;
    return result;
}
