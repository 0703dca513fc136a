/*
 * Joins the simulated modules to one line and carries bytes both ways: what the line receives goes
 * to the engine, and the engine's replies go back through a callback to whichever line is open.
 * start builds the bus, then the engine on the bus's modules, then opens one line: TCP if a port
 * is set, else the device if a path is set, else a pseudo-terminal. That order matters, because
 * the line's receiver calls the engine and the engine works on the modules. Teardown runs the
 * other way.
 */
#include "sim/simulator.h"

#include <QFile>
#include <QFileInfo>

#include "sim/deviceline.h"
#include "sim/modulebus.h"
#include "sim/peerline.h"
#include "sim/ptyline.h"
#include "sim/slaveengine.h"
#include "sim/tcpline.h"

namespace tq::sim {

Simulator::Simulator(Clock& clock, SimOptions options, LogSink log, QObject* parent)
    : QObject(parent), clock_(clock), options_(std::move(options)), log_(std::move(log)) {}

Simulator::~Simulator() {
    // Has to run while pty_ still exists, since the link is recognised by the pseudo-terminal's
    // path.
    removeLink();
    // The engine refers to the modules; the lines call into the engine.
    pty_.reset();
    device_.reset();
    tcp_.reset();
    engine_.reset();
    bus_.reset();
}

QString Simulator::linePath() const {
    if (tcp_) {
        const QHostAddress address = tcp_->address();
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                 : address.toString();
        return QStringLiteral("tcp://%1:%2").arg(host).arg(tcp_->port());
    }
    return options_.devicePath.isEmpty() ? options_.linkPath : options_.devicePath;
}

QString Simulator::ptyPath() const {
    return pty_ ? pty_->slavePath() : QString();
}

// After a failure the parts built so far stay in place until the destructor frees them.
bool Simulator::start(QString* error) {
    bus_ = std::make_unique<ModuleBus>(clock_, options_, log_);
    if (!bus_->refusal().isEmpty()) {
        if (error) *error = bus_->refusal();
        return false;
    }
    engine_ = std::make_unique<SlaveEngine>(
        bus_->modules(), clock_,
        [this](const QByteArray& bytes) {
            // The line is looked up at each write, because it is created only after the engine. At
            // most one of the three exists.
            if (pty_)
                pty_->write(bytes);
            else if (device_)
                device_->write(bytes);
            else if (tcp_)
                tcp_->write(bytes);
        },
        options_.faults);
    engine_->setLogSink(log_);
    if (options_.listenPort >= 0) return openTcp(error);
    return options_.devicePath.isEmpty() ? openPty(error) : openDevice(error);
}

bool Simulator::openPty(QString* error) {
    pty_ = std::make_unique<PtyLine>();
    if (!pty_->open(error)) return false;
    pty_->setReceiver([this](const QByteArray& bytes) { engine_->receive(bytes); });
    if (options_.lineCheck) {
        engine_->setModuleLineCheck(
            [this](const Module& module) -> QString {
                // Read anew at each call, so a program that changes the port's settings while
                // running is noticed. If they cannot be read, no mismatch is reported.
                const auto peer = ReadPeerLine(pty_->masterFd());
                return peer ? LineMismatch(*peer, module.lineSettings()) : QString();
            },
            options_.garbageOnMismatch);
    }

    const QString& link = options_.linkPath;
    const QFileInfo info(link);
    // The link test must come first: exists() follows a link and is false for one whose target is
    // gone, as after a run that was cut short. Such a leftover would then make the new link fail.
    // Anything that is not a link is left alone.
    if (info.isSymLink())
        QFile::remove(link);
    else if (info.exists()) {
        if (error) *error = QStringLiteral("%1 exists and is not a link").arg(link);
        return false;
    }
    if (!QFile::link(pty_->slavePath(), link)) {
        if (error) *error = QStringLiteral("cannot link %1 to %2").arg(link, pty_->slavePath());
        return false;
    }
    // Set only once the link is made, so removeLink does nothing after a start that failed
    // earlier.
    linked_ = true;
    log_(QStringLiteral("line at %1 (pseudo-terminal %2)%3")
             .arg(link, pty_->slavePath(),
                  options_.lineCheck ? QString() : QStringLiteral(", any line settings")));
    return true;
}

bool Simulator::openDevice(QString* error) {
    device_ = std::make_unique<DeviceLine>();
    // The port opens at the first module's settings, whether it stands alone or on a bus.
    const SerialSettings line = bus_->first().lineSettings();
    if (!device_->open(options_.devicePath, line, error)) return false;
    device_->setReceiver([this](const QByteArray& bytes) { engine_->receive(bytes); });
    if (bus_->size() > 1) {
        // The port is the bus's, not one module's: it keeps the first
        // module's settings at start, and a module at others is not heard.
        if (options_.lineCheck)
            engine_->setModuleLineCheck(
                [line](const Module& module) {
                    return LineMismatch(PeerLineOf(line), module.lineSettings());
                },
                options_.garbageOnMismatch);
        log_(QStringLiteral("line at %1 (%2)").arg(options_.devicePath, DescribeLine(line)));
        return true;
    }
    // With a single module the port follows its settings. They are captured by value because the
    // queued call runs after this one has returned, and with this as its context Qt drops the call
    // if the simulator is destroyed first.
    bus_->first().setLineSink([this](const SerialSettings& line) {
        // After the reply that caused it has gone out at the old settings.
        QMetaObject::invokeMethod(
            this,
            [this, line] {
                QString note;
                device_->apply(line, &note);
                if (!note.isEmpty()) log_(QStringLiteral("%1: %2").arg(options_.devicePath, note));
            },
            Qt::QueuedConnection);
    });
    log_(QStringLiteral("line at %1").arg(options_.devicePath));
    return true;
}

bool Simulator::openTcp(QString* error) {
    tcp_ = std::make_unique<TcpLine>(clock_);
    tcp_->setLogSink(log_);
    tcp_->setIdleLimitMs(options_.idleTimeoutS * 1000);
    // The parser admits ports 0..65535 only, so the cast loses nothing.
    if (!tcp_->listen(QHostAddress(options_.listenHost), static_cast<quint16>(options_.listenPort),
                      error))
        return false;
    tcp_->setReceiver([this](const QByteArray& bytes) { engine_->receive(bytes); });
    // Logged after listening has begun, since linePath asks the open line for its address and
    // port.
    log_(QStringLiteral("line at %1 (one client at a time, any line settings)").arg(linePath()));
    return true;
}

void Simulator::removeLink() {
    // Nothing to do for a device or TCP line, or when the link was never made.
    if (!linked_ || !pty_) return;
    // Only our own link: another simulator may have taken the path since.
    if (QFileInfo(options_.linkPath).symLinkTarget() == pty_->slavePath())
        QFile::remove(options_.linkPath);
    linked_ = false;
}

}  // namespace tq::sim
