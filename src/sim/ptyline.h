#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "sim/pseudoterminal.h"

class QSocketNotifier;

namespace tq::sim {

// The module's end of a pseudo-terminal on the Qt event loop: bytes that the
// serial program writes come out of onBytes; write() queues bytes for it and
// never blocks. The slave side is held open, so the line survives the serial
// program closing and reopening its port.
//
// Like a real line, it keeps nothing for a program that was not there: the
// held slave would otherwise queue every byte sent while no program had the
// port open (an unread reply, up to the pending limit) and hand it to the
// next one as if it had just arrived. The slave's opens and closes (seen
// through inotify) tell whether a program has the line: output while none
// has is dropped, and so is what a program left unread when it closed.
class PtyLine : public QObject {
    Q_OBJECT
public:
    explicit PtyLine(QObject* parent = nullptr);
    ~PtyLine() override;

    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return pty_.isOpen(); }
    QString slavePath() const { return pty_.slavePath(); }
    int masterFd() const { return pty_.masterFd(); }

    void write(const QByteArray& bytes);
    void setReceiver(std::function<void(const QByteArray&)> receiver) {
        receiver_ = std::move(receiver);
    }

private:
    void readAvailable();
    void writePending();
    // Reads the slave's open and close events and brings clientPresent_ up
    // to date; drops whatever is queued once no program has the line.
    void followClients();
    void dropQueuedOutput();

    PseudoTerminal pty_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    int openWatchFd_ = -1;  // inotify on the slave path, -1 when unavailable
    std::unique_ptr<QSocketNotifier> openNotifier_;
    bool clientPresent_ = true;  // without inotify every byte is sent
    QByteArray pending_;
    std::function<void(const QByteArray&)> receiver_;
};

}  // namespace tq::sim
