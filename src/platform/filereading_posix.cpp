/*
 * Reads user-named files through two rounds of the same checks, one on the path and one on the
 * open descriptor. OpenChecked() joins them: it runs ReadableFileProblem(), opens without
 * blocking, then passes the fstat result to CheckStat() again. ReadBoundedFile() copies the
 * content and closes the descriptor itself, while OpenBoundedFile() hands it to the caller's
 * QFile. A descriptor of -1 comes with a reason set, which both callers rely on.
 */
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

// The type is tested before the size, since st_size tells nothing useful about a FIFO or a device.
// A file of exactly limit bytes passes.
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

// The file opened without blocking (were it swapped for a FIFO since the
// check, the open returns) and checked again once open; -1 with the reason.
int OpenChecked(const QString& path, qint64 limit, std::optional<FileProblem>& why) {
    why = ReadableFileProblem(path, limit);
    if (why) return -1;
    // O_NOCTTY keeps a terminal at this path from becoming the process's controlling terminal.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT ? FileProblem::Of(FileProblem::Kind::Missing, path)
                              : FileProblem::Of(FileProblem::Kind::System, path, errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        why = FileProblem::Of(FileProblem::Kind::System, path, errno);
    else
        why = CheckStat(st, path, limit);
    // From here the caller owns the descriptor; on a refusal it is closed before returning.
    if (!why) return fd;
    ::close(fd);
    return -1;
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
    std::optional<FileProblem> why;
    const int fd = OpenChecked(path, limit, why);
    if (fd < 0) return fail(*why);
    QByteArray bytes;
    // One byte beyond the limit tells a file that grew since.
    while (!why && bytes.size() <= limit) {
        // With a limit of 100 the first piece is 101 bytes. A file of 100 fills 100 of them, the
        // next piece is 1 byte, and its read returns 0 and ends the loop.
        const qint64 piece = qMin(kChunk, limit + 1 - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const ssize_t n = ::read(fd, bytes.data() + before, static_cast<size_t>(piece));
        if (n < 0 && errno == EINTR) {
            // Takes back the growth made for this read, as size() must count only bytes really
            // read.
            bytes.resize(before);
            continue;
        }
        if (n < 0) why = FileProblem::Of(FileProblem::Kind::System, path, errno);
        // Cuts the buffer to what arrived; an error counts as zero bytes, because a negative n
        // would remove earlier data.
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

std::optional<FileProblem> OpenBoundedFile(const QString& path, qint64 limit, QFile& file) {
    std::optional<FileProblem> why;
    const int fd = OpenChecked(path, limit, why);
    if (fd < 0) return why;
    // Once this succeeds the QFile owns the descriptor and closes it; on failure it is closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileProblem::Of(FileProblem::Kind::System, path, EIO);
    }
    return std::nullopt;
}

}  // namespace tq
