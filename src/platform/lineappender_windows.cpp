/*
 * Makes the system calls of the line appender with the Windows C runtime. Opening checks the kind
 * of file by path, then on the descriptor, and only an accepted descriptor reaches adopt(). The
 * other calls work on that descriptor until closing resets it.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/lineappender.h"
#include "platform/windowsfiles.h"

namespace tq {

namespace {

// A file on a disk, the console or NUL (character devices), a pipe.
bool Appendable(unsigned int mode) {
    return (mode & _S_IFMT) == _S_IFREG || (mode & _S_IFMT) == _S_IFCHR ||
           (mode & _S_IFMT) == _S_IFIFO;
}

}  // namespace

std::optional<FileProblem> LineAppender::openFile(const QString& path) {
    const std::wstring native = WindowsPath(path);
    struct _stat64 st {};
    // A failed look at the path is no refusal: the file may not exist yet, and _O_CREAT makes it.
    if (::_wstat64(native.c_str(), &st) == 0 && !Appendable(st.st_mode))
        return Refusal(path, st.st_mode);
    // Binary: the line ends are the program's, as on every other system.
    const int fd =
        ::_wopen(native.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return FileProblem::Of(
            errno == ENOENT ? FileProblem::Kind::NoDirectory : FileProblem::Kind::System, path,
            errno);
    // Asked again of the descriptor, since the path may have come to name something else in
    // between; the size comes from here too.
    if (::_fstat64(fd, &st) != 0) {
        // Kept before _close, which may change errno.
        const int error = errno;
        ::_close(fd);
        return FileProblem::Of(FileProblem::Kind::System, path, error);
    }
    if (!Appendable(st.st_mode)) {
        ::_close(fd);
        return Refusal(path, st.st_mode);
    }
    adopt(fd, (st.st_mode & _S_IFMT) == _S_IFREG, (st.st_mode & _S_IFMT) == _S_IFIFO, st.st_size);
    return std::nullopt;
}

qint64 LineAppender::sizeBeforeWrite() const {
    struct _stat64 st {};
    return regular_ && ::_fstat64(fd_, &st) == 0 ? st.st_size : -1;
}

qint64 LineAppender::writeSome(const char* data, qsizetype length) {
    const int n = ::_write(fd_, data, static_cast<unsigned int>(length));
    return n >= 0 ? n : -errno;
}

void LineAppender::takeBack(qint64 size) {
    if (::_chsize_s(fd_, size) != 0) return;
}

void LineAppender::closeFile() {
    ::_close(fd_);
    // With -1 a second close() returns early instead of closing a number that may be in use again.
    fd_ = -1;
}

}  // namespace tq
