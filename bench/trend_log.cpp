// A week's temperature log in the log viewer: writes 604 800 rows at 1 s of
// one port and station (as tq7420ctl log --csv writes them), opens the file
// in the window as 工具 → 查看记录… does, and prints the time to open it, the
// process's peak memory and the time to redraw the plot at a zoom or a pan.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "module/temperaturecsv.h"
#include "trend/trendlogwindow.h"
#include "trend/trendplot.h"

namespace {

// The benchmark runs in one pass: it generates the log, times the window from openFile to its
// first painted plot, then times six views of the loaded data. WriteWeek has finished the file
// before the window sees it, and main keeps the event loop turning until loadFinished arrives.
// Memory figures come from the kernel's status file for the process, and the views are shown
// through RedrawMs. Messages from the window go to stderr, so no box waits for a click. The exit
// status is 0 only if the opening time, the peak memory and the slowest redraw all meet their
// goals.
class QuietMessages final : public tq::MessageSink {
public:
    void show(const QString& text, const QString&, tq::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

// The field is passed with its colon and matched as a prefix: "VmRSS:   51200 kB" gives 51200. The
// result is -1 if the file cannot be opened or has no such field.
long StatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .first()
                .toLong();
    return -1;
}

// The rows of a module settling and swinging a little; CH6 loses its sensor
// for a while each day, and the log stops for ten minutes once.
void WriteWeek(const QString& path, qint64 rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write((tq::TemperatureCsvHeader() + QLatin1Char('\n')).toUtf8());
    const tq::ModuleParameter temp = *tq::ParameterNamed(QStringLiteral("temp1"));
    const QDateTime start(QDate(2026, 12, 24), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600);
    QByteArray chunk;
    for (qint64 r = 0; r < rows; ++r) {
        // Skipped rows still use up their seconds, so the stamps jump by ten minutes instead of
        // closing up. A default run therefore writes 604200 rows, with the gap starting at 11:20
        // on the fourth day.
        if (r >= 300'000 && r < 300'600) continue;
        tq::TemperatureRow row;
        row.time = start.addSecs(r).toString(Qt::ISODateWithMs);
        row.port = QStringLiteral("COM3");
        row.station = 1;
        for (int c = 0; c < 8; ++c) {
            // 13750 * 2 pi is about 86394 s, so this wave takes almost exactly a day; adding c
            // shifts each channel by one radian.
            const double day = std::sin(r / 13'750.0 + c);
            const double v = 20 + 3 * c + 4 * day + 0.3 * std::sin(r / (40.0 + 7 * c));
            // Values are passed in tenths: at r = 0 and c = 5, v is about 31.16, which is rounded
            // to 312.
            row.channels[c] = tq::ModuleValue::Of(temp, std::lround(v * 10));
        }
        // The bounds are exclusive, so the error covers 899 rows a day, from 11:06:41 to 11:21:39.
        // On the fourth day the last 100 of them fall into the gap.
        if (r % 86'400 > 40'000 && r % 86'400 < 40'900) {
            row.channels[5] = tq::ModuleValue::Of(temp, tq::SensorErrorTenths);
        }
        chunk += (tq::TemperatureCsvLine(row) + QLatin1Char('\n')).toUtf8();
        // Writing in pieces of about 1 MiB keeps the generator from holding the whole file, which
        // would raise the process's peak memory measured later.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // The last piece seldom reaches the threshold and would be lost without this write. The file
    // is closed when the function returns.
    file.write(chunk);
}

// Milliseconds to show a view: the series drawn at the plot's width and painted.
double RedrawMs(tq::TrendLogWindow& window, qint64 from, qint64 to) {
    QElapsedTimer timer;
    timer.start();
    window.setView(from, to);
    // repaint() paints before it returns, whereas update() would only queue the painting and leave
    // it outside the measured time.
    window.plot().repaint();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 rows = 7 * 24 * 3600;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size()) {
            rows = args[++i].toLongLong();
        } else {
            std::puts(
                "Usage: tq7420-log-bench [--rows N]\n"
                "Writes a temperature log of N rows at 1 s (default a week, 604800), opens it\n"
                "in the log viewer and prints the time to open it (goal: at most 3 s), the\n"
                "process's peak memory (goal: at most 200 MB) and the time to redraw the\n"
                "plot at a zoom or a pan (goal: at most 50 ms).");
            // A --rows without a value also ends up here and counts as wrong usage, with status 2.
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.csv"));
    WriteWeek(path, rows);
    const double megabytes = QFile(path).size() / 1e6;

    QuietMessages messages;
    tq::TrendLogWindow window(messages);
    window.resize(1280, 720);
    window.show();
    app.processEvents();
    const long before = StatusKiB("VmRSS:");

    // The spy is connected before openFile so that the signal cannot be missed.
    QSignalSpy finished(&window, &tq::TrendLogWindow::loadFinished);
    QElapsedTimer timer;
    timer.start();
    window.openFile(path);
    // The file is read off the window's thread; the window's loop goes on.
    while (finished.isEmpty()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The timer is still running here, so the opening time includes the events left after loading
    // and one full paint of the plot.
    app.processEvents();
    window.plot().repaint();
    const double openS = timer.nsecsElapsed() / 1e9;
    // The signal's first argument tells whether loading succeeded.
    if (!finished.first().first().toBool() || !window.log()) {
        std::fprintf(stderr, "the file was not shown\n");
        return 1;
    }
    // VmHWM is the highest resident size since the process started. It is read before the timed
    // redraws, so they do not add to it.
    const long peak = StatusKiB("VmHWM:");

    const auto [first, last] = window.log()->series.front().timeSpan();
    const qint64 span = last - first;
    struct Step {
        const char* what;
        qint64 from;
        qint64 to;
    };
    // Times are in milliseconds. The pan moves both ends of the one-day view by 43'200'000, so its
    // width stays at 86'400'000. The last step returns to the full range after the narrow views.
    const Step steps[] = {
        {"the whole week", first, last},
        {"one day", first + span / 2, first + span / 2 + 86'400'000},
        {"pan by half a day", first + span / 2 + 43'200'000, first + span / 2 + 129'600'000},
        {"one hour", first + span / 3, first + span / 3 + 3'600'000},
        {"ten minutes", first + span / 3, first + span / 3 + 600'000},
        {"back to the whole week", first, last},
    };
    double worst = 0;
    std::printf("file: %lld rows, %.1f MB; plot %d px wide\n",
                static_cast<long long>(window.log()->rows()), megabytes, window.plot().plotWidth());
    std::printf("open and show: %.2f s (goal <= 3 s)\n", openS);
    std::printf("memory (RSS): %ld KiB before, peak %ld KiB (goal <= 200 MB), %ld KiB after\n",
                before, peak, StatusKiB("VmRSS:"));
    for (const Step& step : steps) {
        double best = 1e9;
        double slowest = 0;
        for (int i = 0; i < 5; ++i) {
            const double ms = RedrawMs(window, step.from, step.to);
            best = std::min(best, ms);
            slowest = std::max(slowest, ms);
        }
        // The slowest of all 30 redraws is held against the goal, so a single slow one is enough
        // to miss it; the fastest of each five is only printed.
        worst = std::max(worst, slowest);
        std::printf("redraw, %s: %.1f ms (slowest of 5: %.1f ms)\n", step.what, best, slowest);
    }
    std::printf("slowest redraw: %.1f ms (goal <= 50 ms)\n", worst);
    const bool met = openS <= 3 && peak <= 200 * 1000 && worst <= 50;
    std::printf("%s\n", met ? "every goal met" : "a goal is missed");
    return met ? 0 : 1;
}
