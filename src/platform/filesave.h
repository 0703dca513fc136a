#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/fileproblem.h"

namespace tq {

// Files that a program writes whole (a dump, a saved log, a picture, a state
// file). The new content goes to a temporary file beside the target; every
// write, the flush to the disk (fsync; FlushFileBuffers on Windows) and the
// close are checked, and only then is it renamed over the target (rename and
// the folder's fsync; MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH on Windows). On any failure the old file stays as it
// was and the temporary is removed. A symbolic link is followed to the file
// it names; a target that is a folder, a FIFO or a device is refused, so
// nothing is ever renamed over one.

// What would refuse a save to `path`, checked without writing anything: an
// empty path, a target that is not a regular file, a folder that is not there
// or cannot be written. Lets a command refuse before it starts its work.
std::optional<FileProblem> SaveTargetProblem(const QString& path);

// Saves `bytes` as the whole content of `path`; nothing when it worked.
std::optional<FileProblem> SaveWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace tq
