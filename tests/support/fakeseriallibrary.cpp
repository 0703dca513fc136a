/*
 * Simulates serial ports in memory, on the tests' clock. Arriving bytes wait in pending_ with
 * their due tick; read() moves those that are due to the port's readable_ buffer and hands them
 * out from there. One timer serves all ports and calls the arrival notifiers while bytes wait for
 * them, but it never moves bytes itself. Calls other than reads go into a log, and result()
 * supplies the outcome a test has set for an operation.
 */
#include "support/fakeseriallibrary.h"

#include <cstring>

#include "serial/portreason.h"

namespace tq::test {

FakeSerialLibrary::~FakeSerialLibrary() = default;

void FakeSerialLibrary::arriveAt(quint32 tick, const QByteArray& bytes, int port) {
    pending_.append({tick, port, bytes});
    scheduleNotice();
}

// The port must be open, and an empty function removes its notifier. Bytes that came before the
// notifier was set are announced too, through the scheduling at the end.
int FakeSerialLibrary::setArrivalNotifier(int port, std::function<void()> notify) {
    log(QStringLiteral("setArrivalNotifier(%1)").arg(port));
    if (!open_.contains(port)) return -1;
    if (notify)
        notifiers_[port] = std::move(notify);
    else
        notifiers_.erase(port);
    if (!noticeTimer_) {
        noticeTimer_ = clock_.createTimer();
        QObject::connect(noticeTimer_.get(), &Timer::tick, noticeTimer_.get(),
                         [this] { onNoticeDue(); });
    }
    scheduleNotice();
    return 0;
}

void FakeSerialLibrary::scheduleNotice() {
    if (!noticeTimer_ || notifiers_.empty()) return;
    const quint32 now = clock_.tickCount();
    qint32 soonest = -1;
    for (const Arrival& a : pending_) {
        // The signed difference survives the wrap of the 32-bit tick: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms. An arrival already due counts as 0.
        const qint32 wait = qMax(static_cast<qint32>(a.tick - now), 0);
        if (soonest < 0 || wait < soonest) soonest = wait;
    }
    // Bytes left over from a partial read ask for another notice, so notices repeat until the port
    // is drained.
    for (const auto& entry : notifiers_)
        if (!readable_.value(entry.first).isEmpty()) soonest = 0;
    if (soonest < 0) {
        noticeTimer_->stop();
        return;
    }
    noticeTimer_->setInterval(qMax(soonest, 1));
    noticeTimer_->start();
}

void FakeSerialLibrary::onNoticeDue() {
    noticeTimer_->stop();
    const quint32 now = clock_.tickCount();
    // The due ports are collected first, because a notifier may close ports or change notifiers_
    // during the loop. Each port is therefore looked up again before its call.
    QList<int> due;
    for (const auto& [port, notify] : notifiers_) {
        bool has = !readable_.value(port).isEmpty();
        for (const Arrival& a : pending_)
            if ((a.port == -1 || a.port == port) && static_cast<qint32>(now - a.tick) >= 0)
                has = true;
        if (has) due << port;
    }
    for (int port : due) {
        const auto it = notifiers_.find(port);
        if (it != notifiers_.end() && open_.contains(port)) {
            const std::function<void()> notify = it->second;  // may replace itself
            notify();
        }
    }
    scheduleNotice();
}

QStringList FakeSerialLibrary::callsNamed(const QString& name) const {
    QStringList out;
    for (const QString& call : calls_) {
        // The bracket keeps a search for "write" from also matching "writeTimeout(1)".
        if (call.startsWith(name + QLatin1Char('('))) out << call;
    }
    return out;
}

int FakeSerialLibrary::open(int port) {
    log(QStringLiteral("open(%1)").arg(port));
    // A denied port reports that even when it is not present either; lastError() keeps the same
    // order.
    if (denied_.contains(port)) return OpenNotPermitted;
    if (!present_.contains(port)) return -1;
    if (const int r = result(QStringLiteral("open")); r != 0) return r;
    open_.insert(port);
    lastOpened_ = port;
    return 0;
}

int FakeSerialLibrary::close(int port) {
    log(QStringLiteral("close(%1)").arg(port));
    open_.remove(port);
    notifiers_.erase(port);
    return 0;
}

int FakeSerialLibrary::ioctl(int port, int baudCode, int lineControl) {
    log(QStringLiteral("ioctl(%1,%2,%3)").arg(port).arg(baudCode).arg(lineControl));
    // The codes are kept even when the call is set to fail.
    lastBaudCode_ = baudCode;
    lastLineControl_ = lineControl;
    return result(QStringLiteral("ioctl"));
}

int FakeSerialLibrary::flowCtrl(int port, int flow) {
    log(QStringLiteral("flowCtrl(%1,%2)").arg(port).arg(flow));
    return result(QStringLiteral("flowCtrl"));
}

int FakeSerialLibrary::setDtr(int port, int state) {
    log(QStringLiteral("setDtr(%1,%2)").arg(port).arg(state));
    return result(QStringLiteral("setDtr"));
}

int FakeSerialLibrary::setRts(int port, int state) {
    log(QStringLiteral("setRts(%1,%2)").arg(port).arg(state));
    return result(QStringLiteral("setRts"));
}

int FakeSerialLibrary::read(int port, char* buffer, int length) {
    // Reads are polled every 50 ms: not logged, or the log would drown.
    if (!open_.contains(port)) return -1;
    const quint32 now = clock_.tickCount();
    // The index stays put after a removal, since the next arrival slides into its place. Port -1
    // matches whichever port reads first.
    for (qsizetype i = 0; i < pending_.size();) {
        const Arrival& a = pending_[i];
        if ((a.port == -1 || a.port == port) && static_cast<qint32>(now - a.tick) >= 0) {
            readable_[port].append(a.bytes);
            pending_.removeAt(i);
        } else {
            ++i;
        }
    }
    QByteArray& waiting = readable_[port];
    // With 8 bytes waiting and room for 5, this call returns 5 and the next one 3.
    const int n = qMin(length, static_cast<int>(waiting.size()));
    if (n <= 0) return 0;
    std::memcpy(buffer, waiting.constData(), static_cast<size_t>(n));
    waiting.remove(0, n);
    return n;
}

int FakeSerialLibrary::write(int port, const char* data, int length) {
    const QByteArray frame(data, length);
    log(QStringLiteral("write(%1,%2)")
            .arg(port)
            .arg(QString::fromLatin1(frame.toHex(' ').toUpper())));
    // A failed write puts nothing on the line.
    if (const int r = result(QStringLiteral("write")); r != 0) return r;
    written_.append(frame);
    // Kept in step with written_: the same index gives the timeout in force for that frame.
    timeoutsAtWrite_.append(writeTimeout_);
    // Called after the frame is recorded, so the callback already finds it in written_.
    if (onWrite) onWrite(frame);
    return length;
}

int FakeSerialLibrary::baudRate(int port) {
    log(QStringLiteral("baudRate(%1)").arg(port));
    return actualBaud_;
}

int FakeSerialLibrary::writeTimeout(int port, qint32& totalMs) {
    log(QStringLiteral("writeTimeout(%1)").arg(port));
    totalMs = writeTimeout_;
    return 0;
}

int FakeSerialLibrary::setWriteTimeout(int port, qint32 totalMs) {
    log(QStringLiteral("setWriteTimeout(%1,%2)").arg(port).arg(totalMs));
    writeTimeout_ = totalMs;
    return 0;
}

SerialLibrary::Error FakeSerialLibrary::lastError(int port) const {
    if (denied_.contains(port)) return Error::PermissionDenied;
    if (!present_.contains(port)) return Error::NoDevice;
    // The error is worked out anew from the present settings, not remembered from the last call. A
    // failing write is not among these operations and does not show here.
    for (const char* operation : {"open", "ioctl", "flowCtrl", "setDtr", "setRts"}) {
        if (result(QLatin1String(operation)) != 0) return failureReason_;
    }
    return Error::None;
}

QString FakeSerialLibrary::openFailureReason(int port) const {
    switch (lastError(port)) {
        case Error::PermissionDenied:
            return PortReason::permissionDenied(deviceName(port));
        case Error::NoDevice:
            return PortReason::noSuchDevice();
        case Error::Busy:
            return PortReason::busy({});
        default:
            return {};
    }
}

}  // namespace tq::test
