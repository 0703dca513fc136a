#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

#include "platform/fileproblem.h"

namespace tq {

// Files that a user names for a program to read (a dump, a port list, a
// record, a state file, the settings). Anything but a regular file is refused
// before it is opened (and again once open, against a swap in between), so
// that a FIFO cannot hold the program and a device cannot feed it without
// end; a file larger than `limit` bytes is refused too.

// The checks alone, without opening the file; nothing when it may be read.
std::optional<FileProblem> ReadableFileProblem(const QString& path, qint64 limit);

// The whole file, or nothing with the reason in `problem`.
std::optional<QByteArray> ReadBoundedFile(const QString& path, qint64 limit,
                                          FileProblem* problem = nullptr);

// The file opened in `file` for a reader that maps it or reads it in pieces
// (a log too large to copy); nothing when it is open, else the reason. Its
// size was within `limit` when it was opened.
std::optional<FileProblem> OpenBoundedFile(const QString& path, qint64 limit, QFile& file);

}  // namespace tq
