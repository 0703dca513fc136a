// The trend window over a day of rounds at 1 s on the virtual clock: the
// time to add a point (one round: the transaction, the decode, the chart
// and the CSV row), the CPU of a round with the window's repaint, the time
// of a paint after a minute and after the day, and the process's memory.
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "trendrig.h"

namespace {

// Resident memory in KiB.
long ResidentKiB() {
    // VmRSS is a snapshot of the whole process, so a heap that shrinks need not lower it. The
    // result is -1 when the file does not open or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // A line such as "VmRSS:   51200 kB" loses its six-character tag and its padding, and the
    // first word, 51200, is the result.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes of the heap in use (not counting what the allocator holds free).
long HeapKiB() {
    // mallinfo2 counts in size_t where mallinfo has int, so a heap beyond 2 GiB does not wrap.
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// CPU time of the process, in ns: what a round costs whatever else runs.
qint64 CpuNs() {
    timespec t{};
    // This clock adds up user and system time over all threads of the process, so a difference
    // between two readings can exceed the time that passed.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Both figures are in microseconds, though the samples they come from are in nanoseconds.
struct Figures {
    double median = 0;
    double mean = 0;
};

// Needs at least one sample, since it indexes the list and divides by its size. The list comes by
// value, so sorting leaves the caller's order alone.
Figures Of(QList<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    Figures f;
    // With an even count this is the upper of the two middle samples: 1000, 2000, 3000 and 9000 ns
    // give index 2 and a median of 3.0 us, while the mean is 3.75 us.
    f.median = ns[ns.size() / 2] / 1000.0;
    qint64 sum = 0;
    for (qint64 n : ns) sum += n;
    f.mean = sum / 1000.0 / ns.size();
    return f;
}

// Microseconds to paint the chart once, the median of `times`.
double PaintUs(QWidget& view, int times) {
    QList<qint64> ns;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        // grab() paints into a pixmap before it returns, so the timer covers a full paint without
        // the event loop. Creating the pixmap is part of the time.
        view.grab();
        ns << timer.nsecsElapsed();
    }
    return Of(ns).median;
}

}  // namespace

// Sets up the rig, runs the rounds, then reduces the samples to figures. The exit code is 0 when
// the goals are met or help was asked for, 1 when a goal is missed and 2 for bad arguments.
int main(int argc, char** argv) {
    // QApplication loads its platform plugin in the constructor, so the variable has to be set
    // first. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double hours = 24;
    int window = 600;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help")) {
            std::puts(
                "Usage: tq7420-trend-bench [--hours H] [--window N]\n"
                "Runs the trend window for H hours (default 24) of rounds at 1 s on the\n"
                "virtual clock, logging to a CSV file, and prints the time to add a point\n"
                "over the first and the last N rounds (default 600), the ratio end/start\n"
                "(goal: at most 1.2), the CPU of a round with its repaint (goal: at most\n"
                "2 ms), the time to paint the chart after a minute and at the end (goal:\n"
                "at most 1.5 times) and the memory.");
            return 0;
        }
        // An option given last, with no value after it, fails this test and ends in the
        // unknown-argument branch.
        if (args[i] == QLatin1String("--hours") && i + 1 < args.size())
            hours = args[++i].toDouble();
        else if (args[i] == QLatin1String("--window") && i + 1 < args.size())
            window = args[++i].toInt();
        else {
            std::fprintf(stderr, "unknown argument %s (see --help)\n", qPrintable(args[i]));
            return 2;
        }
    }
    // One round per virtual second: 24 h give 86400 rounds.
    const qint64 rounds = static_cast<qint64>(hours * 3600);
    // Keeps the first and last windows from overlapping and the sample lists from being empty.
    // With 600 rounds a window, at least 1200 rounds (20 minutes) are needed. A value that does
    // not parse becomes 0 and is refused here too.
    if (rounds < 2 * window || window < 10) {
        std::fprintf(stderr, "--hours too short for two windows of --window rounds\n");
        return 2;
    }

    // Declared before the rig and so destroyed after it: the window that logs into this folder is
    // gone before the folder is removed.
    QTemporaryDir dir;
    tq::bench::TrendRig rig;
    rig.window->resize(1100, 620);
    rig.window->show();
    // Handles the events of showing the window now, so that they count neither in the first round
    // nor in the memory read before the start.
    app.processEvents();
    rig.window->startLog(dir.filePath(QStringLiteral("trend.csv")));
    auto* view = rig.window->chart().plot();
    const long memoryBefore = ResidentKiB();
    rig.window->findChild<QPushButton*>(QStringLiteral("startButton"))->click();

    QList<qint64> start;
    QList<qint64> end;
    QList<qint64> cpuStart;
    QList<qint64> cpuEnd;
    long memoryStart = 0;
    long heapStart = 0;
    // -1 marks that no sample has been taken yet.
    long heapLow = -1;  // from 4 h on, when the chart has filled up
    long heapHigh = 0;
    double paintMinute = 0;
    QElapsedTimer whole;
    whole.start();
    for (qint64 r = 0; r < rounds; ++r) {
        const qint64 cpu = CpuNs();
        QElapsedTimer timer;
        timer.start();
        rig.clock.advance(1000);  // one round: request, reply, decode, chart, CSV row
        // Read before the events are processed, so the time to add a point leaves the repaint out;
        // the CPU figure below spans both.
        const qint64 ns = timer.nsecsElapsed();
        app.processEvents();  // what the window's event loop does: the repaint
        const qint64 cpuNs = CpuNs() - cpu;
        // By default the first window is rounds 0 to 599 and the last one 85800 to 86399.
        if (r < window) {
            start << ns;
            cpuStart << cpuNs;
        }
        if (r >= rounds - window) {
            end << ns;
            cpuEnd << cpuNs;
        }
        // Sampled after the round's times are taken, so reading the memory is not charged to this
        // round. A 24 h run gives five samples, at 4, 8, 12, 16 and 20 h, as the loop ends one
        // round short of 24 h.
        if (r > 0 && r % (4 * 3600) == 0) {
            const long heap = HeapKiB();
            heapLow = heapLow < 0 ? heap : std::min(heapLow, heap);
            heapHigh = std::max(heapHigh, heap);
            std::fprintf(stderr, "memory at %2lld h: RSS %ld KiB, heap in use %ld KiB\n",
                         static_cast<long long>(r / 3600), ResidentKiB(), heap);
        }
        if (r == 60) paintMinute = PaintUs(*view, 20);
        if (r == window) {
            memoryStart = ResidentKiB();
            heapStart = HeapKiB();
        }
        // Left to grow over a day of rounds, these logs would count in the memory figures as if
        // the window held them.
        if (r % 100 == 0) {
            rig.serial.clearCalls();  // the fake library's own logs, not the window's
            rig.serial.clearWritten();
        }
    }
    const long memoryEnd = ResidentKiB();
    const long heapEnd = HeapKiB();
    // Painted after the memory is read, so the pixmaps of these grabs stay out of the end figures.
    const double paintEnd = PaintUs(*view, 20);

    const Figures s = Of(start);
    const Figures e = Of(end);
    const Figures cs = Of(cpuStart);
    const Figures ce = Of(cpuEnd);
    int points = 0;
    const int layerDraws = view->layerDraws();
    // The fullest of the eight channels stands for the chart.
    for (int c = 0; c < 8; ++c) points = std::max(points, rig.window->chart().drawnPointCount(c));
    // The file is not opened here: size() asks the file system, so it counts what has been written
    // out by now.
    QFile csv(dir.filePath(QStringLiteral("trend.csv")));
    std::printf("rounds: %lld at 1 s (%.1f h virtual) in %.1f s\n", static_cast<long long>(rounds),
                hours, whole.elapsed() / 1000.0);
    std::printf(
        "chart: at most %d points per channel at the end, its layer drawn whole %d times; "
        "CSV %.1f MB\n",
        points, layerDraws, csv.size() / 1e6);
    std::printf("add a point, first %d rounds: median %.1f us, mean %.1f us\n", window, s.median,
                s.mean);
    std::printf("add a point, last %d rounds:  median %.1f us, mean %.1f us\n", window, e.median,
                e.mean);
    std::printf("CPU per round with its repaint, first %d rounds: median %.0f us, mean %.0f us\n",
                window, cs.median, cs.mean);
    std::printf(
        "CPU per round with its repaint, last %d rounds:  median %.0f us, mean %.0f us "
        "(goal: mean <= 2000 us)\n",
        window, ce.median, ce.mean);
    std::printf(
        "paint the chart: %.0f us after a minute, %.0f us at the end: ratio %.2f "
        "(goal <= 1.5)\n",
        paintMinute, paintEnd, paintEnd / paintMinute);
    std::printf("memory (RSS): %ld KiB before, %ld KiB after %d rounds, %ld KiB at the end\n",
                memoryBefore, memoryStart, window, memoryEnd);
    std::printf("heap in use: %ld KiB after %d rounds, %ld KiB at the end\n", heapStart, window,
                heapEnd);
    std::printf("ratio end/start of adding a point, median: %.2f (goal <= 1.2)\n",
                e.median / s.median);
    // Still -1 in a run of 4 h or less, whose last round is at most 14399, and then the line is
    // left out.
    if (heapLow >= 0)
        std::printf(
            "heap in use every 4 h from 4 h on: %ld..%ld KiB (the chart full, then merged)\n",
            heapLow, heapHigh);
    // The cost of a point is compared by medians, which a few slow rounds hardly move: 40 us and
    // 46 us give 1.15 and pass. CPU is judged by the worse of the two means. The memory figures
    // are printed but do not decide the result.
    const bool met = e.median / s.median <= 1.2 && std::max(cs.mean, ce.mean) <= 2000 &&
                     paintEnd / paintMinute <= 1.5;
    std::printf("%s\n", met ? "every goal met" : "a goal is missed");
    return met ? 0 : 1;
}
