// The console program's --help and --version, run as a user runs them on a
// machine without a display.
#include <QTemporaryDir>
#include <QtTest>

#include "support/programrun.h"

class CommandLineE2eTest : public QObject {
    Q_OBJECT

    // The program with no display and no platform chosen; its settings live
    // under `configHome`.
    static tq::test::ProgramRun run(const QStringList& arguments, const QString& configHome) {
        tq::test::ChildProcess::Launch how;
        // The names are removed rather than set empty, so the child sees them as unset. Values
        // inherited from a tester's desktop would let the program find a display and hide the
        // failure looked for here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            how.environment.remove(QLatin1String(name));
        how.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        return tq::test::RunProgram(QStringLiteral(TQ7420_CONSOLE_PATH), arguments, 20000, how);
    }

private slots:
    void help_lists_the_port_map_the_settings_file_and_the_demo_without_a_display_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("after the demo option") << QStringList{"--demo", "--help"};
        // xcb is Qt's X11 platform and cannot start without a display, so this row passes only if
        // help is answered before the window system is brought up.
        QTest::newRow("with an option of the window system")
            << QStringList{"-platform", "xcb", "--help"};
    }
    void help_lists_the_port_map_the_settings_file_and_the_demo_without_a_display() {
        QFETCH(QStringList, arguments);
        QTemporaryDir config;
        const tq::test::ProgramRun r = run(arguments, config.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("Usage: ")), qPrintable(r.out));
        QVERIFY(r.out.contains(QLatin1String("TQ7420_PORTS")));
        // The expected path is built from this run's temporary directory, which shows that the
        // program honours XDG_CONFIG_HOME and prints the file it would really use.
        QVERIFY(
            r.out.contains(config.filePath(QStringLiteral("tq7420-console/tq7420-console.ini"))));
        QVERIFY(r.out.contains(QLatin1String("--demo")));
        QVERIFY(r.out.contains(QLatin1String("--version")));
        // Nothing was written: asking for help leaves no settings behind.
        QVERIFY(QDir(config.path()).isEmpty());
    }

    void version_prints_name_and_version_without_a_display_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("--version") << "--version";
        QTest::newRow("-v") << "-v";
    }
    void version_prints_name_and_version_without_a_display() {
        QFETCH(QString, argument);
        QTemporaryDir config;
        const tq::test::ProgramRun r = run({argument}, config.path());
        QCOMPARE(r.exitCode, 0);
        // Trimming takes off the line end only around the text, so anything else printed to
        // standard output makes the comparison fail.
        QCOMPARE(r.out.trimmed(), QStringLiteral("tq7420-console " TQ7420_VERSION));
    }
};

// The test itself runs on a QCoreApplication and so needs no display either.
QTEST_GUILESS_MAIN(CommandLineE2eTest)
#include "tst_commandline_e2e.moc"
