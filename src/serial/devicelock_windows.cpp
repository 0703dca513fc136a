#include "serial/devicelock.h"

namespace tq::DeviceLock {

// Windows opens a COM port for one program at a time by itself.
bool Take(QSerialPort&) {
    return true;
}

// It does not say which program has a port (portreason_windows.cpp).
qint64 FlockHolder(const QString&) {
    return 0;
}

}  // namespace tq::DeviceLock
