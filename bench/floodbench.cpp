// The console under a flood: a window of the console on the real serial
// backend, its COM1 a pseudo-terminal that this program floods with bytes as
// fast as the line takes them. Prints the console's memory before and after
// and how long a read takes after the flood, each against its limit.

#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "app/consolewindow.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/settingsstore.h"
#include "platform/systemclock.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"
#include "serial/qtseriallibrary.h"
#include "sim/pseudoterminal.h"

namespace {

constexpr double MemoryLimitMb = 10.0;
constexpr int NormalReads = 5;

class MemorySettings final : public tq::SettingsStore {
public:
    QString value(const QString& section, const QString& key,
                  const QString& fallback) const override {
        return values_.value(section + QLatin1Char('/') + key, fallback);
    }
    void setValue(const QString& section, const QString& key, const QString& value) override {
        values_[section + QLatin1Char('/') + key] = value;
    }

private:
    QMap<QString, QString> values_;
};

// A message box would wait for a click: the text goes to stderr instead.
class StderrMessages final : public tq::MessageSink {
public:
    void show(const QString& text, const QString&, tq::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    }
};

// The resident memory of this process in MB.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop until `done` holds or the time-out passes; the ms
// waited, or -1 at the time-out.
qint64 waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() >= timeoutMs) loop.quit();
    });
    check.start(2);
    if (!done()) loop.exec();
    return done() ? elapsed.elapsed() : -1;
}

// The module at station 1 on the master side: every request of 8 bytes gets
// the hardware ID 1000 at once.
class Module {
public:
    explicit Module(tq::PseudoTerminal& pty)
        : pty_(pty), notifier_(pty.masterFd(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { answer(); });
    }

private:
    void answer() {
        char buffer[256];
        for (int n; (n = pty_.read(buffer, sizeof buffer)) > 0;) request_.append(buffer, n);
        if (request_.size() < 8) return;
        request_.clear();
        const QByteArray reply = tq::WithCrc(QByteArray::fromHex("01030203e8"));
        pty_.write(reply.constData(), static_cast<int>(reply.size()));
    }

    tq::PseudoTerminal& pty_;
    QSocketNotifier notifier_;
    QByteArray request_;
};

// Writes bytes to the master as fast as the line takes them until stopped.
qint64 flood(int fd, const std::atomic<bool>& stop) {
    const QByteArray chunk(65536, '\x55');
    qint64 sent = 0;
    while (!stop) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, 10) <= 0) continue;
        const ssize_t n = ::write(fd, chunk.constData(), static_cast<size_t>(chunk.size()));
        if (n > 0) sent += n;
    }
    return sent;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A benchmark runs headless.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Floods the console's COM1 (a pseudo-terminal) and prints the console's memory before\n"
        "and after and the time a read takes after the flood against the normal read."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of the flood (default 3)."),
                                           QStringLiteral("s"), QStringLiteral("3"));
    parser.addOption(secondsOption);
    parser.process(app);
    const double seconds = parser.value(secondsOption).toDouble();

    tq::PseudoTerminal pty;
    QString why;
    if (!pty.open(&why)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    tq::PortMap map;
    map.setDevice(1, pty.slavePath());
    tq::QtSerialLibrary serial(map);
    tq::SystemClock clock;
    MemorySettings settings;
    StderrMessages messages;
    auto window = tq::CreateConsoleWindow(tq::ConsoleServices{serial, clock, settings, messages});
    window->findChild<QComboBox*>(QStringLiteral("Combt"))->setCurrentIndex(5);  // 9600
    window->findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
    if (!window->oComm().PortOpen()) {
        std::fprintf(stderr, "COM1 did not open\n");
        return 1;
    }
    window->findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
    Module module(pty);
    QLineEdit* id = window->findChild<QLineEdit*>(QStringLiteral("random_ID"));
    QPushButton* readId = window->findChild<QPushButton*>(QStringLiteral("Command29"));
    auto readOnce = [&] {
        readId->click();
        return waitUntil([&] { return id->text() == QLatin1String("1000"); }, 5000);
    };

    QList<qint64> normal;
    for (int i = 0; i < NormalReads; ++i) normal << readOnce();
    std::sort(normal.begin(), normal.end());
    const qint64 normalMs = normal.at(NormalReads / 2);
    if (normalMs < 0) {
        std::fprintf(stderr, "the module's reply was never shown\n");
        return 1;
    }
    const double before = residentMb();

    // The flood, while the console's event loop runs.
    std::atomic<bool> stop{false};
    qint64 sent = 0;
    std::thread writer([&] { sent = flood(pty.masterFd(), stop); });
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMb()); });
    sampler.start(100);
    waitUntil([] { return false; }, static_cast<int>(seconds * 1000));
    stop = true;
    writer.join();
    sampler.stop();

    // What the backend still held drains, the burst ends and the reply timer
    // has dropped it; then the next read.
    bool burstEnded = false;
    QObject::connect(&window->oComm(), &tq::cComm::OnComm, [&] { burstEnded = true; });
    const qint64 drainMs =
        waitUntil([&] { return burstEnded && !window->Timer1().isActive(); }, 120000);
    const qint64 afterMs = drainMs < 0 ? -1 : readOnce();
    const double after = residentMb();

    std::printf("flood: %.1f MiB in %.1f s on a pseudo-terminal\n", sent / 1048576.0, seconds);
    std::printf("memory: before %.1f MB, peak during the flood %.1f MB, after %.1f MB\n", before,
                peak, after);
    std::printf("memory growth: %.1f MB against the limit of %.0f MB: ratio %.2f\n", after - before,
                MemoryLimitMb, (after - before) / MemoryLimitMb);
    if (drainMs < 0) {
        std::printf("drain after the flood: more than 120 s\n");
        return 0;
    }
    std::printf(
        "drain after the flood: %lld ms (the held bytes, the end of the burst, the reply "
        "timer)\n",
        static_cast<long long>(drainMs));
    std::printf(
        "read after the flood: %lld ms against the normal read of %lld ms (median of %d): "
        "ratio %.2f\n",
        static_cast<long long>(afterMs), static_cast<long long>(normalMs), NormalReads,
        afterMs < 0 ? -1.0 : double(afterMs) / double(normalMs));
    return 0;
}
