/*
 * Settles which serial ports a command works on, and lets plain sequential code wait for
 * asynchronous work. Port words are turned into devices through the console's port map, either
 * word by word or for the whole map at once. The waiting functions start their work first and then
 * process events until a flag, a counter or a timer says it is over. Other handlers therefore run
 * during a wait, and Transact builds on this to make one request look like an ordinary call.
 */
#include "ctl/modulelink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QtDebug>

#include "platform/appinfo.h"
#include "platform/eventwake.h"
#include "platform/qsettingsstore.h"
#include "platform/terminationsignal.h"
#include "protocol/hextext.h"
#include "serial/portreason.h"
#include "serial/seriallinecheck.h"

namespace tq::ctl {

namespace {

PortMap ConsolePortMap() {
    const QSettingsStore settings(ApplicationName());
    return PortMap::fromEnvironmentOrSettings(settings);
}

}  // namespace

std::optional<PortChoice> PortChoice::resolve(const QStringList& words, QString* error) {
    QList<PortLine> lines;
    for (const QString& word : words) lines << PortLine{word, std::nullopt, {}};
    return resolve(lines, error);
}

// The cases are tried in a fixed order: a mapped COM number, a network address, a malformed
// address, an empty word, and last a device path. The path case accepts whatever is left, so a new
// kind of word has to be tested before it. The first refused line ends the call with no choice at
// all, even if earlier lines were good.
std::optional<PortChoice> PortChoice::resolve(const QList<PortLine>& lines, QString* error) {
    PortChoice choice;
    choice.map = ConsolePortMap();
    const auto refuse = [&](const QString& why) -> std::optional<PortChoice> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (const PortLine& line : lines) {
        const QString word = line.word.trimmed();
        const int number = PortMap::portNumberOf(word);
        QString device;
        QString problem;
        if (number > 0) {
            device = choice.map.deviceFor(number);
            if (device.isEmpty())
                return refuse(QStringLiteral("%1 is not in the port map").arg(word));
        } else if (PortMap::networkEndpointOf(word, &problem)) {
            device = word;
        } else if (!problem.isEmpty()) {
            return refuse(QStringLiteral("--port %1: %2").arg(word, problem));
        } else if (word.isEmpty()) {
            return refuse(QStringLiteral("--port needs a port (COMn or a device path)"));
        } else {
            device = QFileInfo(word).absoluteFilePath();
        }
        // The five lists grow together, so one index describes the same port in each; appending to
        // one alone would shift the settings of later ports.
        choice.ports << number;
        choice.labels << word;
        choice.devices << device;
        choice.lines << line.line;
        choice.stations << line.stations;
    }
    return choice;
}

PortChoice PortChoice::everyMappedPort() {
    PortChoice choice;
    choice.map = ConsolePortMap();
    for (int port : choice.map.ports()) {
        // As the window's port list: a device that is not a serial line is
        // left out unopened, said as the map says of the values it leaves out.
        const QString device = choice.map.deviceFor(port);
        // Network entries skip this check, since they have no local device to examine.
        if (!choice.map.isNetwork(port))
            if (const QString why = NotASerialLineReason(device); !why.isEmpty()) {
                qWarning().noquote() << QStringLiteral("%1=%2 is left out: %3")
                                            .arg(PortMap::portName(port), device, why);
                continue;
            }
        choice.ports << port;
        choice.labels << PortMap::portName(port);
        choice.devices << choice.map.deviceFor(port);
        choice.lines << std::nullopt;
        choice.stations << QList<int>();
    }
    return choice;
}

TransactionResult Transact(ModuleLink& link, const QByteArray& request,
                           const TransactionOptions& options) {
    TransactionResult result;
    WaitUntilDone([&](const std::function<void()>& done) {
        // The request is passed in without its checksum, which WithCrc adds here; a caller that
        // had added one already would send it twice.
        link.engine().start(WithCrc(request), options, [&result, done](const TransactionResult& r) {
            result = r;
            done();
        });
    });
    return result;
}

// If start calls done before returning, the flag is already set and no event is waited for. A
// handler that runs here may itself wait, and then this call cannot return until that inner wait
// has ended.
void WaitUntilDone(const std::function<void(const std::function<void()>& done)>& start) {
    bool finished = false;
    start([&finished] {
        finished = true;
        WakeWaitingLoop();
    });
    // Events until it is done: no loop object to quit, so no wake-up of the
    // event dispatcher for each transaction (but on Windows, whose dispatcher
    // would wait on past the handler that set the flag).
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitUntilAllDone(const QList<Started>& starts) {
    // Counts down from the number of starts, so three starts need three calls of done, in whatever
    // order they come. A start must call it exactly once: a second call would end the wait while
    // another is still running, and a missing one would keep it waiting. An empty list returns at
    // once.
    qsizetype left = starts.size();
    for (const Started& start : starts)
        start([&left] {
            --left;
            WakeWaitingLoop();
        });
    while (left > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitOnEventLoop(Clock& clock, int ms) {
    // A termination request made earlier would not emit its signal again for the loop below, so it
    // is checked before waiting.
    if (ms <= 0 || TerminationSignal::instance().isRequested()) return;
    QEventLoop loop;
    // Either the request or the first tick ends the loop, so the wait may be shorter than ms and
    // the caller has to check for termination itself.
    QObject::connect(&TerminationSignal::instance(), &TerminationSignal::requested, &loop,
                     &QEventLoop::quit);
    std::unique_ptr<Timer> timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::tick, &loop, &QEventLoop::quit);
    timer->setInterval(ms);
    timer->start();
    loop.exec();
}

}  // namespace tq::ctl
