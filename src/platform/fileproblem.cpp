/*
 * Puts a FileProblem into words for two audiences. reason() has fixed English for the kinds the
 * program finds itself, and windowReason() passes its Chinese source texts through Qt's
 * translation. Both switch on kind and read only the fields that go with it, so whoever builds the
 * problem must fill those. A System problem falls out of the switch to be worded from its errno.
 */
#include "platform/fileproblem.h"

#include <sys/stat.h>

#include <QCoreApplication>

namespace tq {

namespace {

// The window's words for the system's most common refusals; the system's own
// text for the rest.
QString WindowSystemReason(int error, const QString& fallback) {
    switch (error) {
        case ENOSPC:
            return QCoreApplication::translate("tq::FileProblem", "磁盘空间不足");
#ifdef EDQUOT
        case EDQUOT:
            return QCoreApplication::translate("tq::FileProblem", "超出磁盘配额");
#endif
        case EACCES:
        case EPERM:
            return QCoreApplication::translate("tq::FileProblem", "没有权限");
        case EROFS:
            return QCoreApplication::translate("tq::FileProblem", "只读文件系统");
        case EFBIG:
            return QCoreApplication::translate("tq::FileProblem", "文件过大");
        case EIO:
            return QCoreApplication::translate("tq::FileProblem", "输入输出错误");
        default:
            return fallback;
    }
}

}  // namespace

// The larger unit is used only when it divides the count exactly, so no size is rounded: 65536
// gives "64 KiB", 1572864 gives "1536 KiB" and 1500 stays "1500 bytes". Zero gives "0 bytes".
QString ByteSizeText(qint64 bytes) {
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1024 * kib;
    if (bytes >= mib && bytes % mib == 0) return QStringLiteral("%1 MiB").arg(bytes / mib);
    if (bytes >= kib && bytes % kib == 0) return QStringLiteral("%1 KiB").arg(bytes / kib);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Only the type bits decide, so the permission bits may stay in the mode: 0040755 gives "a
// directory".
QString FileKindText(unsigned int mode) {
    if (S_ISREG(mode)) return QStringLiteral("a regular file");
    if (S_ISDIR(mode)) return QStringLiteral("a directory");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
#endif
    // Also the answer for a socket where S_ISSOCK is not defined.
    return QStringLiteral("neither a file nor a folder");
}

QString FileProblem::reason() const {
    switch (kind) {
        case Kind::EmptyPath:
            return QStringLiteral("no file name");
        case Kind::Missing:
            return QStringLiteral("no such file");
        case Kind::NotRegular:
            // The text in what goes in as it is; left unset, it would leave empty brackets.
            return QStringLiteral("not a regular file (%1)").arg(what);
        case Kind::TooLarge:
            return QStringLiteral("larger than the limit of %1").arg(ByteSizeText(limit));
        case Kind::NoDirectory:
            return QStringLiteral("the folder does not exist");
        case Kind::System:
            break;
    }
    return qt_error_string(error);
}

QString FileProblem::windowReason() const {
    switch (kind) {
        case Kind::EmptyPath:
            return QCoreApplication::translate("tq::FileProblem", "没有文件名");
        case Kind::Missing:
            return QCoreApplication::translate("tq::FileProblem", "文件不存在");
        case Kind::NotRegular:
            return QCoreApplication::translate("tq::FileProblem", "不是普通文件");
        case Kind::TooLarge:
            return QCoreApplication::translate("tq::FileProblem", "文件超过 %1 的上限")
                .arg(ByteSizeText(limit));
        case Kind::NoDirectory:
            return QCoreApplication::translate("tq::FileProblem", "文件夹不存在");
        case Kind::System:
            break;
    }
    // The system's text is worked out first and shown only when the errno has no wording of its
    // own.
    return WindowSystemReason(error, qt_error_string(error));
}

}  // namespace tq
