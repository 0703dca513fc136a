// The trend window's CPU per request on a real line: the window (shown,
// offscreen, as the console shows it) polls the simulator's pseudo-terminal
// at its shortest interval, and the process's CPU time over N rounds, one
// request each, is divided by N. bench/trend_cpu.sh runs it beside
// tq7420ctl log polling at the same interval and prints the ratio.
#include <time.h>

#include <QApplication>
#include <cstdio>

#include "link/serialtransport.h"
#include "platform/systemclock.h"
#include "serial/compositeseriallibrary.h"
#include "support/recordingplatform.h"
#include "trend/trendpoller.h"
#include "trend/trendwindow.h"

namespace {

qint64 CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString device;
    int rounds = 200;
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--print-interval"))) {
        // The interval the window polls at below; the script paces
        // tq7420ctl log the same.
        std::printf("%d\n", tq::TrendPoller::MinimumIntervalMs(9600, false));
        return 0;
    }
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--port")) device = args[i + 1];
        if (args[i] == QLatin1String("--rounds")) rounds = args[i + 1].toInt();
    }
    if (device.isEmpty() || rounds < 10) {
        std::puts(
            "Usage: tq7420-trend-cpu-bench --port DEVICE [--rounds N] | --print-interval\n"
            "Polls the module at DEVICE (9600 8N1, station 1) with the trend window at\n"
            "its shortest interval and prints the CPU time per request over N rounds\n"
            "(default 200), the first ten left out. --print-interval prints that\n"
            "interval in milliseconds.");
        return 2;
    }
    constexpr int kPort = 1;
    constexpr int kWarmUp = 10;
    tq::SystemClock clock;
    tq::PortMap map;
    map.setDevice(kPort, device);
    tq::CompositeSerialLibrary library(map, clock);
    tq::SerialTransport transport(library, kPort);
    QString error;
    if (!transport.open(tq::LineSettings{}, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(device), qPrintable(error));
        return 1;
    }
    tq::test::RecordingMessageSink messages;
    tq::TrendWindow window(transport, tq::TrendLinkInfo{QStringLiteral("COM1"), 9600, kPort}, clock,
                           messages);
    window.resize(1100, 620);
    window.show();
    app.processEvents();
    window.poller().setIntervalMs(0);  // raised to the line's shortest
    int done = 0;
    qint64 from = 0;
    qint64 to = 0;
    QObject::connect(&window.poller(), &tq::TrendPoller::roundDone, &app,
                     [&](const tq::TrendRound&) {
                         ++done;
                         if (done == kWarmUp) from = CpuNs();
                         if (done == kWarmUp + rounds) {
                             to = CpuNs();
                             app.quit();
                         }
                     });
    window.startPolling();
    app.exec();
    const double perRequestMs = (to - from) / 1e6 / rounds;
    const tq::TrendCounters counters = window.poller().counters();
    std::printf(
        "trend window: %d rounds at %d ms, %d of %d requests answered; CPU %.3f ms per "
        "request\n",
        rounds, window.poller().intervalMs(), counters.answered, counters.sent, perRequestMs);
    return 0;
}
