#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "serial/seriallibrary.h"

namespace tq::test {

// A serial library for unit tests: ports present or absent, calls that fail
// on demand, bytes that arrive at given virtual times, a hook that answers
// written frames, and a log of every call with its arguments.
class FakeSerialLibrary final : public SerialLibrary {
public:
    explicit FakeSerialLibrary(Clock& clock) : clock_(clock) {}
    ~FakeSerialLibrary() override;

    // Set-up.
    void addPort(int port) { present_.insert(port); }
    void removePort(int port) { present_.remove(port); }
    // A port whose device is there but refuses this user: open() answers
    // OpenNotPermitted and lastError() PermissionDenied.
    void denyPort(int port) { denied_.insert(port); }
    // The adapter is pulled: an open port stays open but is lost, and the
    // port no longer opens until addPort() brings it back.
    void unplug(int port) { present_.remove(port); }
    // The named operation ("open", "ioctl", "flowCtrl", "setDtr", "setRts",
    // "write") returns this code instead of succeeding.
    void failOn(const QString& operation, int result = -1) { failures_[operation] = result; }
    void clearFailures() { failures_.clear(); }
    // The reason lastError() gives while an operation fails by failOn().
    void setFailureReason(Error error) { failureReason_ = error; }
    // The device a port stands for; none unless set.
    void setDeviceName(int port, const QString& device) { devices_[port] = device; }
    // Bytes that become readable at the given tick (absolute) on a port.
    void arriveAt(quint32 tick, const QByteArray& bytes, int port = -1);
    // Bytes readable at once.
    void arrive(const QByteArray& bytes, int port = -1) {
        arriveAt(clock_.tickCount(), bytes, port);
    }
    // Called for every write with the frame; may call arrive()/arriveAt().
    std::function<void(const QByteArray& frame)> onWrite;
    void setActualBaud(int baud) { actualBaud_ = baud; }
    // The port stands behind a device server, with this extra reply wait.
    void addNetworkPort(int port, int extraLatencyMs) {
        present_.insert(port);
        network_.insert(port, extraLatencyMs);
    }

    // Observation.
    QStringList calls() const { return calls_; }
    QStringList callsNamed(const QString& name) const;
    void clearCalls() { calls_.clear(); }
    QList<QByteArray> written() const { return written_; }
    void clearWritten() { written_.clear(); }
    bool isOpen(int port) const { return open_.contains(port); }
    int lastBaudCode() const { return lastBaudCode_; }
    int lastLineControl() const { return lastLineControl_; }
    qint32 currentWriteTimeout() const { return writeTimeout_; }
    // The write time-out in force at each write.
    QList<qint32> writeTimeoutsAtWrite() const { return timeoutsAtWrite_; }

    // SerialLibrary.
    int open(int port) override;
    int close(int port) override;
    int ioctl(int port, int baudCode, int lineControl) override;
    int flowCtrl(int port, int flow) override;
    int setDtr(int port, int state) override;
    int setRts(int port, int state) override;
    int read(int port, char* buffer, int length) override;
    int write(int port, const char* data, int length) override;
    int baudRate(int port) override;
    int writeTimeout(int port, qint32& totalMs) override;
    int setWriteTimeout(int port, qint32 totalMs) override;
    Error lastError(int port) const override;
    // The words of serial/portreason.h for lastError().
    QString openFailureReason(int port) const override;
    QString deviceName(int port) const override { return devices_.value(port); }
    bool isLost(int port) const override {
        return open_.contains(port) && !present_.contains(port);
    }
    // Notices come on a timer of the clock, at the tick each arrival falls
    // due (at least 1 ms after it was queued), never inside another call.
    int setArrivalNotifier(int port, std::function<void()> notify) override;
    bool isNetwork(int port) const override { return network_.contains(port); }
    int extraLatencyMs(int port) const override { return network_.value(port, 0); }

private:
    struct Arrival {
        quint32 tick;
        int port;
        QByteArray bytes;
    };
    void scheduleNotice();
    void onNoticeDue();
    int result(const QString& operation) const { return failures_.value(operation, 0); }
    void log(const QString& entry) { calls_.append(entry); }

    Clock& clock_;
    std::map<int, std::function<void()>> notifiers_;
    std::unique_ptr<Timer> noticeTimer_;  // created with the first notifier
    QSet<int> present_;
    QSet<int> denied_;
    QMap<int, int> network_;
    QSet<int> open_;
    QMap<QString, int> failures_;
    QList<Arrival> pending_;
    QMap<int, QByteArray> readable_;
    QStringList calls_;
    QList<QByteArray> written_;
    QList<qint32> timeoutsAtWrite_;
    int actualBaud_ = 9600;
    int lastBaudCode_ = -1;
    int lastLineControl_ = -1;
    qint32 writeTimeout_ = 0;
    int lastOpened_ = -1;
    Error failureReason_ = Error::Other;
    QMap<int, QString> devices_;
};

}  // namespace tq::test
