/*
 * Opens a serial library port for the engine and moves raw bytes both ways. open() translates the
 * settings, opens the port, then applies settings, control lines, write timeout and arrival
 * notifier in turn; a failure at a checked step closes the port again. open_ guards the reads, the
 * writes and close().
 */
#include "link/serialtransport.h"

#include "serial/global.h"

namespace tq {

namespace {

constexpr int kReadChunk = 512;
// Enough for the longest frame at 300 baud (about 10 ms a character).
constexpr qint32 kWriteTimeoutMs = 3000;

// Combines data bits, parity and stop bits into the library's one control value; nullopt for a
// parity outside 0 to 2 or stop bits other than 1 or 2.
std::optional<int> LineControlOf(const LineSettings& line) {
    int control = Global::DataBits8;
    switch (line.parity) {
        case 0:
            control |= Global::ParityNone;
            break;
        case 1:
            control |= Global::ParityOdd;
            break;
        case 2:
            control |= Global::ParityEven;
            break;
        default:
            return std::nullopt;
    }
    if (line.stopBits == 2)
        control |= Global::StopBits2;
    else if (line.stopBits != 1)
        return std::nullopt;
    return control;
}

}  // namespace

SerialTransport::SerialTransport(SerialLibrary& library, int port, QObject* parent)
    : Transport(parent), library_(library), port_(port) {}

SerialTransport::~SerialTransport() {
    close();
}

bool SerialTransport::open(const LineSettings& line, QString* error) {
    // Makes open() serve as a reopen too; on a closed port it does nothing.
    close();
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        close();
        return false;
    };
    const qint16 baudCode = Global::BaudCodeOf(line.baud);
    const std::optional<int> control = LineControlOf(line);
    // Unusable settings are turned down before the library is asked to open the port.
    if (baudCode < 0) return fail(QStringLiteral("the PC cannot use %1 baud").arg(line.baud));
    if (!control) return fail(QStringLiteral("no such parity or stop bits"));
    // The library's own words where it has them: the device and why, or
    // what a device server answered.
    const auto told = [&](const QString& fallback) {
        const QString why = library_.openFailure(port_);
        return why.isEmpty() ? fallback : why;
    };
    if (library_.open(port_) != 0) return fail(told(QStringLiteral("the port does not open")));
    // Set before the remaining steps, because close() inside fail() acts only when open_ is true.
    open_ = true;
    line_ = line;
    if (library_.ioctl(port_, baudCode, *control) != 0)
        return fail(told(QStringLiteral("the port refuses %1").arg(LineSettingsText(line))));
    if (library_.flowCtrl(port_, 0) != 0 || library_.setDtr(port_, 1) != 0 ||
        library_.setRts(port_, 1) != 0)
        return fail(QStringLiteral("the port refuses its control lines"));
    library_.setWriteTimeout(port_, kWriteTimeoutMs);
    // Notices asked for while the port was closed take effect here. Each reopen needs this again,
    // since close() removes the notifier.
    if (notices_ && library_.setArrivalNotifier(port_, [this] { emit arrived(); }) != 0)
        return fail(QStringLiteral("the port gives no notice of arrivals"));
    return true;
}

void SerialTransport::close() {
    if (!open_) return;
    // The notifier captures this object, so it is removed first; the destructor relies on that
    // through close().
    library_.setArrivalNotifier(port_, {});
    library_.close(port_);
    open_ = false;
}

void SerialTransport::setArrivalNotices(bool on) {
    if (on == notices_) return;
    notices_ = on;
    if (!open_) return;
    if (on)
        library_.setArrivalNotifier(port_, [this] { emit arrived(); });
    else
        library_.setArrivalNotifier(port_, {});
}

QByteArray SerialTransport::takeArrived() {
    QByteArray bytes;
    if (!open_) return bytes;
    char buffer[kReadChunk];
    for (;;) {
        const int n = library_.read(port_, buffer, kReadChunk);
        if (n <= 0) break;
        bytes.append(buffer, n);
        // A short read means the library has no more for now: 1200 bytes come as 512, 512 and 176.
        // After exactly 512, one more read finds nothing and ends the loop.
        if (n < kReadChunk) break;
    }
    return bytes;
}

bool SerialTransport::write(const QByteArray& frame) {
    if (!open_) return false;
    // A frame only partly written counts as a failure.
    return library_.write(port_, frame.constData(), static_cast<int>(frame.size())) == frame.size();
}

int SerialTransport::extraLatencyMs() const {
    return library_.extraLatencyMs(port_);
}

}  // namespace tq
