#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "sim/pseudoterminal.h"

namespace tq::test {

// A line that is never quiet, for end-to-end tests: a pseudo-terminal linked
// at a path in a folder of its own (link()), whose other end sends a random byte every
// `gap` (a device stuck transmitting, chatter under 3.5 characters apart)
// from a thread of its own, and counts what the program on the line sends.
class NoiseLine {
public:
    explicit NoiseLine(std::chrono::microseconds gap = std::chrono::microseconds(1000))
        : gap_(gap) {}
    ~NoiseLine() { stop(); }
    NoiseLine(const NoiseLine&) = delete;
    NoiseLine& operator=(const NoiseLine&) = delete;

    // Opens the pair, links it at link() and starts the noise; a test skips
    // where this fails (START_OR_SKIP(noise)).
    bool start(QString* why) {
        if (!folder_.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (!pty_.open(why)) return false;
        // The slave stays open from here too, so that the line lives on
        // between the programs that open and close it.
        if (!pty_.holdSlaveOpen()) {
            *why = QStringLiteral("cannot hold the slave open");
            return false;
        }
        if (!QFile::link(pty_.slavePath(), link())) {
            *why = QStringLiteral("cannot link %1").arg(link());
            return false;
        }
        running_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        if (!running_.exchange(false)) return;
        thread_.join();
        QFile::remove(link());
    }
    // Where the program on the line opens it.
    QString link() const { return folder_.filePath(QStringLiteral("line")); }
    QString device() const { return pty_.slavePath(); }
    // Bytes the program on the line has sent so far.
    qint64 heard() const { return heard_; }

private:
    void run() {
        std::mt19937 random(4711);
        char buffer[256];
        while (running_) {
            const char byte = static_cast<char>(random() & 0xFF);
            pty_.write(&byte, 1);  // a full line drops it, as a UART overrun would
            for (int n; (n = pty_.read(buffer, sizeof buffer)) > 0;) heard_ += n;
            std::this_thread::sleep_for(gap_);
        }
    }

    std::chrono::microseconds gap_;
    QTemporaryDir folder_;
    PseudoTerminal pty_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<qint64> heard_{0};
};

}  // namespace tq::test
