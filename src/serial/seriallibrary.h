#pragma once

#include <QtGlobal>
#include <functional>

namespace tq {

// The serial library beneath the serial port object: port n is "COM" followed
// by n. Results keep the meanings the port object relies on:
// open, ioctl, flowCtrl, setDtr, setRts: 0 means success, anything else failure;
// close, write, setWriteTimeout: the result is ignored by every caller;
// read: the number of bytes placed in the buffer, 0 or less for nothing; it
//       returns at once with what has arrived;
// baudRate: the actual rate of the open port, a positive number.
class SerialLibrary {
public:
    virtual ~SerialLibrary() = default;

    virtual int open(int port) = 0;
    virtual int close(int port) = 0;
    // lineControl = parity code | data-bits code | stop-bits code (see Global).
    virtual int ioctl(int port, int baudCode, int lineControl) = 0;
    // flow: 3 = CTS/RTS handshake, 12 = XON/XOFF both ways, 0 = none.
    virtual int flowCtrl(int port, int flow) = 0;
    virtual int setDtr(int port, int state) = 0;
    virtual int setRts(int port, int state) = 0;
    virtual int read(int port, char* buffer, int length) = 0;
    virtual int write(int port, const char* data, int length) = 0;
    virtual int baudRate(int port) = 0;
    virtual int writeTimeout(int port, qint32& totalMs) = 0;
    virtual int setWriteTimeout(int port, qint32 totalMs) = 0;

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
};

}  // namespace tq
