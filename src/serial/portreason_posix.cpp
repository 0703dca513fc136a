#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "serial/devicelock.h"
#include "serial/portreason.h"

namespace tq::PortReason {

namespace {

#ifdef Q_OS_LINUX
// "NAME (pid N)" of a running process other than this one; empty otherwise.
QString ProcessText(qint64 pid) {
    if (pid <= 0 || pid == QCoreApplication::applicationPid()) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                          : QStringLiteral("%1 (pid %2)").arg(name).arg(pid);
}

// The UUCP lock file that serial programs (QSerialPort among them) keep
// for a device they hold: "LCK.." and the device's name below /dev, its
// slashes as underscores; its first word is the holder's process id.
QString LockFileHolder(const QString& device) {
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder :
         {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp"}) {
        QFile lock(QLatin1String(folder) + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly)) continue;
        const QString first = QString::fromLatin1(lock.read(64)).simplified().section(' ', 0, 0);
        if (const QString holder = ProcessText(first.toLongLong()); !holder.isEmpty())
            return holder;
    }
    return {};
}

// The first other process with the device among its open files.
QString OpenFileHolder(const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) return {};
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid()) continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) return ProcessText(id);
    }
    return {};
}
#endif

}  // namespace

QString DeviceHolder(const QString& device) {
#ifdef Q_OS_LINUX
    // The device's own lock names who took it, whatever path it was opened
    // by; a UUCP lock file names a program that keeps only that; the open
    // files may also show a program that only watches the device (the
    // simulator on its own terminal).
    if (const QString holder = ProcessText(DeviceLock::FlockHolder(device)); !holder.isEmpty())
        return holder;
    const QString locked = LockFileHolder(device);
    return locked.isEmpty() ? OpenFileHolder(device) : locked;
#else
    Q_UNUSED(device);
    return {};
#endif
}

}  // namespace tq::PortReason
