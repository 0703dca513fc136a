#pragma once

// A client of its own bytes for the gateway's servers on real sockets of
// 127.0.0.1 (the metrics page, the Modbus TCP face): what it sends goes as
// written, so that a test can send what no proper client would, and what the
// server answers is kept until it closes.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace tq::test {

class RawTcpClient {
public:
    // How long a connection, an answer or a close is waited for at most.
    static constexpr int WaitMs = 5000;

    bool connectTo(quint16 port) {
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket_.waitForConnected(WaitMs)) return false;
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        return true;
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    // Whether the server has closed the connection within `ms`.
    bool closedWithin(int ms) {
        QDeadlineTimer deadline(ms);
        while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            QTest::qWait(5);
        return socket_.state() != QAbstractSocket::ConnectedState;
    }
    // Whether `text` has come within `ms`.
    bool hasReceived(const QByteArray& text, int ms = WaitMs) {
        return waitFor([&] { return received_.contains(text); }, ms);
    }
    // Whether `bytes` bytes at least have come within `ms`.
    bool hasReceivedAtLeast(qsizetype bytes, int ms = WaitMs) {
        return waitFor([&] { return received_.size() >= bytes; }, ms);
    }
    // Lets the event loop run for the server to read what was sent.
    void settle() { QTest::qWait(50); }
    const QByteArray& received() const { return received_; }

private:
    template <typename Done>
    bool waitFor(Done done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) QTest::qWait(5);
        return done();
    }

    QTcpSocket socket_;
    QByteArray received_;
};

}  // namespace tq::test
