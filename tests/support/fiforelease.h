#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tq::test {

// Opens the other end of a FIFO after `afterMs`, so that a read held in
// open() on it comes back (at end of file) and fails its test instead of
// holding it; released() tells whether one was held. With no reader there
// the open fails at once and nothing happens. Ends without waiting when it
// goes first.
class FifoRelease {
public:
    FifoRelease(const QString& fifo, int afterMs)
        : path_(QFile::encodeName(fifo)), thread_([this, afterMs] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::milliseconds(afterMs),
                                 [this] { return done_; }))
                  return;
              const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd < 0) return;
              released_ = true;
              ::close(fd);
          }) {}
    ~FifoRelease() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    bool released() const { return released_; }

private:
    const QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace tq::test
