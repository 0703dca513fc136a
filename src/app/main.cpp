// The console's program: the platform layers, the serial line, and the entry
// routine that shows the splash and then the main window.

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/commandline.h"
#include "app/consolewindow.h"
#include "app/desktopplatform.h"
#include "app/translations.h"
#include "console/fonts.h"
#include "platform/appinfo.h"
#include "platform/qsettingsstore.h"
#include "platform/systemclock.h"
#include "serial/compositeseriallibrary.h"
#include "serial/portmap.h"
#include "sim/demomodule.h"
#include "startup/module1.h"

int main(int argc, char* argv[]) {
    tq::AnswerHelpOrVersion(argc, argv);
    QApplication app(argc, argv);
    tq::SetConsoleApplicationInfo();
    tq::InstallFontFallbacks();

    QCommandLineParser parser;
    tq::DescribeConsoleCommandLine(parser);
    parser.process(app);
    const bool demo = parser.isSet(QLatin1String(tq::DemoOptionName));
    std::optional<tq::Language> language;
    if (parser.isSet(QLatin1String(tq::LanguageOptionName))) {
        language = tq::LanguageFromCode(parser.value(QLatin1String(tq::LanguageOptionName)));
        if (!language) {
            std::fprintf(stderr, "--lang takes zh or en\n");
            return 2;
        }
    }

    tq::SystemClock clock;
    tq::QSettingsStore settings(tq::ApplicationName());
    // Before the first window: the splash is already in the chosen language.
    tq::ApplyLanguage(tq::StartLanguage(settings, language));
    tq::DialogMessageSink messages;
    tq::DesktopFileDialogs files;
    tq::DialogQuestionSink questions;
    tq::DesktopShellOpener shell;

    // The demo's module lives in this process on a pseudo-terminal; its log,
    // with timestamps, goes to the terminal that started the console.
    std::unique_ptr<tq::DemoModule> demoModule;
    tq::PortMap portMap;
    if (demo) {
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
    // Device paths and device servers alike (tcp://, rfc2217:// entries).
    const std::unique_ptr<tq::SerialLibrary> serial = tq::MakeSerialLibrary(portMap, clock);

    const tq::ConsoleServices services{*serial, clock, settings, messages};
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
