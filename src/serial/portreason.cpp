#include "serial/portreason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tq::PortReason {

QString permissionDenied(const QString& device) {
    const QString group = QFileInfo(device).group();
    const QString shown =
        group.isEmpty() || group == QLatin1String("root") ? QLatin1String(SerialGroup) : group;
    return QStringLiteral("permission denied; add yourself to the %1 group").arg(shown);
}

QString noSuchDevice() {
    return QStringLiteral("no such device");
}

QString busy(const QString& holder) {
    return holder.isEmpty() ? QStringLiteral("busy")
                            : QStringLiteral("busy: held by %1").arg(holder);
}

QString connectionRefused() {
    return QStringLiteral("connection refused");
}

QString timedOut(int ms) {
    return QStringLiteral("timed out after %1 ms").arg(ms);
}

QString nameNotFound() {
    return QStringLiteral("name not found");
}

QString deviceWentAway() {
    return QStringLiteral("the device went away");
}

QString serverClosed() {
    return QStringLiteral("the server closed the connection");
}

QString DeviceHolder(const QString& device) {
#ifdef Q_OS_LINUX
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) return {};
    const qint64 self = QCoreApplication::applicationPid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        if (pid.toLongLong(&number) == self || !number) continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target) continue;
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            const QString name = comm.open(QIODevice::ReadOnly)
                                     ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                     : QString();
            return name.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                                  : QStringLiteral("%1 (pid %2)").arg(name, pid);
        }
    }
#else
    Q_UNUSED(device);
#endif
    return {};
}

}  // namespace tq::PortReason
