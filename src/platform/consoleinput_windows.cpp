#include <windows.h>

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/consoleinput.h"

namespace tq {

// A console or pipe handle cannot be waited on by the event loop: a thread
// of its own reads, one chunk for each request, and hands it over through
// the event loop. It lives as long as the program (standard input does).
struct ConsoleInput::Reader {
    std::mutex mutex;
    std::condition_variable wanted;
    int requests = 0;
    bool atEnd = false;
};

ConsoleInput& ConsoleInput::instance() {
    static ConsoleInput input;
    return input;
}

void ConsoleInput::readMore() {
    if (!reader_) {
        reader_ = new Reader;
        Reader* reader = reader_;
        std::thread([this, reader] {
            const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(reader->mutex);
                    reader->wanted.wait(lock, [reader] { return reader->requests > 0; });
                    --reader->requests;
                }
                char chunk[ChunkBytes];
                DWORD n = 0;
                if (!::ReadFile(in, chunk, sizeof chunk, &n, nullptr) || n == 0) {
                    QMetaObject::invokeMethod(this, &ConsoleInput::ended, Qt::QueuedConnection);
                    std::lock_guard<std::mutex> lock(reader->mutex);
                    reader->atEnd = true;
                    return;
                }
                const QByteArray bytes(chunk, static_cast<qsizetype>(n));
                QMetaObject::invokeMethod(
                    this, [this, bytes] { emit received(bytes); }, Qt::QueuedConnection);
            }
        }).detach();
    }
    std::lock_guard<std::mutex> lock(reader_->mutex);
    if (reader_->atEnd) {
        QMetaObject::invokeMethod(this, &ConsoleInput::ended, Qt::QueuedConnection);
        return;
    }
    ++reader_->requests;
    reader_->wanted.notify_one();
}

}  // namespace tq
