#include "sim/ptyline.h"

#include <QSocketNotifier>
#include <cerrno>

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
    return true;
}

void PtyLine::close() {
    readNotifier_.reset();
    writeNotifier_.reset();
    pending_.clear();
    pty_.close();
}

void PtyLine::write(const QByteArray& bytes) {
    if (!pty_.isOpen()) return;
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

void PtyLine::readAvailable() {
    char buffer[512];
    for (;;) {
        const int n = pty_.read(buffer, sizeof buffer);
        if (n > 0) {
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
