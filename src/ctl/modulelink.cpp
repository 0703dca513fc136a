#include "ctl/modulelink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QtDebug>

#include "platform/appinfo.h"
#include "platform/qsettingsstore.h"
#include "platform/terminationsignal.h"
#include "protocol/hextext.h"
#include "serial/seriallinecheck.h"

namespace tq::ctl {

namespace {

PortMap ConsolePortMap() {
    const QSettingsStore settings(ApplicationName());
    return PortMap::fromEnvironmentOrSettings(settings);
}

}  // namespace

std::optional<PortChoice> PortChoice::resolve(const QStringList& words, QString* error) {
    PortChoice choice;
    choice.map = ConsolePortMap();
    int spare = PortMap::HighestPort;
    for (const QString& word : words) {
        const int number = PortMap::portNumberOf(word.trimmed());
        if (number > 0) {
            if (choice.map.deviceFor(number).isEmpty()) {
                if (error) *error = QStringLiteral("%1 is not in the port map").arg(word);
                return std::nullopt;
            }
            choice.ports << number;
        } else if (word.contains(QLatin1Char('/'))) {
            // A path of its own: the highest number that the map leaves free.
            while (spare >= PortMap::LowestPort && !choice.map.deviceFor(spare).isEmpty()) --spare;
            if (spare < PortMap::LowestPort) {
                if (error) *error = QStringLiteral("too many ports");
                return std::nullopt;
            }
            choice.map.setDevice(spare, word.trimmed());
            choice.ports << spare--;
        } else {
            if (error) *error = QStringLiteral("--port %1 is neither COMn nor a path").arg(word);
            return std::nullopt;
        }
        choice.labels << word.trimmed();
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
        if (!choice.map.isNetwork(port))
            if (const QString why = NotASerialLineReason(device); !why.isEmpty()) {
                qWarning().noquote() << QStringLiteral("%1=%2 is left out: %3")
                                            .arg(PortMap::portName(port), device, why);
                continue;
            }
        choice.ports << port;
        choice.labels << PortMap::portName(port);
    }
    return choice;
}

ModuleLink::ModuleLink(SerialLibrary& library, Clock& clock, int port, QString label)
    : clock_(clock),
      label_(std::move(label)),
      transport_(library, port),
      engine_(transport_, clock, 9600) {}

ModuleLink::~ModuleLink() = default;

bool ModuleLink::open(const LineSettings& line, QString* error) {
    QString why;
    if (!transport_.open(line, &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(label_, why);
        return false;
    }
    engine_.setBaud(line.baud);
    return true;
}

void ModuleLink::close() {
    transport_.close();
}

TransactionResult ModuleLink::transact(const QByteArray& request,
                                       const TransactionOptions& options) {
    TransactionResult result;
    WaitUntilDone([&](const std::function<void()>& done) {
        engine_.start(WithCrc(request), options, [&result, done](const TransactionResult& r) {
            result = r;
            done();
        });
    });
    return result;
}

void WaitUntilDone(const std::function<void(const std::function<void()>& done)>& start) {
    bool finished = false;
    start([&finished] { finished = true; });
    // Events until it is done: no loop object to quit, so no wake-up of the
    // event dispatcher for each transaction.
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitUntilAllDone(const QList<Started>& starts) {
    qsizetype left = starts.size();
    for (const Started& start : starts) start([&left] { --left; });
    while (left > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void WaitOnEventLoop(Clock& clock, int ms) {
    if (ms <= 0 || TerminationSignal::instance().isRequested()) return;
    QEventLoop loop;
    QObject::connect(&TerminationSignal::instance(), &TerminationSignal::requested, &loop,
                     &QEventLoop::quit);
    std::unique_ptr<Timer> timer = clock.createTimer();
    QObject::connect(timer.get(), &Timer::tick, &loop, &QEventLoop::quit);
    timer->setInterval(ms);
    timer->start();
    loop.exec();
}

}  // namespace tq::ctl
