/*
 * Builds the short reason texts for a port that did not open or was lost. Some are fixed words,
 * while permissionDenied() and tooManyOpenFiles() ask the system at the time of the call.
 */
#include "serial/portreason.h"

#include <QFileInfo>

#include "platform/descriptorlimit.h"

namespace tq::PortReason {

QString permissionDenied(const QString& device) {
    const QString group = QFileInfo(device).group();
    // group() is empty where the file or its group cannot be read; then, as for root, SerialGroup
    // is named.
    const QString shown =
        group.isEmpty() || group == QLatin1String("root") ? QLatin1String(SerialGroup) : group;
    return QStringLiteral("permission denied; add yourself to the %1 group").arg(shown);
}

QString noSuchDevice() {
    return QStringLiteral("no such device");
}

// QtSerialLibrary stores the text without a holder when an open fails and builds it again with one
// when asked for the reason.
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

QString tooManyOpenFiles() {
    const auto limit = Descriptors::limit();
    return limit ? QStringLiteral("too many open files (the limit of %1 descriptors is reached)")
                       .arg(*limit)
                 : QStringLiteral("too many open files");
}

}  // namespace tq::PortReason
