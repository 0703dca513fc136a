/*
 * Replaces a file's content by way of a temporary in the same folder. Check() resolves the path
 * into a target file and folder, refuses what cannot be replaced and notes the old permissions;
 * SaveTargetProblem() stops there. SaveWholeFile() goes on to create the temporary, set its mode,
 * write, flush, close and rename, in that order. The first error skips the steps after it, except
 * the close, and removes the temporary.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/filesave.h"
#include "platform/savetarget.h"
#include "platform/temporaryname.h"

namespace tq {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

struct Target {
    SaveTarget place;
    std::optional<mode_t> mode;  // the old file's permissions, when there is one
};

// Problems carry the path as the caller gave it, not the resolved one, so that messages name what
// the user typed.
std::optional<FileProblem> Check(const QString& path, Target* target) {
    using Kind = FileProblem::Kind;
    if (auto problem = ResolveSaveTarget(path, &target->place)) return problem;
    struct stat st {};
    if (::stat(Native(target->place.file).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            FileProblem problem = FileProblem::Of(Kind::NotRegular, path);
            problem.what = FileKindText(st.st_mode);
            return problem;
        }
        // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes
        // 0644. When the target does not exist (ENOENT), mode stays empty and the save makes a new
        // file.
        target->mode = st.st_mode & 07777;
    } else if (errno == ENOTDIR) {
        return FileProblem::Of(Kind::NoDirectory, path);
    } else if (errno != ENOENT) {
        return FileProblem::Of(Kind::System, path, errno);
    }
    struct stat folder {};
    if (::stat(Native(target->place.folder).constData(), &folder) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileProblem::Of(Kind::NoDirectory, path)
                                                   : FileProblem::Of(Kind::System, path, errno);
    }
    if (!S_ISDIR(folder.st_mode)) return FileProblem::Of(Kind::NoDirectory, path);
    // Creating and renaming entries needs write and search permission on the folder, not on the
    // old file.
    if (::access(Native(target->place.folder).constData(), W_OK | X_OK) != 0)
        return FileProblem::Of(Kind::System, path, errno);
    return std::nullopt;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the data; the next one starts after it.
        data += n;
        left -= n;
    }
    return true;
}

// A new file beside the target, under a name nobody else uses.
int CreateTemporary(const SaveTarget& target, QString* name) {
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        *name = TemporaryNameBeside(target.folder, target.file);
        const int fd = ::open(Native(*name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // O_EXCL makes the open fail if the name exists, so no other file is opened or cut short.
        // Only that case is worth another name; other errors go back at once with errno set.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::optional<FileProblem> SaveTargetProblem(const QString& path) {
    Target target;
    return Check(path, &target);
}

std::optional<FileProblem> SaveWholeFile(const QString& path, const QByteArray& bytes) {
    Target target;
    if (auto problem = Check(path, &target)) return problem;
    QString temporary;
    const int fd = CreateTemporary(target.place, &temporary);
    if (fd < 0) return FileProblem::Of(FileProblem::Kind::System, path, errno);
    // Each step's errno is kept before the clean-up can change it.
    int error = 0;
    // The mode given to open is narrowed by the umask, so the old permissions are set explicitly.
    // A new file keeps 0666 less the umask.
    if (target.mode && ::fchmod(fd, *target.mode) != 0) error = errno;
    if (error == 0 && !WriteAll(fd, bytes)) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // Closes whatever happened before, but an earlier error stays the one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 &&
        ::rename(Native(temporary).constData(), Native(target.place.file).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(Native(temporary).constData());
        // Uses the saved error, as unlink may have changed errno.
        return FileProblem::Of(FileProblem::Kind::System, path, error);
    }
    // The rename itself reaches the disk with the folder's own flush.
    const int folder =
        ::open(Native(target.place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

}  // namespace tq
