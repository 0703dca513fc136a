#pragma once

#include <QString>
#include <optional>

#include "platform/fileproblem.h"

namespace tq {

// Where a whole-file save goes, the same on every system (filesave_posix.cpp,
// filesave_windows.cpp): the file it really replaces and the folder its
// temporary is written in.
struct SaveTarget {
    QString file;    // the file replaced
    QString folder;  // where the temporary goes
};

// The target of a save to `path`, or the problem of an empty path. A
// symbolic link is followed to the file it names, so that the link stays a
// link; a link to a file not there yet names the file it will make.
std::optional<FileProblem> ResolveSaveTarget(const QString& path, SaveTarget* target);

}  // namespace tq
