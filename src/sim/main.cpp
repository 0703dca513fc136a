// tq7420-sim: a virtual TQ7420 module on a pseudo-terminal or a serial port.
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

#include "platform/systemclock.h"
#include "platform/terminal.h"
#include "sim/quitonsignal.h"
#include "sim/simoptions.h"
#include "sim/simulator.h"

// Runs the simulator from option parsing to the end of the event loop. The exit code is the
// parser's, 1 when the start fails, or else what the loop returns.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    tq::Terminal::UseUtf8Output();
    QCoreApplication::setApplicationName(QStringLiteral("tq7420-sim"));

    const tq::sim::ParsedOptions parsed = tq::sim::ParseSimOptions(QCoreApplication::arguments());
    if (parsed.exitNow) {
        // Text that comes with exit code 0 goes to stdout, with another code to stderr.
        std::fputs(parsed.output.toLocal8Bit().constData(), parsed.exitCode ? stderr : stdout);
        return parsed.exitCode;
    }

    const auto log = [](const QString& line) {
        const QString stamped = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) +
                                line + QLatin1Char('\n');
        std::fputs(stamped.toLocal8Bit().constData(), stdout);
        // A piped stdout is buffered in blocks; the flush brings each line out at once.
        std::fflush(stdout);
    };
    // Declared before the simulator so that it is destroyed after it.
    tq::SystemClock clock;
    tq::sim::Simulator simulator(clock, parsed.options, log);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "tq7420-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    tq::sim::QuitOnTerminationSignals();
    return app.exec();
}
