/*
 * Turns the command line into a ServiceCommandLine, builds the help text and checks a
 * configuration file without starting the service. The parser and the table in ServiceOptions()
 * are separate: the parser compares words with its own literals, while ServiceHelp() prints the
 * table, so a new option has to be added to both. CheckConfig() takes its streams from the caller
 * and hands back the exit code.
 */
#include "gateway/servicecommandline.h"

#include <QTextStream>

#include "gateway/gatewayservice.h"
#include "gateway/mqttclient.h"
#include "platform/helplayout.h"

namespace tq::gateway {

// Expects the words without the program's name, which would be an unexpected argument. The first
// error ends the loop, so later words are not looked at. A repeated --config or --check-config
// overwrites the path, and the last one counts.
ServiceCommandLine ParseServiceCommandLine(const QStringList& words) {
    ServiceCommandLine line;
    bool help = false;
    bool version = false;
    bool check = false;
    for (qsizetype i = 0; i < words.size() && line.error.isEmpty(); ++i) {
        QString word = words[i];
        std::optional<QString> inlineValue;
        // Splits at the first '=' only: --config=/etc/a=b.toml gives the word --config and the
        // value /etc/a=b.toml. Short options are not split, so -h=1 ends up as an unknown option.
        // Later messages name the option without its value.
        if (word.startsWith(QLatin1String("--")) && word.contains(QLatin1Char('='))) {
            inlineValue = word.section(QLatin1Char('='), 1);
            word = word.section(QLatin1Char('='), 0, 0);
        }
        // An inline value wins over the next word. Otherwise the next word is taken as it stands,
        // and ++i moves the loop's own index past it, so that it is not read again as an option.
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) return inlineValue;
            if (i + 1 < words.size()) return words[++i];
            line.error = QStringLiteral("%1 needs a FILE").arg(word);
            return std::nullopt;
        };
        // For options that are on or off: --trace=yes is an error and leaves the flag unset.
        const auto flag = [&](bool& set) {
            if (inlineValue)
                line.error = QStringLiteral("%1 takes no value").arg(word);
            else
                set = true;
        };
        if (word == QLatin1String("--config") || word == QLatin1String("--check-config")) {
            const std::optional<QString> file = value();
            if (!file) break;
            // Catches --config= as well as an empty word after --config: both give a value that is
            // present but empty, which value() lets through.
            if (file->isEmpty()) {
                line.error = QStringLiteral("%1 needs a FILE").arg(word);
                break;
            }
            line.configPath = *file;
            if (word == QLatin1String("--check-config")) check = true;
        } else if (word == QLatin1String("--trace")) {
            flag(line.trace);
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            flag(help);
        } else if (word == QLatin1String("--version")) {
            flag(version);
        } else if (word.startsWith(QLatin1Char('-'))) {
            line.error = QStringLiteral("unknown option '%1'").arg(word);
        } else {
            line.error = QStringLiteral("unexpected argument '%1'").arg(word);
        }
    }
    // The order here decides, not the order of the words: --check-config FILE --help gives Help.
    // With none of the three the mode keeps its default. It is set even when there is an error, so
    // the caller has to look at error first.
    if (help)
        line.mode = ServiceCommandLine::Mode::Help;
    else if (version)
        line.mode = ServiceCommandLine::Mode::Version;
    else if (check)
        line.mode = ServiceCommandLine::Mode::CheckConfig;
    return line;
}

// Names stand without dashes, and ServiceHelp() puts them in front. An empty second field means
// that the option takes no value. The last text, where there is one, is longer detail that
// ServiceHelp() does not print.
QList<ServiceOption> ServiceOptions() {
    return {
        {{QStringLiteral("config")},
         QStringLiteral("FILE"),
         QStringLiteral("the configuration (TOML), default %1")
             .arg(QLatin1String(DefaultConfigPath))},
        {{QStringLiteral("check-config")},
         QStringLiteral("FILE"),
         QStringLiteral("check a configuration and exit: each problem as FILE:LINE:COLUMN: "
                        "message on stderr, 'FILE: valid (N lines, M modules)' on stdout"),
         QStringLiteral(
             "It opens no port and listens nowhere, and reads the files of [mqtt] (the "
             "password, CA, certificate and key files) as the run reads them. A warning is "
             "printed as a problem is, after the word warning:, and leaves the file valid.")},
        {{QStringLiteral("trace")},
         {},
         QStringLiteral("log every frame as hex (debug priority)"),
         QStringLiteral("Without it no frame is logged.")},
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("this help"),
         QStringLiteral("It prints the usage, the options, the signals and the exit codes, and "
                        "exits.")},
        {{QStringLiteral("version")},
         {},
         QStringLiteral("the version"),
         QStringLiteral("It prints the program's name and version, and exits.")},
    };
}

// Only the options come from the table. The usage lines, signals and exit codes are fixed text,
// broken by hand to the same width, and have to be kept in step with the code.
QString ServiceHelp() {
    // The options' column, and the width of the lines: the help fits 80
    // columns with one to spare.
    constexpr int kColumn = 23;
    // The longest left part, "  --check-config FILE", has 21 characters and so ends before column
    // 23. A longer option would need a wider column.
    constexpr int kWidth = 79;
    QString options;
    for (const ServiceOption& option : ServiceOptions()) {
        QStringList names;
        // A name of one letter gets one dash, a longer one two: h and help become "-h, --help".
        for (const QString& name : option.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty()) left += QLatin1Char(' ') + option.valueName;
        options += HelpEntry(left, option.help, kColumn, kWidth);
    }
    return QStringLiteral(
               "Usage: tq7420-gateway [--config FILE] [--trace]\n"
               "       tq7420-gateway --check-config FILE\n"
               "       tq7420-gateway --help | --version\n"
               "\n"
               "Keeps every TQ7420 module on every configured line polled (the lines side by\n"
               "side, the stations of a line in turn, a lost line reconnected with backoff)\n"
               "and serves Prometheus metrics at http://LISTEN/metrics, a health check at\n"
               "/healthz and a status page at / (its facts as JSON at /api/state); with an\n"
               "[mqtt] table it also publishes every reading to an MQTT broker (with Home\n"
               "Assistant discovery), queued on disk while the broker is away, and with a\n"
               "[modbus_tcp] table it answers Modbus TCP clients (SCADA, PLCs) for every\n"
               "module. Runs in the foreground as a systemd service (Type=notify); the log\n"
               "goes to standard error, one line per event with journald's priority prefix.\n"
               "\n"
               "Options:\n") +
           options +
           QStringLiteral(
               "\n"
               "Signals:\n"
               "  SIGHUP   read the configuration again: lines and modules are added and\n"
               "           removed, the others go on; an invalid file keeps the running\n"
               "           configuration (tq7420_config_last_reload_successful 0)\n"
               "  SIGTERM  stop once every line has finished its transaction (also SIGINT)\n"
               "\n"
               "Exit codes:\n"
               "  0  stopped cleanly; --check-config: the configuration is valid\n"
               "  1  invalid configuration, or usage\n"
               "  2  could not listen for metrics\n"
               "  3  could not listen for Modbus TCP\n");
}

// Problems and warnings go to err, and only the verdict on a valid file goes to out, so a script
// can read the two apart. Each way out flushes err before returning, and before anything is
// written to out.
int CheckConfig(const QString& path, QTextStream& out, QTextStream& err) {
    const ConfigResult result = ReadGatewayConfig(path);
    for (const ConfigProblem& problem : result.problems) err << problem.text() << "\n";
    // Each warning is copied, so that the prefix can go into its message. text() then puts the
    // position in front of it, as it does for a problem.
    for (ConfigProblem warning : result.warnings) {
        warning.message = QStringLiteral("warning: ") + warning.message;
        err << warning.text() << "\n";
    }
    // The verdict rests on whether a configuration came out. Without one there are no settings
    // from which the checks below could start.
    if (!result.config) {
        err.flush();
        return ExitInvalid;
    }
    // The files the MQTT connection reads, as the run reads them.
    QStringList files;
    // Two lists with different weight: entries in unchecked are printed as warnings and leave the
    // file valid, entries in files make it invalid. Without an [mqtt] table both stay empty.
    QStringList unchecked;
    if (result.config->mqtt) files = MqttFileProblems(*result.config->mqtt, &unchecked);
    for (const QString& note : std::as_const(unchecked))
        err << path << ": warning: " << note << "\n";
    for (const QString& problem : std::as_const(files)) err << path << ": " << problem << "\n";
    err.flush();
    // Tested after both lists are printed, so that one run shows everything that was found.
    if (!files.isEmpty()) return ExitInvalid;
    qsizetype modules = 0;
    // Adds up the modules of all lines: two lines with 3 and 1 modules give "valid (2 lines, 4
    // modules)". The singular is used for exactly 1, so none at all reads "0 modules".
    for (const LineConfig& line : result.config->lines) modules += line.modules.size();
    out << path << ": valid (" << result.config->lines.size()
        << (result.config->lines.size() == 1 ? " line, " : " lines, ") << modules
        << (modules == 1 ? " module)" : " modules)") << "\n";
    out.flush();
    return ExitClean;
}

}  // namespace tq::gateway
