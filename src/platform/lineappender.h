#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "platform/fileproblem.h"

namespace tq {

// A file that lines are appended to, one at a time (a CSV log, a record).
// Each line goes whole or not at all: a write that the disk cuts short is
// taken back. A line that cannot be written is held, and the held lines go
// first at the next append, so that a disk that fills up loses nothing until
// the hold is full; lines beyond it are lost and counted. The first failed
// write of a spell is told once, with the reason, and so is the catching up.
class LineAppender {
public:
    // What is held while writes fail; lines beyond it are lost.
    static constexpr qsizetype HoldLimitBytes = 1024 * 1024;

    using FailureSink = std::function<void(const FileProblem& problem)>;
    // The held lines have been written after all.
    using RecoverySink = std::function<void(qint64 lines)>;

    LineAppender() = default;
    ~LineAppender();
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;

    // Opens `path` for appending, creating it when missing. A folder, a
    // socket, a block device or a FIFO that nobody reads is refused without
    // waiting; a character device (/dev/null, a terminal; NUL or the console
    // on Windows) and a pipe that is read (/dev/stdout into a pipeline) are
    // taken. The opening and the system calls are each system's own
    // (lineappender_posix.cpp, lineappender_windows.cpp); the write loop and
    // holding are shared (lineappender.cpp).
    std::optional<FileProblem> open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // The file was created or empty when opened (a header belongs at its top).
    bool wasEmpty() const { return wasEmpty_; }

    void setFailureSink(FailureSink sink) { onFailure_ = std::move(sink); }
    void setRecoverySink(RecoverySink sink) { onRecovery_ = std::move(sink); }

    // Appends the line and its line end; false when it is held or lost.
    bool append(const QByteArray& line);
    // Tries the held lines once more and closes; the lines lost in all.
    qint64 close();

    qsizetype heldLines() const { return held_.size(); }
    qint64 lostLines() const { return lost_; }
    // The reason of the spell of failures going on, if one is.
    const std::optional<FileProblem>& failure() const { return failure_; }

private:
    // Writes the held lines in order; false at the first that fails.
    bool writeHeld();
    // Writes one line whole (taking back a part written), or fails.
    bool writeLine(const QByteArray& bytes);
    // Each system's own opening of a path that is not empty: adopt()s what
    // it opened, or says why not.
    std::optional<FileProblem> openFile(const QString& path);
    // Takes `fd` as the file written from now on.
    void adopt(int fd, bool regular, bool pipe, qint64 size);
    // The refusal of a file of this kind (a folder, a socket, ...).
    static FileProblem Refusal(const QString& path, unsigned int mode);
    // Each system's own calls. The size of a regular file now, or -1 (not
    // one, or not known): where a line cut short is taken back to.
    qint64 sizeBeforeWrite() const;
    // One write of up to `length` bytes: the count written (0 when the
    // system took none), or the system's error number negated.
    qint64 writeSome(const char* data, qsizetype length);
    // The file back at `size`; a failure is not told (the write's is).
    void takeBack(qint64 size);
    void closeFile();
    void failed(int error);

    int fd_ = -1;
    bool regular_ = false;
    bool pipe_ = false;
    bool wasEmpty_ = false;
    QString path_;
    QList<QByteArray> held_;  // each with its line end
    qsizetype heldBytes_ = 0;
    qint64 lost_ = 0;
    std::optional<FileProblem> failure_;
    FailureSink onFailure_;
    RecoverySink onRecovery_;
};

}  // namespace tq
