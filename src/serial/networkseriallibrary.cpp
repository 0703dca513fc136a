/*
 * Gives the serial-port calls to ports that live on device servers, each open port holding one
 * NetworkLine. open() connects and ioctl() settles the line settings; both wait in a local event
 * loop and so return a finished result, while reads and writes work on buffers and do not wait.
 * ioctl() has to come after open(), and on a Telnet port before flowCtrl(), setDtr() and setRts()
 * can count on reaching the server. Failure texts go through fail() into maps kept by port, not by
 * connection, so that they outlive a line that never connected.
 */
#include "serial/networkseriallibrary.h"

#include "platform/descriptorlimit.h"
#include "serial/global.h"
#include "serial/localwait.h"
#include "serial/portreason.h"
#include "serial/qtseriallibrary.h"

namespace tq {

namespace {

using Result = QtSerialLibrary::Result;

// Masks the parity bits out of the control word: 27 (eight data bits, even parity, one stop bit) &
// 56 is 24, ParityEven. A masked value that no constant names, such as 16, counts as no parity.
quint8 ParityOf(int lineControl) {
    switch (lineControl & Global::ParityMask) {
        case Global::ParityOdd:
            return ComPort::ParityOdd;
        case Global::ParityEven:
            return ComPort::ParityEven;
        case Global::ParityMark:
            return ComPort::ParityMark;
        case Global::ParitySpace:
            return ComPort::ParitySpace;
        default:
            return ComPort::ParityNone;
    }
}

}  // namespace

NetworkSerialLibrary::NetworkSerialLibrary(PortMap map, Clock& clock, SocketFactory sockets)
    : map_(std::move(map)), clock_(clock), sockets_(std::move(sockets)) {
    if (!sockets_) sockets_ = [] { return std::make_unique<QTcpSocket>(); };
}

NetworkSerialLibrary::~NetworkSerialLibrary() = default;

NetworkSerialLibrary::Port* NetworkSerialLibrary::find(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : it->second.get();
}

// Null for a port that is not open and for one whose server has gone, which the callers therefore
// report alike as NotOpen.
NetworkLine* NetworkSerialLibrary::live(int port) const {
    Port* open = find(port);
    return open && open->line->isConnected() ? open->line.get() : nullptr;
}

int NetworkSerialLibrary::fail(int port, int result, const QString& why, Error error) {
    failures_[port] = why;
    errors_[port] = error;
    return result;
}

bool NetworkSerialLibrary::waitFor(NetworkLine& line, int ms, std::function<bool()> done) {
    LocalWait wait(clock_);
    QObject::connect(&line, &NetworkLine::changed, &wait, &LocalWait::wake);
    return wait.run(ms, std::move(done));
}

int NetworkSerialLibrary::open(int port) {
    // A port whose server has gone still counts as open here: it has to be closed before it can
    // connect again.
    if (find(port)) return Result::AlreadyOpen;
    failures_.erase(port);
    reasons_.erase(port);
    errors_.erase(port);
    const std::optional<NetworkEndpoint> endpoint = map_.networkFor(port);
    if (!endpoint)
        return fail(
            port, Result::NoSuchDevice,
            QStringLiteral("%1 has no device server in the port map").arg(PortMap::portName(port)),
            Error::NoDevice);
    auto line = std::make_unique<NetworkLine>(*endpoint, sockets_());
    line->connectToServer();
    // The line is not in ports_ until it has connected; on failure the unique_ptr drops it, and
    // the socket with it.
    NetworkLine& l = *line;
    const bool settled = waitFor(l, NetworkConnectTimeoutMs,
                                 [&l] { return l.isConnected() || l.hasFailed() || l.isLost(); });
    if (!l.isConnected()) {
        // A failure leaves two texts: a short reason for openFailureReason(), and below a sentence
        // with the server's address for openFailure(). The timeout goes first because the socket
        // has then reported no error.
        if (!settled)
            reasons_[port] = PortReason::timedOut(NetworkConnectTimeoutMs);
        else if (l.socketError() == QAbstractSocket::ConnectionRefusedError)
            reasons_[port] = PortReason::connectionRefused();
        else if (l.socketError() == QAbstractSocket::HostNotFoundError)
            reasons_[port] = PortReason::nameNotFound();
        else if (l.socketError() == QAbstractSocket::SocketTimeoutError)
            reasons_[port] = PortReason::timedOut(NetworkConnectTimeoutMs);
        else if (l.socketError() == QAbstractSocket::SocketResourceError &&
                 Descriptors::exhausted())
            reasons_[port] = PortReason::tooManyOpenFiles();
        else
            reasons_[port] = l.failure().toLower();
        const QString why =
            settled ? l.failure()
                    : QStringLiteral("no connection within %1 ms").arg(NetworkConnectTimeoutMs);
        return fail(port, Result::OpenFailed,
                    QStringLiteral("%1 does not connect: %2").arg(endpoint->hostAndPort(), why),
                    Error::Unreachable);
    }
    auto open = std::make_unique<Port>();
    open->line = std::move(line);
    ports_[port] = std::move(open);
    return Result::Ok;
}

int NetworkSerialLibrary::close(int port) {
    // Destroying the line aborts its socket. A port that is not open gives Ok as well, and the
    // last failure stays readable until the next open().
    ports_.erase(port);
    return Result::Ok;
}

int NetworkSerialLibrary::ioctl(int port, int baudCode, int lineControl) {
    Port* open = find(port);
    // Loss is looked at before the general test, which would answer NotOpen too but leave no text
    // for the caller.
    if (open && open->line->isLost())
        return fail(port, Result::NotOpen,
                    QStringLiteral("the server at %1 closed the connection")
                        .arg(open->line->endpoint().hostAndPort()),
                    Error::RemoteClosed);
    if (!open || !open->line->isConnected()) return Result::NotOpen;
    const qint32 rate = Global::BaudRateOf(baudCode);
    if (!lineSettingsOf(baudCode, lineControl)) return Result::BadParameter;
    if (!open->line->isTelnet()) {
        open->baudRate = rate;  // the device server's own settings apply
        return Result::Ok;
    }
    return setRemoteLine(port, *open, rate, lineControl);
}

// Two steps share one time limit: the server has to agree to the COM-PORT-OPTION, offered when the
// line connected, then answer the four settings. After each wait the line's state tells what
// happened, and loss is tested first, as a lost line can look unanswered too.
int NetworkSerialLibrary::setRemoteLine(int port, Port& open, qint32 rate, int lineControl) {
    NetworkLine& line = *open.line;
    const QString server = line.endpoint().hostAndPort();
    // One bound for the option's agreement and the four answers together.
    const quint32 start = clock_.tickCount();
    const auto remaining = [&] {
        // If the agreement took 300 ms, the answers get that much less than the limit, but not
        // less than 0, at which the wait still checks its condition.
        return qMax(
            0, ComPortAnswerTimeoutMs - static_cast<int>(elapsedTicks(start, clock_.tickCount())));
    };
    const auto closed = [&] {
        return fail(port, Result::DeviceLost,
                    QStringLiteral("the server at %1 closed the connection").arg(server),
                    Error::RemoteClosed);
    };
    waitFor(line, ComPortAnswerTimeoutMs,
            [&line] { return line.comPortSettled() || line.isLost(); });
    if (line.isLost()) return closed();
    if (!line.comPortSettled())
        return fail(port, Result::DeviceFailed,
                    QStringLiteral("the server at %1 did not answer the RFC 2217 COM-PORT-OPTION "
                                   "within %2 ms")
                        .arg(server)
                        .arg(ComPortAnswerTimeoutMs),
                    Error::RemoteSilent);
    if (!line.comPortAgreed())
        return fail(port, Result::DeviceFailed,
                    QStringLiteral("the server at %1 does not take the line settings (it refuses "
                                   "the RFC 2217 COM-PORT-OPTION)")
                        .arg(server),
                    Error::RemoteRefused);
    RemoteLineSettings wanted;
    wanted.baudRate = static_cast<quint32>(rate);
    // The two data bits of the control word count up from 5, so 27 & 3 = 3 gives 8.
    wanted.dataSize = static_cast<quint8>(5 + (lineControl & Global::DataBitsMask));
    wanted.parity = ParityOf(lineControl);
    wanted.stopSize = (lineControl & Global::StopBitsMask) == Global::StopBits2 ? ComPort::StopTwo
                                                                                : ComPort::StopOne;
    line.requestLine(wanted);
    waitFor(line, remaining(), [&line] { return line.answered() || line.isLost(); });
    if (line.isLost()) return closed();
    if (!line.answered())
        return fail(port, Result::DeviceFailed,
                    QStringLiteral("the server at %1 did not answer the line settings within %2 ms")
                        .arg(server)
                        .arg(ComPortAnswerTimeoutMs),
                    Error::RemoteSilent);
    // A server answers with the rate now in force: another rate is a line
    // that would not hear the module.
    if (line.answers().baudRate != wanted.baudRate)
        return fail(port, Result::DeviceFailed,
                    QStringLiteral("the server at %1 answered %2 baud for its line, not %3")
                        .arg(server)
                        .arg(line.answers().baudRate)
                        .arg(rate),
                    Error::RemoteRateDiffers);
    // Set only now, so that after a failed change baudRate() goes on giving the rate of the last
    // change that succeeded.
    open.baudRate = rate;
    return Result::Ok;
}

int NetworkSerialLibrary::flowCtrl(int port, int flow) {
    NetworkLine* line = live(port);
    if (!line) return Result::NotOpen;
    quint8 control = ComPort::FlowNone;
    if (flow == FlowHardware)
        control = ComPort::FlowHardware;
    else if (flow == FlowXonXoff)
        control = ComPort::FlowXonXoff;
    else if (flow != FlowNone)
        return Result::BadParameter;
    // Raw TCP has no way to carry the control, and a server that has not agreed to the option does
    // not expect it: both give Ok with nothing sent. A bad `flow` has failed before this on either
    // kind of line.
    if (line->isTelnet() && line->comPortAgreed()) line->sendControl(control);
    return Result::Ok;
}

int NetworkSerialLibrary::setDtr(int port, int state) {
    NetworkLine* line = live(port);
    if (!line) return Result::NotOpen;
    if (line->isTelnet() && line->comPortAgreed())
        line->sendControl(state != 0 ? ComPort::DtrOn : ComPort::DtrOff);
    return Result::Ok;
}

int NetworkSerialLibrary::setRts(int port, int state) {
    NetworkLine* line = live(port);
    if (!line) return Result::NotOpen;
    if (line->isTelnet() && line->comPortAgreed())
        line->sendControl(state != 0 ? ComPort::RtsOn : ComPort::RtsOff);
    return Result::Ok;
}

int NetworkSerialLibrary::read(int port, char* buffer, int length) {
    // find(), not live(): what arrived before the server went can still be read out.
    Port* open = find(port);
    if (!open) return Result::NotOpen;
    return length > 0 ? open->line->read(buffer, length) : 0;
}

int NetworkSerialLibrary::write(int port, const char* data, int length) {
    Port* open = find(port);
    if (!open) return Result::NotOpen;
    if (open->line->isLost()) return Result::DeviceLost;
    if (length <= 0) return 0;
    // All or nothing: the caller gets `length` back once the bytes are queued. A queue over its
    // limit is DeviceFailed, apart from the DeviceLost of a server that has gone.
    return open->line->write(data, length) ? length : Result::DeviceFailed;
}

int NetworkSerialLibrary::baudRate(int port) {
    const Port* open = find(port);
    return open ? open->baudRate : Result::NotOpen;
}

int NetworkSerialLibrary::writeTimeout(int port, qint32& totalMs) {
    const Port* open = find(port);
    if (!open) return Result::NotOpen;
    totalMs = open->writeTimeoutMs;
    return Result::Ok;
}

int NetworkSerialLibrary::setWriteTimeout(int port, qint32 totalMs) {
    Port* open = find(port);
    if (!open) return Result::NotOpen;
    open->writeTimeoutMs = totalMs;
    return Result::Ok;
}

int NetworkSerialLibrary::setArrivalNotifier(int port, std::function<void()> notify) {
    Port* open = find(port);
    if (!open) return Result::NotOpen;
    // The old connection goes first, so a port has one notifier at most and an empty `notify` just
    // removes it. changed() also tells of losses and answers, so the notifier may find nothing to
    // read.
    QObject::disconnect(open->arrival);
    if (notify)
        open->arrival = QObject::connect(open->line.get(), &NetworkLine::changed, open->line.get(),
                                         std::move(notify));
    return Result::Ok;
}

bool NetworkSerialLibrary::isLost(int port) const {
    const Port* open = find(port);
    return open && open->line->isLost();
}

int NetworkSerialLibrary::extraLatencyMs(int port) const {
    return map_.isNetwork(port) ? NetworkLatencyMs : 0;
}

SerialLibrary::Error NetworkSerialLibrary::lastError(int port) const {
    // An error stays until the next open(); a later ioctl() that succeeds does not clear it.
    const auto it = errors_.find(port);
    return it == errors_.end() ? Error::None : it->second;
}

QString NetworkSerialLibrary::deviceName(int port) const {
    const std::optional<NetworkEndpoint> endpoint = map_.networkFor(port);
    if (!endpoint) return {};
    return (endpoint->kind == NetworkEndpoint::Kind::Rfc2217 ? QStringLiteral("rfc2217://")
                                                             : QStringLiteral("tcp://")) +
           endpoint->hostAndPort();
}

QString NetworkSerialLibrary::openFailureReason(int port) const {
    // Empty although open() failed when the map has no server for the port: only a connection
    // attempt sets a reason.
    const auto it = reasons_.find(port);
    return it == reasons_.end() ? QString() : it->second;
}

QString NetworkSerialLibrary::openFailure(int port) const {
    const auto it = failures_.find(port);
    return it == failures_.end() ? QString() : it->second;
}

std::optional<RemoteLineSettings> NetworkSerialLibrary::remoteLine(int port) const {
    // Answers that are still all zero mean that the server has answered none of the settings yet.
    const Port* open = find(port);
    if (!open || !open->line->isTelnet() || open->line->answers() == RemoteLineSettings{})
        return std::nullopt;
    return open->line->answers();
}

}  // namespace tq
