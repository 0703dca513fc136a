#include "platform/windowsfiles.h"

#include <cerrno>

namespace tq {

namespace {

struct ErrorPair {
    unsigned long windows;
    int posix;
};

// winerror.h's numbers.
constexpr ErrorPair kErrors[] = {
    {2, ENOENT},          // ERROR_FILE_NOT_FOUND
    {3, ENOENT},          // ERROR_PATH_NOT_FOUND
    {4, EMFILE},          // ERROR_TOO_MANY_OPEN_FILES
    {5, EACCES},          // ERROR_ACCESS_DENIED
    {19, EROFS},          // ERROR_WRITE_PROTECT
    {32, EACCES},         // ERROR_SHARING_VIOLATION: another program has the file open
    {33, EACCES},         // ERROR_LOCK_VIOLATION
    {39, ENOSPC},         // ERROR_HANDLE_DISK_FULL
    {80, EEXIST},         // ERROR_FILE_EXISTS
    {112, ENOSPC},        // ERROR_DISK_FULL
    {123, ENOENT},        // ERROR_INVALID_NAME
    {145, ENOTEMPTY},     // ERROR_DIR_NOT_EMPTY
    {183, EEXIST},        // ERROR_ALREADY_EXISTS
    {206, ENAMETOOLONG},  // ERROR_FILENAME_EXCED_RANGE
    {1392, EIO},          // ERROR_FILE_CORRUPT
};

}  // namespace

int ErrnoOfWindowsError(unsigned long code) {
    for (const ErrorPair& pair : kErrors)
        if (pair.windows == code) return pair.posix;
    return EIO;
}

std::wstring WindowsPath(const QString& path) {
    // By hand: QDir::toNativeSeparators changes nothing on other systems.
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native.toStdWString();
}

}  // namespace tq
