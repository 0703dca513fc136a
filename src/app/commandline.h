#pragma once

#include <QCommandLineOption>
#include <QList>

class QCommandLineParser;

namespace tq {

// The console's only option of its own: a simulated module on COM1.
inline constexpr const char* DemoOptionName = "demo";
// --lang zh|en: the language of this run, over the stored choice.
inline constexpr const char* LanguageOptionName = "lang";

// The application's name and version, which the settings and --version use.
void SetConsoleApplicationInfo();

// One option of the console's command line, said once: what the parser takes
// and --help shows, and what the manual page (packaging/man) adds after it.
struct ConsoleOption {
    QCommandLineOption option;
    QString manual = QString();
};

// Every option, in the order --help lists them: --help, --version, --demo
// and --lang.
QList<ConsoleOption> ConsoleOptions();

// The console's command line: the description that --help prints (the port
// map variable, the settings file's path) and ConsoleOptions(). Needs an
// application object for the settings file's path.
void DescribeConsoleCommandLine(QCommandLineParser& parser);

// --help and --version are answered before any window system is touched, so
// that they work without a display: when argv asks for one of them, prints
// the answer on stdout and ends the program; otherwise returns.
void AnswerHelpOrVersion(int argc, char* argv[]);

}  // namespace tq
