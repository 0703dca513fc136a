#include "platform/fileproblem.h"

#include <sys/stat.h>

#include <QCoreApplication>

namespace tq {

namespace {

QString WindowText(const char* source) {
    return QCoreApplication::translate("tq::FileProblem", source);
}

// The window's words for the system's most common refusals; the system's own
// text for the rest.
QString WindowSystemReason(int error, const QString& fallback) {
    switch (error) {
        case ENOSPC:
            return WindowText("磁盘空间不足");
#ifdef EDQUOT
        case EDQUOT:
            return WindowText("超出磁盘配额");
#endif
        case EACCES:
        case EPERM:
            return WindowText("没有权限");
        case EROFS:
            return WindowText("只读文件系统");
        case EFBIG:
            return WindowText("文件过大");
        case EIO:
            return WindowText("输入输出错误");
        default:
            return fallback;
    }
}

}  // namespace

QString ByteSizeText(qint64 bytes) {
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1024 * kib;
    if (bytes >= mib && bytes % mib == 0) return QStringLiteral("%1 MiB").arg(bytes / mib);
    if (bytes >= kib && bytes % kib == 0) return QStringLiteral("%1 KiB").arg(bytes / kib);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString FileKindText(unsigned int mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a directory");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
#endif
    return QStringLiteral("not a regular file");
}

QString FileProblem::reason() const {
    switch (kind) {
        case Kind::EmptyPath:
            return QStringLiteral("no file name");
        case Kind::Missing:
            return QStringLiteral("no such file");
        case Kind::NotRegular:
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
            return WindowText("没有文件名");
        case Kind::Missing:
            return WindowText("文件不存在");
        case Kind::NotRegular:
            return WindowText("不是普通文件");
        case Kind::TooLarge:
            return WindowText("文件超过 %1 的上限").arg(ByteSizeText(limit));
        case Kind::NoDirectory:
            return WindowText("文件夹不存在");
        case Kind::System:
            break;
    }
    return WindowSystemReason(error, qt_error_string(error));
}

}  // namespace tq
