#pragma once

#include <QString>
#include <QtGlobal>

namespace tq {

// Why a file could not be read or written, so that each program says it in
// its own words: the tool in English on stderr, the window in its language.
struct FileProblem {
    enum class Kind {
        EmptyPath,    // no file name at all
        Missing,      // nothing at the path
        NotRegular,   // a folder, a FIFO, a device: `what` says which
        TooLarge,     // larger than `limit` bytes
        NoDirectory,  // the folder to write into is not there
        System,       // the system refused: `error` is its errno
    };
    Kind kind = Kind::System;
    QString path;
    QString what;      // NotRegular: "a directory", "a FIFO", "a character device", ...
    qint64 limit = 0;  // TooLarge
    int error = 0;     // System

    static FileProblem Of(Kind kind, const QString& path, int error = 0) {
        FileProblem problem;
        problem.kind = kind;
        problem.path = path;
        problem.error = error;
        return problem;
    }

    // The reason alone, in English: "No space left on device".
    QString reason() const;
    // "PATH: REASON".
    QString text() const { return QStringLiteral("%1: %2").arg(path, reason()); }
    // The reason in the window's words (translated; the source is Chinese).
    QString windowReason() const;
};

// "1 MiB", "64 KiB", "100 bytes".
QString ByteSizeText(qint64 bytes);

// What a file of this stat mode is, for a message: "a directory", "a FIFO".
QString FileKindText(unsigned int mode);

}  // namespace tq
