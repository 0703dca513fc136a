#pragma once

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "sim/pseudoterminal.h"

namespace tq::test {

// A line that is never quiet, for end-to-end tests: a pseudo-terminal linked
// at a path of the test's own, whose other end sends a random byte every
// `gap` (a device stuck transmitting, chatter under 3.5 characters apart)
// from a thread of its own, and counts what the program on the line sends.
class NoiseLine {
public:
    explicit NoiseLine(std::chrono::microseconds gap = std::chrono::microseconds(1000))
        : gap_(gap) {}
    ~NoiseLine() { stop(); }
    NoiseLine(const NoiseLine&) = delete;
    NoiseLine& operator=(const NoiseLine&) = delete;

    // Opens the pair, links it at `link` and starts the noise.
    bool start(const QString& link, QString* why) {
        if (!pty_.open(why)) return false;
        // The slave stays open from here too, so that the line lives on
        // between the programs that open and close it.
        if (!pty_.holdSlaveOpen()) {
            *why = QStringLiteral("cannot hold the slave open");
            return false;
        }
        QFile::remove(link);
        if (!QFile::link(pty_.slavePath(), link)) {
            *why = QStringLiteral("cannot link %1").arg(link);
            return false;
        }
        link_ = link;
        running_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        if (!running_.exchange(false)) return;
        thread_.join();
        QFile::remove(link_);
    }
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
    PseudoTerminal pty_;
    QString link_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<qint64> heard_{0};
};

}  // namespace tq::test
