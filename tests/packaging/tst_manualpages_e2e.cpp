// The manual pages as the build makes them, against the programs' own help:
// every option a program's --help lists is in its page's option lists and
// every option the page lists is in the help, and every page formats without
// a warning from man.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include "support/programrun.h"

namespace {

using tq::test::RunProgram;

QString ManualPage(const QString& program) {
    return QStringLiteral(TQ_MANUAL_DIR "/%1.1").arg(program);
}

QString ProgramPath(const QString& program) {
    if (program == QLatin1String("tq7420ctl")) return QStringLiteral(TQ7420CTL_PATH);
    if (program == QLatin1String("tq7420-sim")) return QStringLiteral(TQ7420_SIM_PATH);
    if (program == QLatin1String("tq7420-gateway")) return QStringLiteral(TQ7420_GATEWAY_PATH);
    return QStringLiteral(TQ7420_CONSOLE_PATH);
}

// The names on the option lines of a help: "  -b, --baud RATE  ..." gives -b
// and --baud. Continuation lines stand further in.
QSet<QString> HelpOptions(const QString& help) {
    static const QRegularExpression line(QStringLiteral("^  ((?:-[A-Za-z], )*--[a-z][a-z0-9-]*)"),
                                         QRegularExpression::MultilineOption);
    QSet<QString> names;
    for (const QRegularExpressionMatch& m : line.globalMatch(help))
        for (const QString& name : m.captured(1).split(QStringLiteral(", "))) names << name;
    return names;
}

// The tool's commands, from the list of its help.
QStringList ToolCommands(const QString& help) {
    QStringList commands;
    const QString list =
        help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    static const QRegularExpression line(QStringLiteral("^  ([a-z][a-z-]*) "),
                                         QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : line.globalMatch(list)) commands << m.captured(1);
    return commands;
}

// The names in the tags of the page's option lists: the tagged paragraphs
// (.TP) of every section whose title says OPTIONS.
QSet<QString> PageOptions(const QString& roff) {
    static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
    static const QRegularExpression name(QStringLiteral("(?:^|[\\s,])(--?[A-Za-z][A-Za-z0-9-]*)"));
    QSet<QString> names;
    bool inOptions = false;
    const QStringList lines = roff.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String(".SH ")))
            inOptions = lines[i].contains(QLatin1String("OPTIONS"));
        if (!inOptions || lines[i] != QLatin1String(".TP") || i + 1 == lines.size()) continue;
        QString tag = lines[i + 1];
        tag.replace(QLatin1String("\\-"), QLatin1String("-")).remove(font);
        for (const QRegularExpressionMatch& m : name.globalMatch(tag)) names << m.captured(1);
    }
    return names;
}

QString Sorted(const QSet<QString>& names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list.join(QLatin1Char(' '));
}

void AddProgramRows() {
    QTest::addColumn<QString>("program");
    for (const char* program : {"tq7420ctl", "tq7420-sim", "tq7420-gateway", "tq7420-console"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

}  // namespace

class ManualPagesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void every_option_the_help_lists_is_in_the_manual_page_and_the_reverse_data() {
        AddProgramRows();
    }
    void every_option_the_help_lists_is_in_the_manual_page_and_the_reverse() {
        QFETCH(QString, program);
        const tq::test::ProgramRun help = RunProgram(ProgramPath(program), {"--help"});
        QVERIFY2(help.exitCode == 0, qPrintable(help.describe()));
        QSet<QString> helped = HelpOptions(help.out);
        // The tool's help lists the line options; each command's its own.
        if (program == QLatin1String("tq7420ctl")) {
            const QStringList commands = ToolCommands(help.out);
            QVERIFY2(commands.size() > 5, qPrintable(help.out));
            for (const QString& command : commands) {
                const tq::test::ProgramRun page =
                    RunProgram(ProgramPath(program), {command, "--help"});
                QVERIFY2(page.exitCode == 0, qPrintable(page.describe()));
                helped += HelpOptions(page.out);
            }
        }
        QFile page(ManualPage(program));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QSet<QString> paged = PageOptions(QString::fromUtf8(page.readAll()));
        QVERIFY2(helped.size() > 3, qPrintable(Sorted(helped)));
        QCOMPARE(Sorted(paged - helped), QString());
        QCOMPARE(Sorted(helped - paged), QString());
    }

    void every_manual_page_formats_without_a_warning_data() { AddProgramRows(); }
    void every_manual_page_formats_without_a_warning() {
        QFETCH(QString, program);
        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        if (man.isEmpty()) QSKIP("man is not installed (scripts/setup.sh installs man-db)");
        // As lintian reads a page: every warning of groff, UTF-8 in and out.
        const tq::test::ProgramRun run = RunProgram(
            man, {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", ManualPage(program)});
        QVERIFY2(run.exitCode == 0 && run.err.isEmpty() && !run.out.isEmpty(),
                 qPrintable(run.describe()));
    }
};

QTEST_GUILESS_MAIN(ManualPagesE2eTest)
#include "tst_manualpages_e2e.moc"
