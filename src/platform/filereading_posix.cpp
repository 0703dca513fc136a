#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/filereading.h"

namespace tq {

namespace {

// Read in pieces of this size, so that memory follows what the file holds.
constexpr qint64 kChunk = 64 * 1024;

std::optional<FileProblem> CheckStat(const struct stat& st, const QString& path, qint64 limit) {
    if (!S_ISREG(st.st_mode)) {
        FileProblem problem = FileProblem::Of(FileProblem::Kind::NotRegular, path);
        problem.what = FileKindText(st.st_mode);
        return problem;
    }
    if (st.st_size > limit) {
        FileProblem problem = FileProblem::Of(FileProblem::Kind::TooLarge, path);
        problem.limit = limit;
        return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileProblem> ReadableFileProblem(const QString& path, qint64 limit) {
    if (path.isEmpty()) return FileProblem::Of(FileProblem::Kind::EmptyPath, path);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? FileProblem::Of(FileProblem::Kind::Missing, path)
                               : FileProblem::Of(FileProblem::Kind::System, path, errno);
    return CheckStat(st, path, limit);
}

std::optional<QByteArray> ReadBoundedFile(const QString& path, qint64 limit, FileProblem* problem) {
    const auto fail = [&](const FileProblem& why) -> std::optional<QByteArray> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (auto why = ReadableFileProblem(path, limit)) return fail(*why);
    // Without blocking: were it swapped for a FIFO since, the open returns.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT ? FileProblem::Of(FileProblem::Kind::Missing, path)
                                    : FileProblem::Of(FileProblem::Kind::System, path, errno));
    struct stat st {};
    std::optional<FileProblem> why;
    if (::fstat(fd, &st) != 0)
        why = FileProblem::Of(FileProblem::Kind::System, path, errno);
    else
        why = CheckStat(st, path, limit);
    QByteArray bytes;
    // One byte beyond the limit tells a file that grew since.
    while (!why && bytes.size() <= limit) {
        const qint64 piece = qMin(kChunk, limit + 1 - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const ssize_t n = ::read(fd, bytes.data() + before, static_cast<size_t>(piece));
        if (n < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (n < 0) why = FileProblem::Of(FileProblem::Kind::System, path, errno);
        bytes.resize(before + qMax<ssize_t>(n, 0));
        if (n <= 0) break;
    }
    ::close(fd);
    if (!why && bytes.size() > limit) {
        why = FileProblem::Of(FileProblem::Kind::TooLarge, path);
        why->limit = limit;
    }
    if (why) return fail(*why);
    return bytes;
}

}  // namespace tq
