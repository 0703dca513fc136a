#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <csignal>

#include "platform/lineappender.h"

namespace tq {

namespace {

bool Appendable(mode_t mode) {
    return S_ISREG(mode) || S_ISCHR(mode) || S_ISFIFO(mode);
}

// A write to a pipe whose reader has gone: EPIPE, not the signal that would
// end the program (SIGPIPE blocked for the call, a signal it raised taken back).
ssize_t WriteToPipe(int fd, const char* data, size_t length) {
    sigset_t pipeSignal;
    sigset_t before;
    sigset_t pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t n = ::write(fd, data, length);
    const int error = errno;
    if (n < 0 && error == EPIPE && !alreadyPending) {
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

}  // namespace

std::optional<FileProblem> LineAppender::openFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !Appendable(st.st_mode))
        return Refusal(path, st.st_mode);
    // Without blocking: a FIFO that nobody reads fails at once.
    const int fd = ::open(native.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0 && errno == ENXIO) {
        FileProblem problem = Refusal(path, S_IFIFO);
        problem.what = QStringLiteral("a FIFO that nobody reads");
        return problem;
    }
    if (fd < 0)
        return FileProblem::Of(
            errno == ENOENT ? FileProblem::Kind::NoDirectory : FileProblem::Kind::System, path,
            errno);
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return FileProblem::Of(FileProblem::Kind::System, path, error);
    }
    if (!Appendable(st.st_mode)) {
        ::close(fd);
        return Refusal(path, st.st_mode);
    }
    // A pipe stays without blocking, so that a reader that stalls holds the
    // lines (a line is within PIPE_BUF: it goes whole or not at all), never
    // the program.
    if (!S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    adopt(fd, S_ISREG(st.st_mode), S_ISFIFO(st.st_mode), st.st_size);
    return std::nullopt;
}

qint64 LineAppender::sizeBeforeWrite() const {
    struct stat st {};
    return regular_ && ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

qint64 LineAppender::writeSome(const char* data, qsizetype length) {
    for (;;) {
        const ssize_t n = pipe_ ? WriteToPipe(fd_, data, static_cast<size_t>(length))
                                : ::write(fd_, data, static_cast<size_t>(length));
        if (n >= 0) return n;
        // A signal that came before a byte went is no failure: again.
        if (errno != EINTR) return -errno;
    }
}

void LineAppender::takeBack(qint64 size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return;
}

void LineAppender::closeFile() {
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tq
