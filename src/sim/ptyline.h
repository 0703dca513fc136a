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

    PseudoTerminal pty_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray pending_;
    std::function<void(const QByteArray&)> receiver_;
};

}  // namespace tq::sim
