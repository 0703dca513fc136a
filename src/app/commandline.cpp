#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstring>

#include "platform/appinfo.h"
#include "platform/qsettingsstore.h"
#include "serial/portmap.h"

namespace tq {

namespace {

// The words that ask for the help or the version: the options' own, and
// those of QCommandLineParser's built-in help (-?, --help-all), answered with
// the same help.
bool AsksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        for (const char* word : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], word) == 0) return true;
        }
    }
    return false;
}

}  // namespace

void SetConsoleApplicationInfo() {
    QCoreApplication::setApplicationName(ApplicationName());
    QCoreApplication::setApplicationVersion(ProgramVersion());
}

QList<ConsoleOption> ConsoleOptions() {
    // Help and version are options of our own, in the words of Qt's built-in
    // ones: those would add --help-all, which promises Qt's options, and a
    // help answered without the window system has none to list.
    return {
        {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on commandline options."))},
        {QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                            QStringLiteral("Displays version information."))},
        {QCommandLineOption(
             QLatin1String(DemoOptionName),
             QStringLiteral("Start a simulated module on COM1 (the only port) instead of real "
                            "ports.")),
         QStringLiteral("The module runs inside the program on a pseudo-terminal and answers "
                        "whatever line settings are chosen; its log goes to the terminal that "
                        "started the console.")},
        {QCommandLineOption(
            QLatin1String(LanguageOptionName),
            QStringLiteral("The window's language for this run: zh (Chinese) or en (English). "
                           "Without it, the choice of the menu 语言 / Language is kept; on the "
                           "first start the first of LC_ALL, LC_MESSAGES, LANG that is set decides "
                           "(C, POSIX, zh* or none: Chinese; any other: English)."),
            QStringLiteral("zh|en"))},
    };
}

void DescribeConsoleCommandLine(QCommandLineParser& parser) {
    const QString settingsFile = QSettingsStore(ApplicationName()).fileName();
    parser.setApplicationDescription(
        QStringLiteral(
            "Configuration and test console for TQ7420 temperature transmitter modules.\n"
            "\n"
            "Ports: COMn stands for a device given by the port map. The environment\n"
            "variable %1, when set, is the whole map, for example\n"
            "  %1='COM3=/dev/ttyUSB0;COM12=/tmp/vcom12'\n"
            "%4, and entries COMn=DEVICE in the section [%2] of\n"
            "the settings file override single numbers (an empty value removes one).\n"
            "\n"
            "Settings file: %3\n"
            "(the chosen port and PC baud rate, and the [%2] section)")
            .arg(QLatin1String(PortMap::EnvironmentVariable),
                 QLatin1String(PortMap::SettingsSection), settingsFile,
                 PortMap::systemDefaultsText()));
    for (const ConsoleOption& entry : ConsoleOptions()) parser.addOption(entry.option);
}

void AnswerHelpOrVersion(int argc, char* argv[]) {
    if (!AsksForHelpOrVersion(argc, argv)) return;
    // Only a core application: no platform plugin, no display.
    QCoreApplication core(argc, argv);
    SetConsoleApplicationInfo();
    QCommandLineParser parser;
    DescribeConsoleCommandLine(parser);
    // Options of Qt's window system (-platform, -style) are unknown here:
    // they do not stop the answer.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    parser.showHelp(0);
}

}  // namespace tq
