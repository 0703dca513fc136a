#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "sim/ptyline.h"

namespace tq::sim {

namespace {
// What the pty buffers of pending output before older bytes are given up:
// nobody reads the line then, as a module talking to a closed port.
constexpr qsizetype kMaxPending = 64 * 1024;
}  // namespace

PtyLine::PtyLine(QObject* parent) : QObject(parent) {}

PtyLine::~PtyLine() {
    close();
}

bool PtyLine::open(QString* error) {
    close();
    if (!pty_.open(error)) return false;
    if (!pty_.holdSlaveOpen()) {
        if (error) *error = QStringLiteral("cannot hold %1 open").arg(pty_.slavePath());
        pty_.close();
        return false;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(pty_.masterFd(), QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyLine::readAvailable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(pty_.masterFd(), QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PtyLine::writePending);
    // Watched after the hold, so that only other programs' opens are seen.
    // Without inotify the line still works, only without the drop.
    openWatchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (openWatchFd_ >= 0 &&
        ::inotify_add_watch(openWatchFd_, pty_.slavePath().toLocal8Bit().constData(),
                            IN_OPEN | IN_CLOSE) < 0) {
        ::close(openWatchFd_);
        openWatchFd_ = -1;
    }
    if (openWatchFd_ >= 0) {
        openNotifier_ = std::make_unique<QSocketNotifier>(openWatchFd_, QSocketNotifier::Read);
        connect(openNotifier_.get(), &QSocketNotifier::activated, this, &PtyLine::followClients);
    }
    clientPresent_ = openWatchFd_ < 0;
    return true;
}

void PtyLine::close() {
    readNotifier_.reset();
    writeNotifier_.reset();
    openNotifier_.reset();
    if (openWatchFd_ >= 0) ::close(openWatchFd_);
    openWatchFd_ = -1;
    pending_.clear();
    pty_.close();
}

void PtyLine::write(const QByteArray& bytes) {
    if (!pty_.isOpen()) return;
    followClients();
    if (!clientPresent_) return;  // nobody listens: lost, as on a real line
    pending_.append(bytes);
    if (pending_.size() > kMaxPending) pending_.remove(0, pending_.size() - kMaxPending);
    writePending();
}

void PtyLine::writePending() {
    while (!pending_.isEmpty()) {
        const int n = pty_.write(pending_.constData(), static_cast<int>(pending_.size()));
        if (n <= 0) break;
        pending_.remove(0, n);
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.isEmpty());
}

// Reads every event waiting; which kinds came.
namespace {
struct SlaveEvents {
    bool opened = false;
    bool closed = false;
};
SlaveEvents ReadSlaveEvents(int fd) {
    SlaveEvents seen;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(fd, events, sizeof events);
        if (n <= 0) return seen;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & IN_OPEN) seen.opened = true;
            if (event->mask & IN_CLOSE) seen.closed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
}  // namespace

void PtyLine::followClients() {
    if (openWatchFd_ < 0) return;
    const SlaveEvents seen = ReadSlaveEvents(openWatchFd_);
    if (seen.closed) {
        // A close does not say whether others still have the line (and
        // inotify merges repeated events): the hold's own close asks the
        // kernel. Its close and reopen are events of their own, read here.
        clientPresent_ = pty_.slaveOpenElsewhere();
        ReadSlaveEvents(openWatchFd_);
    } else if (seen.opened) {
        clientPresent_ = true;
    }
    if (!clientPresent_) dropQueuedOutput();
}

void PtyLine::dropQueuedOutput() {
    pending_.clear();
    pty_.discardSlaveInput();
    if (writeNotifier_) writeNotifier_->setEnabled(false);
}

void PtyLine::readAvailable() {
    followClients();
    char buffer[512];
    for (;;) {
        const int n = pty_.read(buffer, sizeof buffer);
        if (n > 0) {
            // Bytes while the watch believes nobody has the line: a close and
            // a reopen that came close together can hide the reopen, so the
            // kernel is asked again (its answer also covers a sender that
            // has closed since).
            if (!clientPresent_ && openWatchFd_ >= 0) {
                clientPresent_ = pty_.slaveOpenElsewhere();
                ReadSlaveEvents(openWatchFd_);
            }
            if (receiver_) receiver_(QByteArray(buffer, n));
            continue;
        }
        // EAGAIN: all read. Anything else (EIO once no slave is open) would
        // wake the notifier forever, so it is switched off.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && readNotifier_)
            readNotifier_->setEnabled(false);
        return;
    }
}

}  // namespace tq::sim
