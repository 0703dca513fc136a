/*
 * Reads user-named files after checking attributes by path, then checks again what was opened.
 * ReadBoundedFile() works on a raw handle: it tests the handle's type, reads in pieces and
 * measures the bytes it got. OpenBoundedFile() leaves the opening to the caller's QFile and
 * compares the open file's size with the limit. Windows error codes pass through ProblemOf(), so
 * that callers see the same problem kinds and errno values as on other systems.
 */
#include <windows.h>

#include <QFile>
#include <cerrno>

#include "platform/filereading.h"
#include "platform/windowsfiles.h"

namespace tq {

namespace {

// Read in pieces of this size, so that memory follows what the file holds.
constexpr qint64 kChunk = 64 * 1024;

// A missing folder on the way counts as a missing file too. Other codes become an errno, since
// that is what FileProblem carries.
FileProblem ProblemOf(const QString& path, DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
               ? FileProblem::Of(FileProblem::Kind::Missing, path)
               : FileProblem::Of(FileProblem::Kind::System, path, ErrnoOfWindowsError(code));
}

FileProblem NotRegular(const QString& path, const QString& what) {
    FileProblem problem = FileProblem::Of(FileProblem::Kind::NotRegular, path);
    problem.what = what;
    return problem;
}

// The limit itself is allowed: with a limit of 4096, 4096 bytes pass and 4097 are refused.
std::optional<FileProblem> CheckSize(qint64 size, const QString& path, qint64 limit) {
    if (size <= limit) return std::nullopt;
    FileProblem problem = FileProblem::Of(FileProblem::Kind::TooLarge, path);
    problem.limit = limit;
    return problem;
}

}  // namespace

std::optional<FileProblem> ReadableFileProblem(const QString& path, qint64 limit) {
    if (path.isEmpty()) return FileProblem::Of(FileProblem::Kind::EmptyPath, path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WindowsPath(path).c_str(), GetFileExInfoStandard, &data))
        return ProblemOf(path, ::GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return NotRegular(path, QStringLiteral("a directory"));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return NotRegular(path, QStringLiteral("a device"));
    // The size comes in two 32-bit halves. The high one is widened before the shift, or its bits
    // would be lost: high 1 and low 5 give 4294967301.
    const qint64 size = (static_cast<qint64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return CheckSize(size, path, limit);
}

std::optional<QByteArray> ReadBoundedFile(const QString& path, qint64 limit, FileProblem* problem) {
    const auto fail = [&](const FileProblem& why) -> std::optional<QByteArray> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (auto why = ReadableFileProblem(path, limit)) return fail(*why);
    // Sharing everything lets other programs go on writing, renaming or deleting the file
    // meanwhile, and lets this open succeed while a writer has it. Without
    // FILE_FLAG_BACKUP_SEMANTICS the open fails on a directory.
    const HANDLE file = ::CreateFileW(WindowsPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(ProblemOf(path, ::GetLastError()));
    std::optional<FileProblem> why;
    // Against a swap since the check: only a file on a disk is read.
    if (::GetFileType(file) != FILE_TYPE_DISK) why = NotRegular(path, QStringLiteral("a device"));
    QByteArray bytes;
    // One byte beyond the limit tells a file that grew since.
    while (!why && bytes.size() <= limit) {
        // Never asks for more than limit + 1 bytes in all, so a growing file cannot keep the loop
        // going: with a limit of 100, at most 101 are read.
        const qint64 piece = qMin(kChunk, limit + 1 - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        DWORD n = 0;
        if (!::ReadFile(file, bytes.data() + before, static_cast<DWORD>(piece), &n, nullptr)) {
            why = ProblemOf(path, ::GetLastError());
            // A zero count drops the space added for this piece and ends the loop, as the end of
            // the file does.
            n = 0;
        }
        bytes.resize(before + n);
        if (n == 0) break;
    }
    ::CloseHandle(file);
    // Only when nothing failed before, so that an earlier reason is not replaced.
    if (!why) why = CheckSize(bytes.size(), path, limit);
    if (why) return fail(*why);
    return bytes;
}

std::optional<FileProblem> OpenBoundedFile(const QString& path, qint64 limit, QFile& file) {
    if (auto why = ReadableFileProblem(path, limit)) return why;
    // The caller's QFile takes this path and keeps it even when the open is refused.
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileProblem::Of(FileProblem::Kind::System, path,
                               file.error() == QFileDevice::PermissionsError ? EACCES : EIO);
    // Against a swap since the check: what is open must still be within the limit.
    if (auto why = CheckSize(file.size(), path, limit)) {
        // The caller gets an open file only together with an empty result.
        file.close();
        return why;
    }
    return std::nullopt;
}

}  // namespace tq
