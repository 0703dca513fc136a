/*
 * Answers each readMore() with one chunk from descriptor 0: the call enables a notifier, and the
 * notifier's handler reads, disables it again and then emits the result.
 */
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/consoleinput.h"

namespace tq {

struct ConsoleInput::Reader {
    QSocketNotifier* notifier = nullptr;
    bool atEnd = false;
};

ConsoleInput& ConsoleInput::instance() {
    static ConsoleInput input;
    return input;
}

void ConsoleInput::readMore() {
    if (!reader_) {
        reader_ = new Reader;
        reader_->notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(reader_->notifier, &QSocketNotifier::activated, this, [this] {
            char chunk[ChunkBytes];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // Nothing was taken, so the notifier stays enabled and the same request is tried at
            // its next activation.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            // One chunk a request: the notifier waits for the next.
            reader_->notifier->setEnabled(false);
            if (n <= 0) {
                reader_->atEnd = true;
                emit ended();
                return;
            }
            emit received(QByteArray(chunk, static_cast<qsizetype>(n)));
        });
    }
    if (reader_->atEnd) {
        // Queued, so ended() does not run inside the caller's own readMore().
        QMetaObject::invokeMethod(this, &ConsoleInput::ended, Qt::QueuedConnection);
        return;
    }
    reader_->notifier->setEnabled(true);
}

}  // namespace tq
