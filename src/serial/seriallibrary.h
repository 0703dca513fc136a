#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace tq {

// The serial library beneath the serial port object: port n is "COM" followed
// by n. Results keep the meanings the port object relies on:
// open, ioctl, flowCtrl, setDtr, setRts: 0 means success, anything else failure;
//       open returns OpenNotPermitted for a device that is there but that
//       this user may not open, so that the port can still be listed;
// close, write, setWriteTimeout: the result is ignored by every caller;
// read: the number of bytes placed in the buffer, 0 or less for nothing; it
//       returns at once with what has arrived;
// baudRate: the actual rate of the open port, a positive number.
class SerialLibrary {
public:
    // Codes of flowCtrl, which may be combined.
    static constexpr int FlowNone = 0;
    static constexpr int FlowHardware = 3;  // CTS/RTS handshake
    static constexpr int FlowXonXoff = 12;  // XON/XOFF both ways
    // The open() result for a device that refuses this user (on Linux: not
    // in the group that owns the device).
    static constexpr int OpenNotPermitted = -8;

    virtual ~SerialLibrary() = default;

    virtual int open(int port) = 0;
    virtual int close(int port) = 0;
    // lineControl = parity code | data-bits code | stop-bits code (see Global).
    virtual int ioctl(int port, int baudCode, int lineControl) = 0;
    // flow: one of the Flow codes.
    virtual int flowCtrl(int port, int flow) = 0;
    virtual int setDtr(int port, int state) = 0;
    virtual int setRts(int port, int state) = 0;
    virtual int read(int port, char* buffer, int length) = 0;
    virtual int write(int port, const char* data, int length) = 0;
    virtual int baudRate(int port) = 0;
    virtual int writeTimeout(int port, qint32& totalMs) = 0;
    virtual int setWriteTimeout(int port, qint32 totalMs) = 0;

    // Why the last failing open or setting of a port failed. Kept across
    // close(), which follows every failed open.
    enum class Error {
        None,
        UnsupportedRate,
        NoDevice,
        PermissionDenied,
        Busy,
        Unreachable,
        // A device server's own: it answered another baud rate than the one
        // asked for, did not answer in time, closed the connection, or
        // refused the COM-PORT-OPTION of RFC 2217.
        RemoteRateDiffers,
        RemoteSilent,
        RemoteClosed,
        RemoteRefused,
        Other
    };
    virtual Error lastError(int port) const = 0;
    // The device that port n stands for ("/dev/ttyUSB0"); empty when none.
    virtual QString deviceName(int port) const = 0;
    // True while the port is open but its device has gone away (an unplugged
    // adapter, a pseudo-terminal whose other end closed); close() ends it.
    virtual bool isLost(int port) const = 0;

    // Asks to be told when bytes may have arrived on an open port, so that a
    // reader can wait on the event loop instead of polling: `notify` is
    // called from the event loop, and read() then returns what came. An empty
    // function stops the notices; closing the port ends them too. A backend
    // that cannot tell keeps this default, which never calls (0 as for
    // open: success; anything else: the port is not open).
    virtual int setArrivalNotifier(int port, std::function<void()> notify) {
        Q_UNUSED(port);
        Q_UNUSED(notify);
        return 0;
    }

    // What a backend may tell beyond the calls above; the defaults are those
    // of a plain local port.
    //
    // A port behind a device server. It is listed without being opened and
    // never probed by a scan: a device server may throw its current client
    // off when another connects.
    virtual bool isNetwork(int /*port*/) const { return false; }
    // Milliseconds that every wait for a reply on the port allows on top.
    virtual int extraLatencyMs(int /*port*/) const { return 0; }
    // Why the latest open of the port failed, in words naming the device or
    // the host and port; empty after an open that worked.
    virtual QString openFailure(int /*port*/) const { return {}; }
    // Why a listing of the ports leaves this one out without opening it (its
    // device is not a serial line); empty when it may be tried.
    virtual QString listingProblem(int /*port*/) const { return {}; }
    // The same reason without the device, in the words of portreason.h
    // ("no such device", "connection refused"); empty when none is known.
    virtual QString openFailureReason(int /*port*/) const { return {}; }
};

}  // namespace tq
