// The console on the fake serial library and the virtual clock, answered by
// the simulated module, for many button presses: the memory and the open
// files of the process after the first thousand presses against those at
// the end. A console that keeps something per press shows it here.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstdio>

#include "app/consolewindow.h"
#include "console/monitorbox.h"
#include "platform/messages.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/recordingplatform.h"
#include "support/simulatedmodules.h"
#include "support/virtualclock.h"

using namespace tq;

namespace {

// The buttons a technician presses over and over: every read, the relay
// switch, the writes that put back what was read, and CLR. Writes of the
// line settings, restart, reset and auto-detect would change or take the line.
const char* const kButtons[] = {
    "Command29", "Command20", "Command7",  "Command65", "Command55", "Command37", "Command41",
    "Command43", "Command2",  "Command3",  "Command18", "Command19", "Command22", "Command24",
    "Command45", "Command30", "Command15", "Command16", "Command11", "Command10", "Command9",
    "Command8",  "Command46", "Command47", "Command50", "Command51", "Command52", "Command53",
    "Command27", "Command28", "Command23",
};

// Counts message boxes instead of keeping them.
class CountingMessageSink final : public MessageSink {
public:
    void show(const QString&, const QString&, MessageIcon) override { ++shown; }
    long shown = 0;
};

long ResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long OpenFiles() {
    return static_cast<long>(QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                 .size());
}

struct Figures {
    long rssKb;
    long files;
};

}  // namespace

int main(int argc, char** argv) {
    long presses = 10000;
    constexpr long kFirst = 1000;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: tq7420-soak-console [PRESSES]\n\n"
                "Presses the console's buttons PRESSES times (default 10000, at least 2000) on\n"
                "the fake serial library and the virtual clock, the simulated module answering\n"
                "with 5%% of the requests dropped, and compares the process's resident memory\n"
                "and open files after the first 1000 presses with those at the end. Exit 1\n"
                "when the memory grew by more than 2%% or the open files changed.\n");
            return 0;
        }
        presses = arg.toLong();
        if (presses < 2 * kFirst) {
            std::fprintf(stderr, "tq7420-soak-console: PRESSES must be a number of at least %ld\n",
                         2 * kFirst);
            return 1;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    test::VirtualClock clock{1000};
    test::FakeSerialLibrary serial(clock);
    serial.addPort(1);
    test::MemorySettingsStore settings;
    CountingMessageSink messages;

    sim::FaultOptions faults;
    faults.dropPercent = 5;  // some presses go unanswered, as on a poor line
    test::SimulatedModules module(clock, {test::SimulatedModules::OneModule()}, faults, 7420);
    module.attach(serial);
    long requests = 0;
    module.onFrame = [&](const QByteArray&) { ++requests; };

    std::unique_ptr<frmMain> window =
        CreateConsoleWindow(ConsoleServices{serial, clock, settings, messages});
    window->findChild<QComboBox*>(QStringLiteral("Combt"))->setCurrentIndex(5);
    window->findChild<QAbstractButton*>(QStringLiteral("cmdOpenPort"))->click();
    if (!window->oComm().PortOpen()) {
        std::fprintf(stderr, "tq7420-soak-console: the port did not open\n");
        return 1;
    }
    window->findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
    window->findChild<QComboBox*>(QStringLiteral("DACch"))->setCurrentIndex(0);
    window->findChild<QComboBox*>(QStringLiteral("CHx"))->setCurrentIndex(0);

    QList<QAbstractButton*> buttons;
    for (const char* name : kButtons) {
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
        if (!button) {
            std::fprintf(stderr, "tq7420-soak-console: no button %s\n", name);
            return 1;
        }
        buttons.append(button);
    }

    Figures first{};
    for (long press = 1; press <= presses; ++press) {
        buttons[static_cast<int>(press % buttons.size())]->click();
        clock.advance(600);  // the reply, the end of its burst and the reply timer
        QCoreApplication::processEvents();
        // The fake library and the line record every call and frame for tests; that is
        // not the console's.
        serial.clearCalls();
        serial.clearWritten();
        module.heard.clear();
        if (press == kFirst) first = {ResidentKilobytes(), OpenFiles()};
    }
    const Figures last{ResidentKilobytes(), OpenFiles()};

    const double rssRatio = static_cast<double>(last.rssKb) / static_cast<double>(first.rssKb);
    const double filesRatio = static_cast<double>(last.files) / static_cast<double>(first.files);
    std::printf(
        "console soak: %ld button presses on the virtual clock, %ld requests, %ld replies "
        "from the simulated module, %ld message boxes\n",
        presses, requests, static_cast<long>(module.replies), messages.shown);
    std::printf("after %ld presses: RSS %ld kB, %ld open files\n", kFirst, first.rssKb,
                first.files);
    std::printf("after %ld presses: RSS %ld kB, %ld open files\n", presses, last.rssKb, last.files);
    std::printf("RSS ratio (end / first thousand): %.3f (limit 1.02)\n", rssRatio);
    std::printf("open files ratio (end / first thousand): %.3f (limit 1.000)\n", filesRatio);
    return rssRatio <= 1.02 && last.files == first.files ? 0 : 1;
}
