#include <sys/file.h>
#include <sys/ioctl.h>

#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <cerrno>

#include "serial/devicelock.h"

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace tq::DeviceLock {

bool Take(QSerialPort& serial) {
    const int fd = static_cast<int>(serial.handle());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    // QSerialPort sets it as well on Unix; said here so that the lock does
    // not rest on that.
    ::ioctl(fd, TIOCEXCL);
    return true;
}

qint64 FlockHolder(const QString& device) {
#ifdef Q_OS_LINUX
    struct stat st {};
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1e:4 0 EOF": the holder's pid, then
    // the file's device (major and minor in hex) and inode. A waiter's line
    // has "->" after the number and is no holder.
    const QString node = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(st.st_ino));
    static const QRegularExpression line(
        QStringLiteral("^\\d+: FLOCK\\s+\\S+\\s+\\S+\\s+(\\d+)\\s+(\\S+)\\s"));
    // A file of /proc tells no size, so it is read to its end. Bounded: a
    // system holds a few hundred locks, not millions.
    for (int n = 0; n < 100000; ++n) {
        const QByteArray text = locks.readLine(256);
        if (text.isEmpty()) break;
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(text));
        if (m.hasMatch() && m.captured(2).compare(node, Qt::CaseInsensitive) == 0)
            return m.captured(1).toLongLong();
    }
#else
    Q_UNUSED(device);
#endif
    return 0;
}

}  // namespace tq::DeviceLock
