/*
 * Appends lines through a queue of those that failed. An append first flushes the queue in order,
 * then writes its own line; if either fails, the line joins the queue or, when that is full, is
 * counted as lost. The recorded failure marks a spell: while it is set, further failures are not
 * reported.
 */
#include "platform/lineappender.h"

#include <cerrno>

namespace tq {

LineAppender::~LineAppender() {
    close();
}

std::optional<FileProblem> LineAppender::open(const QString& path) {
    // Closing comes first, as it gives the old file's held lines a last try. The lost count starts
    // again below, so a caller who wants the old one takes it from close() beforehand.
    close();
    held_.clear();
    heldBytes_ = 0;
    lost_ = 0;
    failure_.reset();
    path_ = path;
    if (path.isEmpty()) return FileProblem::Of(FileProblem::Kind::EmptyPath, path);
    return openFile(path);
}

void LineAppender::adopt(int fd, bool regular, bool pipe, qint64 size) {
    fd_ = fd;
    regular_ = regular;
    pipe_ = pipe;
    wasEmpty_ = regular && size == 0;
}

FileProblem LineAppender::Refusal(const QString& path, unsigned int mode) {
    FileProblem problem = FileProblem::Of(FileProblem::Kind::NotRegular, path);
    problem.what = FileKindText(mode);
    return problem;
}

void LineAppender::failed(int error) {
    if (failure_) return;
    failure_ = FileProblem::Of(FileProblem::Kind::System, path_, error);
    if (onFailure_) onFailure_(*failure_);
}

bool LineAppender::writeLine(const QByteArray& bytes) {
    const qint64 before = sizeBeforeWrite();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // If 60 bytes of a 100-byte line went before a failure, `left` is 40, and a regular file is
    // cut back to `before`.
    while (left > 0) {
        const qint64 n = writeSome(data, left);
        if (n <= 0) {
            // A write that takes nothing is a full disk.
            const int error = n < 0 ? static_cast<int>(-n) : ENOSPC;
            // Half a line is taken back: the file ends at a whole line again.
            if (before >= 0 && left < bytes.size()) takeBack(before);
            failed(error);
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool LineAppender::writeHeld() {
    if (held_.isEmpty()) return true;
    // Counts only this flush: if 2 of 5 held lines go before a failure and the new line joins the
    // rest, the next full flush reports 4.
    const qint64 count = held_.size();
    while (!held_.isEmpty()) {
        if (!writeLine(held_.first())) return false;
        heldBytes_ -= held_.first().size();
        held_.removeFirst();
    }
    failure_.reset();
    if (onRecovery_) onRecovery_(count);
    return true;
}

bool LineAppender::append(const QByteArray& line) {
    if (fd_ < 0) {
        ++lost_;
        return false;
    }
    const QByteArray bytes = line + '\n';
    if (writeHeld() && writeLine(bytes)) {
        failure_.reset();
        return true;
    }
    // The line end counts too: with 1048570 bytes held, 6 more fit and 7 are lost.
    if (heldBytes_ + bytes.size() > HoldLimitBytes) {
        ++lost_;
        return false;
    }
    held_.append(bytes);
    heldBytes_ += bytes.size();
    return false;
}

qint64 LineAppender::close() {
    if (fd_ < 0) return lost_;
    writeHeld();
    lost_ += held_.size();
    held_.clear();
    heldBytes_ = 0;
    closeFile();
    return lost_;
}

}  // namespace tq
