/*
 * Finds the file a save replaces, following a symbolic link, and takes the folder from that file,
 * not from the link.
 */
#include "platform/savetarget.h"

#include <QFileInfo>

namespace tq {

namespace {

QString ResolvedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when the link's target does not exist; the target's name is then
    // used as the link gives it.
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}

}  // namespace

std::optional<FileProblem> ResolveSaveTarget(const QString& path, SaveTarget* target) {
    if (path.isEmpty()) return FileProblem::Of(FileProblem::Kind::EmptyPath, path);
    target->file = ResolvedFile(path);
    target->folder = QFileInfo(target->file).absolutePath();
    return std::nullopt;
}

}  // namespace tq
