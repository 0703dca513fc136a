// tq7420-manpage PROGRAM TEMPLATE OUTPUT: writes a program's manual page from
// its template (packaging/man/PROGRAM.1.in, the page's prose) and the option
// tables that the program's --help prints, so that each option's text is
// written once. Run by the build; not installed.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <functional>

#include "app/commandline.h"
#include "ctl/commands.h"
#include "ctl/tooloptions.h"
#include "gateway/servicecommandline.h"
#include "manualpage.h"
#include "platform/appinfo.h"
#include "sim/simoptions.h"

namespace {

using tq::manual::OptionEntry;
using Parts = QMap<QString, QString>;

// "-b" for a one-letter name, "--baud" for the others.
QString Typed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QStringList Typed(const QStringList& names) {
    QStringList typed;
    for (const QString& name : names) typed << Typed(name);
    return typed;
}

// The option list's lines, without the last line end: a placeholder stands
// on a line of its own.
QString OptionList(const QList<OptionEntry>& entries) {
    QString roff = tq::manual::RoffOptionList(entries);
    roff.chop(1);
    return roff;
}

OptionEntry CtlEntry(const tq::ctl::OptionDefinition& option, const QString& remark = {}) {
    QStringList names;
    if (!option.shortName.isEmpty()) names << Typed(option.shortName);
    names << Typed(option.name);
    return {names, option.valueName, remark, option.help, option.manual};
}

// The line options, and after them every other option a command takes, with
// the commands that take it. --help and --version are the synopsis's.
Parts CtlParts() {
    QList<OptionEntry> line;
    for (const tq::ctl::OptionDefinition& option :
         tq::ctl::OptionDefinitions(tq::ctl::LineOptionNames()))
        line << CtlEntry(option);
    QList<OptionEntry> others;
    for (const tq::ctl::OptionDefinition& option : tq::ctl::ToolOptions()) {
        QStringList commands;
        for (const tq::ctl::Command& command : tq::ctl::Commands())
            if (command.options.contains(option.name)) commands << command.name;
        if (commands.isEmpty()) continue;
        others << CtlEntry(option, QStringLiteral("(%1)").arg(commands.join(QStringLiteral(", "))));
    }
    return {{QStringLiteral("LINE_OPTIONS"), OptionList(line)},
            {QStringLiteral("COMMAND_OPTIONS"), OptionList(others)}};
}

OptionEntry QtEntry(const QCommandLineOption& option, const QString& manual) {
    return {Typed(option.names()), option.valueName(), {}, option.description(), manual};
}

Parts SimParts() {
    QList<OptionEntry> entries;
    for (const tq::sim::SimOption& entry : tq::sim::SimOptionTable())
        entries << QtEntry(entry.option, entry.manual);
    return {{QStringLiteral("OPTIONS"), OptionList(entries)}};
}

Parts GatewayParts() {
    QList<OptionEntry> entries;
    for (const tq::gateway::ServiceOption& option : tq::gateway::ServiceOptions())
        entries << OptionEntry{
            Typed(option.names), option.valueName, {}, option.help, option.manual};
    return {{QStringLiteral("OPTIONS"), OptionList(entries)}};
}

Parts ConsoleParts() {
    QList<OptionEntry> entries;
    for (const tq::ConsoleOption& entry : tq::ConsoleOptions())
        entries << QtEntry(entry.option, entry.manual);
    return {{QStringLiteral("OPTIONS"), OptionList(entries)}};
}

int Fail(const QString& why) {
    std::fprintf(stderr, "tq7420-manpage: %s\n", qPrintable(why));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The simulator's default link is under the temporary folder: the page
    // names it as it is where TMPDIR is not set, whatever the build's is.
    qunsetenv("TMPDIR");
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: tq7420-manpage PROGRAM TEMPLATE OUTPUT"));
    const QMap<QString, std::function<Parts()>> programs{
        {QStringLiteral("tq7420ctl"), CtlParts},
        {QStringLiteral("tq7420-sim"), SimParts},
        {QStringLiteral("tq7420-gateway"), GatewayParts},
        {QStringLiteral("tq7420-console"), ConsoleParts},
    };
    const QString& program = args[1];
    if (!programs.contains(program)) return Fail(QStringLiteral("no tables for %1").arg(program));
    Parts parts = programs.value(program)();
    parts.insert(QStringLiteral("VERSION"), tq::ProgramVersion());

    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(args[2] + QStringLiteral(": ") + in.errorString());
    QString error;
    const std::optional<QString> page =
        tq::manual::FilledTemplate(QString::fromUtf8(in.readAll()), parts, &error);
    if (!page) return Fail(args[2] + QStringLiteral(": ") + error);
    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(page->toUtf8()) < 0 || !out.commit())
        return Fail(args[3] + QStringLiteral(": ") + out.errorString());
    return 0;
}
