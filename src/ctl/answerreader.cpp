#include "ctl/answerreader.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

namespace tq::ctl {

AnswerReader::AnswerReader(QObject* parent) : QObject(parent) {
    notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &AnswerReader::readAvailable);
}

AnswerReader::~AnswerReader() = default;

bool AnswerReader::InputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

void AnswerReader::requestLine() {
    requested_ = true;
    // Handed out on the event loop, never inside the caller's own call.
    QTimer::singleShot(0, this, [this] {
        if (!requested_) return;
        if (!handOut()) notifier_->setEnabled(!atEnd_);
    });
}

bool AnswerReader::handOut() {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0 && buffer_.size() >= MaxLineBytes) {
        requested_ = false;
        const QByteArray cut = buffer_.left(MaxLineBytes);
        buffer_.clear();
        emit line(QString::fromUtf8(cut));
        return true;
    }
    if (end >= 0 || (atEnd_ && !buffer_.isEmpty())) {
        requested_ = false;
        const QByteArray text = end >= 0 ? buffer_.left(end) : buffer_;
        buffer_.remove(0, end >= 0 ? end + 1 : buffer_.size());
        emit line(QString::fromUtf8(text).trimmed());
        return true;
    }
    if (atEnd_) {
        requested_ = false;
        emit ended();
        return true;
    }
    return false;
}

void AnswerReader::readAvailable() {
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        atEnd_ = true;
    } else {
        // Beyond a line's bound the rest of the line is dropped, never kept.
        buffer_.append(chunk, n);
        if (buffer_.size() > 2 * MaxLineBytes && buffer_.indexOf('\n') < 0)
            buffer_.truncate(MaxLineBytes);
    }
    if (!requested_) {
        notifier_->setEnabled(false);
        return;
    }
    if (handOut() || atEnd_) notifier_->setEnabled(false);
}

}  // namespace tq::ctl
