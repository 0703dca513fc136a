/*
 * Judges a path by its metadata alone: first the file type, then the pseudo-terminal majors, then
 * the sysfs entry of the device number. An empty answer means either a serial line or no verdict,
 * so callers cannot tell the two apart.
 */
#include <QFile>
#include <QFileInfo>

#include "serial/seriallinecheck.h"

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "platform/fileproblem.h"

namespace tq {

namespace {

#ifdef Q_OS_LINUX
// The Unix 98 pseudo-terminals' slaves: majors 136 to 143.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
#endif

}  // namespace

QString NotASerialLineReason(const QString& device) {
#ifdef Q_OS_LINUX
    struct stat st {};
    // stat() follows symbolic links, so a link to a terminal is judged by its target.
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0) return {};
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("not a serial line (%1)").arg(FileKindText(st.st_mode));
    const unsigned majorNumber = major(st.st_rdev);
    const unsigned minorNumber = minor(st.st_rdev);
    if (majorNumber >= kFirstPtyMajor && majorNumber <= kLastPtyMajor) return {};
    if (!QFileInfo(QStringLiteral("/sys/class/tty")).isDir()) return {};  // no sysfs to ask
    // A device 188:0 is looked up at /sys/dev/char/188:0/subsystem. A missing entry resolves to an
    // empty path, which counts as not listed.
    const QString subsystem =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(majorNumber).arg(minorNumber))
            .canonicalFilePath();
    if (subsystem.endsWith(QLatin1String("/class/tty"))) return {};
    return QStringLiteral("not a serial line (device %1:%2 is not listed under /sys/class/tty)")
        .arg(majorNumber)
        .arg(minorNumber);
#else
    Q_UNUSED(device);
    return {};
#endif
}

}  // namespace tq
