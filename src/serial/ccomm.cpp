#include "serial/ccomm.h"

#include <QtDebug>
#include <cmath>
#include <utility>

#include "serial/global.h"
#include "serial/portmap.h"

namespace tq {

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
qint64 roundHalfEven(double value) {
    return static_cast<qint64>(std::nearbyint(value));
}

}  // namespace

qint32 OpenWriteTimeoutMs(int actualBaud) {
    if (actualBaud <= 0) return MinimumWriteTimeoutMs;
    qint64 t = roundHalfEven(1000.0 / actualBaud);
    if (t < 1) t = 1;
    t *= 3;
    if (t < MinimumWriteTimeoutMs) t = MinimumWriteTimeoutMs;
    return static_cast<qint32>(t);
}

qint32 SendWriteTimeoutMs(int actualBaud) {
    // Room for 256 bytes of ten bits each, twice over; a rate the library
    // cannot tell counts as the slowest case of the formula.
    double t = actualBaud > 0 ? 1000.0 / actualBaud : 1.0;
    if (t < 1) t = 1;
    return static_cast<qint32>(roundHalfEven(t * 256 * 2));
}

cComm::cComm(SerialLibrary& library, const Clock& clock, QObject* parent)
    : QObject(parent), library_(library), clock_(clock) {
    Global::InitLineTables();
}

cComm::~cComm() {
    if (oTimer_) oTimer_->stop();
    CloseComm();
}

void cComm::InitObject(Timer* oFrmTimer) {
    if (oTimer_) disconnect(oTimer_, nullptr, this, nullptr);
    oTimer_ = oFrmTimer;
    if (!oTimer_) return;
    oTimer_->stop();
    oTimer_->setInterval(PollIntervalMs);
    connect(oTimer_, &Timer::tick, this, &cComm::Poll);
}

int cComm::GetComPortList(QList<int>& outComPortList) {
    outComPortList.clear();
    for (int port = 1; port <= HighestPortNumber; ++port) {
        // Connecting to a device server could throw its current client off.
        if (library_.isNetwork(port)) {
            outComPortList.append(port);
            continue;
        }
        // Nor is a device opened that is not a serial line: said as the port
        // map says of the values it leaves out.
        if (const QString why = library_.listingProblem(port); !why.isEmpty()) {
            qWarning().noquote() << QStringLiteral("%1=%2 is left out: %3")
                                        .arg(PortMap::portName(port), library_.deviceName(port),
                                             why);
            continue;
        }
        const int opened = library_.open(port);
        if (opened == 0 || opened == SerialLibrary::OpenNotPermitted) outComPortList.append(port);
        library_.close(port);
    }
    return static_cast<int>(outComPortList.size());
}

int cComm::OpenComm(qint32 ComPort, qint32 Baudrate, qint32 StopBit, qint32 Parity) {
    if (portOpen_) return AlreadyOpen;
    portNumber_ = ComPort;
    baudCode_ = Global::BaudCodeOf(Baudrate);
    if (StopBit == 0)
        stopBitsCode_ = Global::StopBits1;
    else if (StopBit == 1)
        stopBitsCode_ = Global::StopBits2;
    if (Parity == 0)
        parityCode_ = Global::ParityNone;
    else if (Parity == 1)
        parityCode_ = Global::ParityOdd;
    else if (Parity == 2)
        parityCode_ = Global::ParityEven;
    if (baudCode_ == -1) return RateNotInTable;

    if (oTimer_) oTimer_->stop();
    const int opened = library_.open(portNumber_);
    if (opened == 0 && SetupPort()) {
        portOpen_ = true;
        if (arrivalNotice_) library_.setArrivalNotifier(portNumber_, arrivalNotice_);
        if (oTimer_) {
            oTimer_->setInterval(PollIntervalMs);
            oTimer_->start();
        }
        return Opened;
    }
    library_.close(portNumber_);
    return opened == SerialLibrary::OpenNotPermitted ? NotPermitted : OpenFailed;
}

bool cComm::SetupPort() {
    if (library_.ioctl(portNumber_, baudCode_, parityCode_ | dataBitsCode_ | stopBitsCode_) != 0)
        return false;
    int flow = SerialLibrary::FlowNone;
    if (hwFlow_ == 1) flow |= SerialLibrary::FlowHardware;
    if (swFlow_ == 1) flow |= SerialLibrary::FlowXonXoff;
    if (library_.flowCtrl(portNumber_, flow) != 0) return false;
    if (library_.setDtr(portNumber_, dtrState_) != 0) return false;
    if (hwFlow_ == 0 && library_.setRts(portNumber_, rtsState_) != 0) return false;
    library_.setWriteTimeout(portNumber_, OpenWriteTimeoutMs(library_.baudRate(portNumber_)));
    return true;
}

void cComm::CloseComm() {
    if (arrivalNotice_) library_.setArrivalNotifier(portNumber_, {});
    library_.close(portNumber_);
    const bool wasOpen = std::exchange(portOpen_, false);
    if (wasOpen) emit OnClosed();
}

void cComm::SetArrivalNotice(std::function<void()> notice) {
    arrivalNotice_ = std::move(notice);
    if (portOpen_) library_.setArrivalNotifier(portNumber_, arrivalNotice_);
}

QByteArray cComm::TakeInput() {
    QByteArray bytes(collectBuffer_.data(), dataLen_);
    dataLen_ = 0;
    idle_ = true;
    // Bounded: a line that never stops sending must not hold the caller.
    constexpr int MaxReads = 64;
    for (int i = 0; i < MaxReads && portOpen_; ++i) {
        const int n = library_.read(portNumber_, readBuffer_.data(), ReadBufferSize);
        if (n <= 0) break;
        bytes.append(readBuffer_.data(), qMin(n, ReadBufferSize));
    }
    return bytes;
}

void cComm::SendData(const QByteArray& arrData) {
    qint32 saved = 0;
    library_.writeTimeout(portNumber_, saved);
    library_.setWriteTimeout(portNumber_, SendWriteTimeoutMs(library_.baudRate(portNumber_)));
    library_.write(portNumber_, arrData.constData(), static_cast<int>(arrData.size()));
    library_.setWriteTimeout(portNumber_, saved);
    emit OnSend(arrData);
}

QByteArray cComm::GetData() {
    QByteArray result = dataLen_ == 0 ? QByteArray(collectBuffer_.data(), 1)
                                      : QByteArray(collectBuffer_.data(), dataLen_);
    dataLen_ = 0;
    receivedCount_ = 0;
    return result;
}

SerialLibrary::Error cComm::OpenError() const {
    return library_.lastError(portNumber_);
}

QString cComm::DeviceName(qint32 port) const {
    return library_.deviceName(port);
}

void cComm::Poll() {
    const int n = library_.read(portNumber_, readBuffer_.data(), ReadBufferSize);
    if (n > 0) {
        // Bytes beyond the collect buffer's room are dropped: the buffer keeps
        // the first CollectBufferSize bytes since the last GetData.
        const int count = qMin(n, ReadBufferSize);
        receivedCount_ += count;
        for (int i = 0; i < count && dataLen_ < CollectBufferSize; ++i)
            collectBuffer_[dataLen_++] = readBuffer_[i];
        idle_ = false;
        lastRecvTick_ = clock_.tickCount();
    }
    // Unsigned difference: the silence test holds across the counter's wrap.
    if (!idle_ &&
        elapsedTicks(lastRecvTick_, clock_.tickCount()) > static_cast<quint32>(silenceMs_)) {
        idle_ = true;
        emit OnComm();
    }
    CheckLost();
}

void cComm::CheckLost() {
    if (!portOpen_ || !library_.isLost(portNumber_)) return;
    // Closed at once, so that the next tick finds no open port and the loss
    // is reported only once.
    CloseComm();
    emit OnLost();
}

bool cComm::SendDataChecked(const QByteArray& arrData) {
    qint32 saved = 0;
    library_.writeTimeout(portNumber_, saved);
    library_.setWriteTimeout(portNumber_, SendWriteTimeoutMs(library_.baudRate(portNumber_)));
    const int written =
        library_.write(portNumber_, arrData.constData(), static_cast<int>(arrData.size()));
    library_.setWriteTimeout(portNumber_, saved);
    emit OnSend(arrData);
    return written == arrData.size();
}

void cComm::DiscardInput() {
    // Bounded: a line that never stops sending must not hold the caller.
    constexpr int MaxReads = 64;
    for (int i = 0; i < MaxReads; ++i) {
        if (library_.read(portNumber_, readBuffer_.data(), ReadBufferSize) <= 0) break;
    }
    dataLen_ = 0;
    receivedCount_ = 0;
    idle_ = true;
}

qint32 cComm::LineBaudRate() const {
    return Global::BaudRateOf(baudCode_);
}

}  // namespace tq
