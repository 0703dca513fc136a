/*
 * Replaces a file's content by way of a temporary in the same folder. Check() resolves the path
 * and refuses a target that is no ordinary file or a folder that is not there; SaveTargetProblem()
 * gives just that answer. SaveWholeFile() then creates the temporary, writes, flushes, closes and
 * moves it over the target. Each step runs only if those before it succeeded, except the close,
 * and a failure deletes the temporary.
 */
#include <windows.h>

#include "platform/filesave.h"
#include "platform/savetarget.h"
#include "platform/temporaryname.h"
#include "platform/windowsfiles.h"

namespace tq {

namespace {

// WriteFile takes a DWORD count: larger contents go in pieces.
constexpr qsizetype kLargestWrite = 1 << 30;

// FileProblem holds an errno, so the Windows code is translated before it is stored.
FileProblem SystemProblem(const QString& path, DWORD code) {
    return FileProblem::Of(FileProblem::Kind::System, path, ErrnoOfWindowsError(code));
}

// Fills target for the save that follows. A target that does not exist is no problem, and the
// check goes on to its folder.
std::optional<FileProblem> Check(const QString& path, SaveTarget* target) {
    using Kind = FileProblem::Kind;
    if (auto problem = ResolveSaveTarget(path, target)) return problem;
    const DWORD attributes = ::GetFileAttributesW(WindowsPath(target->file).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            FileProblem problem = FileProblem::Of(Kind::NotRegular, path);
            problem.what = attributes & FILE_ATTRIBUTE_DIRECTORY ? QStringLiteral("a directory")
                                                                 : QStringLiteral("a device");
            return problem;
        }
    } else if (const DWORD code = ::GetLastError();
               code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
        // Errors other than "not found" mean the target's state is unknown, so the save is
        // refused.
        return SystemProblem(path, code);
    }
    const DWORD folder = ::GetFileAttributesW(WindowsPath(target->folder).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
        return FileProblem::Of(Kind::NoDirectory, path);
    return std::nullopt;
}

bool WriteAll(HANDLE file, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        // The cap of 1073741824 bytes fits a DWORD, whereas a plain cast of a larger size could
        // lose its high bits. Contents of 2.5 GiB take at least three writes.
        const DWORD piece = static_cast<DWORD>(qMin(left, kLargestWrite));
        // Returns with nothing called in between, so the caller can still get the reason from
        // GetLastError().
        if (!::WriteFile(file, data, piece, &written, nullptr)) return false;
        data += written;
        left -= written;
    }
    return true;
}

// A new file beside the target, under a name nobody else uses.
HANDLE CreateTemporary(const SaveTarget& target, QString* name) {
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        *name = TemporaryNameBeside(target.folder, target.file);
        // CREATE_NEW fails if the name is taken, so no existing file is overwritten. The share
        // mode of 0 keeps others from opening the file until the handle is closed.
        const HANDLE file = ::CreateFileW(WindowsPath(*name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name leads to another attempt; success and other errors return at once.
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<FileProblem> SaveTargetProblem(const QString& path) {
    SaveTarget target;
    return Check(path, &target);
}

std::optional<FileProblem> SaveWholeFile(const QString& path, const QByteArray& bytes) {
    SaveTarget target;
    if (auto problem = Check(path, &target)) return problem;
    QString temporary;
    const HANDLE file = CreateTemporary(target, &temporary);
    if (file == INVALID_HANDLE_VALUE) return SystemProblem(path, ::GetLastError());
    // Each step's error is kept before the clean-up can change it.
    DWORD error = 0;
    if (!WriteAll(file, bytes)) error = ::GetLastError();
    if (error == 0 && !::FlushFileBuffers(file)) error = ::GetLastError();
    // Must come before the move and the delete, which the unshared handle would block. It runs
    // after a failed write too, without hiding that error.
    if (!::CloseHandle(file) && error == 0) error = ::GetLastError();
    // The replacement reaches the disk before the call returns.
    if (error == 0 &&
        !::MoveFileExW(WindowsPath(temporary).c_str(), WindowsPath(target.file).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error != 0) {
        ::DeleteFileW(WindowsPath(temporary).c_str());
        // Names the path the caller asked for; the temporary's name would mean nothing to the
        // user.
        return SystemProblem(path, error);
    }
    return std::nullopt;
}

}  // namespace tq
