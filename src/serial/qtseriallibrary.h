#pragma once

#include <QSerialPort>
#include <map>
#include <memory>
#include <optional>

#include "serial/portmap.h"
#include "serial/seriallibrary.h"

namespace tq {

// The line settings that a rate code and a line-control word select (codes
// of Global); none for a code that selects no setting.
struct SerialLineSettings {
    qint32 baudRate = 0;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    bool operator==(const SerialLineSettings&) const = default;
};
std::optional<SerialLineSettings> lineSettingsOf(int baudCode, int lineControl);
// 0 none, 3 CTS/RTS handshake, 12 XON/XOFF both ways; none for another word.
std::optional<QSerialPort::FlowControl> flowControlOf(int flow);

// The serial library on QSerialPort: port n is the device that the port map
// gives for "COM" followed by n. Reads return at once with what the event
// loop (or a non-blocking look at the device) has brought in; writes wait for
// the bytes to leave, bounded by the port's write time-out. An open device
// is this program's alone (devicelock.h): one that another program here
// holds, by whatever path, fails as busy.
//
// A device that goes away while open (an unplugged USB adapter, a
// pseudo-terminal whose other end closed) is closed underneath and the port
// kept as lost: reads find nothing, writes go nowhere, and close() followed
// by open() tries the device afresh. Without this QSerialPort reports read
// errors in a tight loop for as long as the port stays open.
//
// A pseudo-terminal opens like any port: it has no modem lines and no
// framing (the kernel keeps it at 8 data bits without parity), so refusals
// of DTR, RTS, data bits, parity and stop bits count as success there.
//
// Bytes are taken in as they come only while the port has an arrival
// notifier; without one they wait in the driver (whose buffer holds
// seconds of a line) for the next read.
class QtSerialLibrary final : public SerialLibrary {
public:
    // Failure results; 0 is success.
    enum Result {
        Ok = 0,
        NoSuchDevice = -1,                // the port map has no device for the number
        NotOpen = -2,                     // the port is not open
        AlreadyOpen = -3,                 // the port is open already
        OpenFailed = -4,                  // the device did not open
        BadParameter = -5,                // a code that selects no line setting
        DeviceFailed = -6,                // the device refused the setting
        DeviceLost = -7,                  // the device went away while open
        NotPermitted = OpenNotPermitted,  // the device refuses this user
    };
    // Received bytes the backend holds for a port, at most; under a flood it
    // keeps the newest and drops the oldest. The longest reply is 21 bytes
    // and the port object takes up to 1024 a tick, so this never drops a
    // reply that is read in time.
    static constexpr qint64 ReadHoldBytes = 4096;
    // What QSerialPort takes in by itself for a port whose arrivals nobody
    // is told of: one byte, after which the device is left alone until the
    // next read, which takes what waits in the driver in one piece. A line
    // of noise then costs a wake a read, not a wake a byte.
    static constexpr qint64 QuietHoldBytes = 1;
    // The total write time-out of a port that nobody has set one for.
    static constexpr qint32 DefaultWriteTimeoutMs = 1000;

    explicit QtSerialLibrary(PortMap map);
    ~QtSerialLibrary() override;
    QtSerialLibrary(const QtSerialLibrary&) = delete;
    QtSerialLibrary& operator=(const QtSerialLibrary&) = delete;

    const PortMap& portMap() const { return map_; }
    QString openFailure(int port) const override;
    // A mapped path that is not a serial line (seriallinecheck.h).
    QString listingProblem(int port) const override;
    QString openFailureReason(int port) const override;

    int open(int port) override;
    int close(int port) override;
    int ioctl(int port, int baudCode, int lineControl) override;
    int flowCtrl(int port, int flow) override;
    int setDtr(int port, int state) override;
    int setRts(int port, int state) override;
    int read(int port, char* buffer, int length) override;
    int write(int port, const char* data, int length) override;
    int baudRate(int port) override;
    int writeTimeout(int port, qint32& totalMs) override;
    int setWriteTimeout(int port, qint32 totalMs) override;
    bool isLost(int port) const override;
    Error lastError(int port) const override;
    QString deviceName(int port) const override { return map_.deviceFor(port); }
    int setArrivalNotifier(int port, std::function<void()> notify) override;

private:
    struct Line {
        std::unique_ptr<QSerialPort> serial;
        qint32 writeTimeoutMs = DefaultWriteTimeoutMs;
        bool lost = false;
        bool lossPending = false;
        QMetaObject::Connection arrival;
    };

    Line* find(int port) const;
    // The port's QSerialPort while its device is there, else null.
    QSerialPort* live(int port) const;
    void onError(int port, QSerialPort* serial, QSerialPort::SerialPortError error);
    void markLost(Line& line);
    // What QSerialPort may hold of a port whose arrivals someone is told of
    // (`told`) or not: ReadHoldBytes, or QuietHoldBytes where the driver's
    // bytes can be pulled in at a read.
    static qint64 HoldBytes(bool told);
    // Drops the oldest bytes once the held bytes reach ReadHoldBytes.
    static void keepNewest(QSerialPort& serial);

    // Records why an operation failed and passes its result on.
    int failed(int port, Error error, int result);

    PortMap map_;
    std::map<int, std::unique_ptr<Line>> lines_;
    std::map<int, Error> errors_;
    std::map<int, QString> failures_;
    std::map<int, QString> reasons_;
};

}  // namespace tq
