/*
 * Joins input chunks in a buffer and hands out one line per request. requestLine marks a request,
 * and handOut settles it from the buffer or at the end of input; while it cannot, readMore asks
 * for another chunk, whose arrival tries again. Chunks that arrive with no request open stay
 * buffered.
 */
#include "ctl/answerreader.h"

#include <QTimer>

#include "platform/consoleinput.h"
#include "platform/terminal.h"

namespace tq::ctl {

AnswerReader::AnswerReader(QObject* parent) : QObject(parent) {
    ConsoleInput& input = ConsoleInput::instance();
    connect(&input, &ConsoleInput::received, this, [this](const QByteArray& chunk) {
        buffer_.append(chunk);
        if (requested_ && !handOut()) ConsoleInput::instance().readMore();
    });
    connect(&input, &ConsoleInput::ended, this, [this] {
        atEnd_ = true;
        if (requested_) handOut();
    });
}

bool AnswerReader::InputIsTerminal() {
    return Terminal::InputIsTerminal();
}

void AnswerReader::requestLine() {
    requested_ = true;
    QTimer::singleShot(0, this, [this] {
        // Checked again, since a chunk arriving before this runs may have settled the request.
        if (requested_ && !handOut()) ConsoleInput::instance().readMore();
    });
}

bool AnswerReader::handOut() {
    const qsizetype end = buffer_.indexOf('\n');
    QByteArray text;
    if (end >= 0 && end <= MaxLineBytes) {
        text = buffer_.left(end);
        buffer_.remove(0, end + 1);
    } else if (end > MaxLineBytes || buffer_.size() > MaxLineBytes) {
        // No answer is this long: the line goes cut short, its rest is dropped.
        text = buffer_.left(MaxLineBytes);
        buffer_ = end >= 0 ? buffer_.mid(end + 1) : QByteArray();
    } else if (atEnd_ && !buffer_.isEmpty()) {
        // The last line of the input may lack its newline.
        text = buffer_;
        buffer_.clear();
    } else if (atEnd_) {
        requested_ = false;
        emit ended();
        return true;
    } else {
        return false;
    }
    // Cleared before the signal, so that a slot may call requestLine again at once.
    requested_ = false;
    emit line(QString::fromUtf8(text).trimmed());
    return true;
}

}  // namespace tq::ctl
