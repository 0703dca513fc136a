#include "serial/qtseriallibrary.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include "platform/descriptorlimit.h"
#include "serial/devicelock.h"
#include "serial/global.h"
#include "serial/linedevice.h"
#include "serial/portreason.h"
#include "serial/seriallinecheck.h"

namespace tq {

namespace {

std::optional<QSerialPort::Parity> parityOf(int code) {
    switch (code) {
        case Global::ParityNone:
            return QSerialPort::NoParity;
        case Global::ParityOdd:
            return QSerialPort::OddParity;
        case Global::ParityEven:
            return QSerialPort::EvenParity;
        case Global::ParityMark:
            return QSerialPort::MarkParity;
        case Global::ParitySpace:
            return QSerialPort::SpaceParity;
        default:
            return std::nullopt;
    }
}

QSerialPort::DataBits dataBitsOf(int code) {
    switch (code) {
        case Global::DataBits5:
            return QSerialPort::Data5;
        case Global::DataBits6:
            return QSerialPort::Data6;
        case Global::DataBits7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

// A setting that a pseudo-terminal refuses says nothing about whether the
// line works: count it as made.
bool settingMade(QSerialPort& serial, bool made) {
    if (made) return true;
    if (!LineDevice::IsVirtualLine(serial)) return false;
    serial.clearError();
    return true;
}

// Why a device did not open. QSerialPort says "permission" both for a device
// the user may not open and for one that another program holds (its lock
// file, exclusive use, or Windows' "access denied").
SerialLibrary::Error openErrorOf(const QSerialPort& serial, const QString& device) {
    switch (serial.error()) {
        case QSerialPort::DeviceNotFoundError:
            return SerialLibrary::Error::NoDevice;
        case QSerialPort::PermissionError:
            return LineDevice::RefusesUser(device) ? SerialLibrary::Error::PermissionDenied
                                                   : SerialLibrary::Error::Busy;
        case QSerialPort::OpenError:  // open already in this program
            return SerialLibrary::Error::Busy;
        default:
            return SerialLibrary::Error::Other;
    }
}

}  // namespace

std::optional<SerialLineSettings> lineSettingsOf(int baudCode, int lineControl) {
    const int knownBits = Global::ParityMask | Global::DataBitsMask | Global::StopBitsMask;
    const qint32 rate = Global::BaudRateOf(baudCode);
    const std::optional<QSerialPort::Parity> parity = parityOf(lineControl & Global::ParityMask);
    if (rate <= 0 || !parity || (lineControl & ~knownBits) != 0) return std::nullopt;
    SerialLineSettings settings;
    settings.baudRate = rate;
    settings.dataBits = dataBitsOf(lineControl & Global::DataBitsMask);
    settings.parity = *parity;
    settings.stopBits = (lineControl & Global::StopBitsMask) == Global::StopBits2
                            ? QSerialPort::TwoStop
                            : QSerialPort::OneStop;
    return settings;
}

std::optional<QSerialPort::FlowControl> flowControlOf(int flow) {
    switch (flow) {
        case SerialLibrary::FlowNone:
            return QSerialPort::NoFlowControl;
        case SerialLibrary::FlowHardware:
            return QSerialPort::HardwareControl;
        case SerialLibrary::FlowXonXoff:
            return QSerialPort::SoftwareControl;
        default:
            return std::nullopt;
    }
}

QtSerialLibrary::QtSerialLibrary(PortMap map) : map_(std::move(map)) {}

qint64 QtSerialLibrary::HoldBytes(bool told) {
    return told || !LineDevice::PullsFromDriver() ? ReadHoldBytes : QuietHoldBytes;
}

QtSerialLibrary::~QtSerialLibrary() = default;

QtSerialLibrary::Line* QtSerialLibrary::find(int port) const {
    const auto it = lines_.find(port);
    return it == lines_.end() ? nullptr : it->second.get();
}

QSerialPort* QtSerialLibrary::live(int port) const {
    Line* line = find(port);
    return line && !line->lost ? line->serial.get() : nullptr;
}

bool QtSerialLibrary::isLost(int port) const {
    const Line* line = find(port);
    return line && line->lost;
}

SerialLibrary::Error QtSerialLibrary::lastError(int port) const {
    const auto it = errors_.find(port);
    return it == errors_.end() ? Error::None : it->second;
}

int QtSerialLibrary::failed(int port, Error error, int result) {
    errors_[port] = error;
    return result;
}

int QtSerialLibrary::open(int port) {
    if (find(port)) return failed(port, Error::Busy, AlreadyOpen);
    errors_.erase(port);
    failures_.erase(port);
    reasons_.erase(port);
    const QString device = map_.deviceFor(port);
    if (device.isEmpty()) {
        failures_[port] =
            QStringLiteral("%1 has no device in the port map").arg(map_.portName(port));
        reasons_[port] = QStringLiteral("not in the port map");
        return failed(port, Error::NoDevice, NoSuchDevice);
    }
    auto serial = std::make_unique<QSerialPort>();
    // By the device's own path: QSerialPort keys its UUCP lock file by the
    // name it is given (in /run/lock where that is writable), and a
    // symbolic link's name would leave the device itself unlocked.
    const QString real = QFileInfo(device).canonicalFilePath();
    serial->setPortName(real.isEmpty() ? device : real);
    if (!serial->open(QIODevice::ReadWrite)) {
        // With every descriptor taken, QSerialPort cannot make its lock
        // file and says "permission": the bound is the reason to give.
        if (Descriptors::exhausted()) {
            reasons_[port] = PortReason::tooManyOpenFiles();
            failures_[port] = QStringLiteral("%1 does not open: %2").arg(device, reasons_[port]);
            return failed(port, Error::Other, OpenFailed);
        }
        failures_[port] = QStringLiteral("%1 does not open: %2").arg(device, serial->errorString());
        const Error error = openErrorOf(*serial, device);
        switch (error) {
            case Error::NoDevice:
                reasons_[port] = PortReason::noSuchDevice();
                break;
            case Error::PermissionDenied:
                reasons_[port] = PortReason::permissionDenied(device);
                break;
            case Error::Busy:
                reasons_[port] = PortReason::busy({});  // the holder when asked for
                break;
            default:
                reasons_[port] = serial->errorString().toLower();
        }
        return failed(port, error, error == Error::PermissionDenied ? NotPermitted : OpenFailed);
    }
    // The lock on the device itself: another program here that opened it
    // by any path holds it already.
    if (!DeviceLock::Take(*serial)) {
        serial->close();
        failures_[port] = QStringLiteral("%1 does not open: another program holds it").arg(device);
        reasons_[port] = PortReason::busy({});  // the holder when asked for
        return failed(port, Error::Busy, OpenFailed);
    }
    QSerialPort* raw = serial.get();
    QObject::connect(
        raw, &QSerialPort::errorOccurred, raw,
        [this, port, raw](QSerialPort::SerialPortError error) { onError(port, raw, error); });
    raw->setReadBufferSize(HoldBytes(false));  // until someone asks to be told
    QObject::connect(raw, &QSerialPort::readyRead, raw, [raw] { keepNewest(*raw); });
    auto line = std::make_unique<Line>();
    line->serial = std::move(serial);
    lines_[port] = std::move(line);
    return Ok;
}

QString QtSerialLibrary::openFailure(int port) const {
    const auto it = failures_.find(port);
    return it == failures_.end() ? QString() : it->second;
}

QString QtSerialLibrary::listingProblem(int port) const {
    return NotASerialLineReason(map_.deviceFor(port));
}

QString QtSerialLibrary::openFailureReason(int port) const {
    const auto it = reasons_.find(port);
    if (it == reasons_.end()) return {};
    // Looking for the holder reads the system's process table: only for a
    // message, never for a port listing that opens every port.
    if (lastError(port) == Error::Busy)
        return PortReason::busy(PortReason::DeviceHolder(map_.deviceFor(port)));
    return it->second;
}

int QtSerialLibrary::close(int port) {
    lines_.erase(port);
    return Ok;
}

int QtSerialLibrary::ioctl(int port, int baudCode, int lineControl) {
    QSerialPort* serial = live(port);
    if (!serial) return NotOpen;
    const std::optional<SerialLineSettings> settings = lineSettingsOf(baudCode, lineControl);
    if (!settings)
        return failed(port,
                      Global::BaudRateOf(baudCode) <= 0 ? Error::UnsupportedRate : Error::Other,
                      BadParameter);
    if (!serial->setBaudRate(settings->baudRate))
        return failed(port, Error::UnsupportedRate, DeviceFailed);
    const bool set = settingMade(*serial, serial->setDataBits(settings->dataBits)) &&
                     settingMade(*serial, serial->setParity(settings->parity)) &&
                     settingMade(*serial, serial->setStopBits(settings->stopBits));
    return set ? Ok : failed(port, Error::Other, DeviceFailed);
}

int QtSerialLibrary::flowCtrl(int port, int flow) {
    QSerialPort* serial = live(port);
    if (!serial) return NotOpen;
    const std::optional<QSerialPort::FlowControl> control = flowControlOf(flow);
    if (!control) return failed(port, Error::Other, BadParameter);
    return serial->setFlowControl(*control) ? Ok : failed(port, Error::Other, DeviceFailed);
}

int QtSerialLibrary::setDtr(int port, int state) {
    QSerialPort* serial = live(port);
    if (!serial) return NotOpen;
    return settingMade(*serial, serial->setDataTerminalReady(state != 0))
               ? Ok
               : failed(port, Error::Other, DeviceFailed);
}

int QtSerialLibrary::setRts(int port, int state) {
    QSerialPort* serial = live(port);
    if (!serial) return NotOpen;
    return settingMade(*serial, serial->setRequestToSend(state != 0))
               ? Ok
               : failed(port, Error::Other, DeviceFailed);
}

int QtSerialLibrary::read(int port, char* buffer, int length) {
    Line* line = find(port);
    if (!line) return NotOpen;
    if (line->lost || length <= 0) return 0;
    QSerialPort& serial = *line->serial;
    // A quiet port's bytes wait in the driver: all of them, in one piece.
    const bool quiet = !line->arrival && LineDevice::PullsFromDriver();
    if (quiet) serial.setReadBufferSize(ReadHoldBytes);
    const bool hungUp = (quiet || serial.bytesAvailable() == 0) && LineDevice::PullArrived(serial);
    const qint64 n = serial.isOpen() ? serial.read(buffer, length) : 0;
    if (quiet && serial.isOpen()) serial.setReadBufferSize(QuietHoldBytes);
    if (hungUp) markLost(*line);
    return n > 0 ? static_cast<int>(n) : 0;
}

int QtSerialLibrary::write(int port, const char* data, int length) {
    Line* line = find(port);
    if (!line) return NotOpen;
    if (line->lost) return DeviceLost;
    if (length <= 0) return 0;
    QSerialPort& serial = *line->serial;
    const int whole = length;
    const qint64 atOnce = LineDevice::WriteAtOnce(serial, data, length);
    if (atOnce == length) return length;
    data += atOnce;
    length -= static_cast<int>(atOnce);
    if (serial.write(data, length) != length) return DeviceFailed;
    // At least one attempt that cannot block, then wait no longer than the
    // port's write time-out for the rest to leave.
    const QDeadlineTimer deadline(qMax<qint32>(line->writeTimeoutMs, 0));
    while (serial.isOpen() && serial.bytesToWrite() > 0) {
        if (!serial.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) ||
            deadline.hasExpired())
            break;
    }
    if (!serial.isOpen()) return DeviceLost;
    const qint64 unsent = serial.bytesToWrite();
    // What missed the time-out is dropped, so that it cannot trail into the
    // next frame.
    if (unsent > 0) serial.clear(QSerialPort::Output);
    return static_cast<int>(whole - unsent);
}

int QtSerialLibrary::baudRate(int port) {
    const Line* line = find(port);
    return line ? line->serial->baudRate() : NotOpen;
}

int QtSerialLibrary::writeTimeout(int port, qint32& totalMs) {
    const Line* line = find(port);
    if (!line) return NotOpen;
    totalMs = line->writeTimeoutMs;
    return Ok;
}

int QtSerialLibrary::setWriteTimeout(int port, qint32 totalMs) {
    Line* line = find(port);
    if (!line) return NotOpen;
    line->writeTimeoutMs = totalMs;
    return Ok;
}

int QtSerialLibrary::setArrivalNotifier(int port, std::function<void()> notify) {
    Line* line = find(port);
    if (!line) return NotOpen;
    QObject::disconnect(line->arrival);
    line->arrival = {};
    const bool told = static_cast<bool>(notify);
    if (!line->lost) line->serial->setReadBufferSize(HoldBytes(told));
    // readyRead comes once the event loop has taken the bytes in, so the
    // next read() finds them.
    if (told)
        line->arrival = QObject::connect(line->serial.get(), &QSerialPort::readyRead,
                                         line->serial.get(), std::move(notify));
    return Ok;
}

void QtSerialLibrary::onError(int port, QSerialPort* serial, QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    Line* line = find(port);
    if (!line || line->serial.get() != serial || line->lost || line->lossPending) return;
    // Closing the port inside its own read handler would pull the buffer away
    // under it: close it on the next turn of the event loop.
    line->lossPending = true;
    QMetaObject::invokeMethod(
        serial,
        [this, port, serial] {
            Line* current = find(port);
            if (current && current->serial.get() == serial) markLost(*current);
        },
        Qt::QueuedConnection);
}

void QtSerialLibrary::keepNewest(QSerialPort& serial) {
    // A full buffer stops QSerialPort reading, and the newest bytes would
    // wait in the driver behind the oldest: drop the older half, so that the
    // next read from the driver brings in what came last.
    const qint64 held = serial.bytesAvailable();
    if (held >= ReadHoldBytes) serial.skip(held - ReadHoldBytes / 2);
}

void QtSerialLibrary::markLost(Line& line) {
    if (line.lost) return;
    line.lost = true;
    line.serial->close();
}

}  // namespace tq
