#pragma once

#include <QObject>

class QSocketNotifier;

namespace tq::gateway {

// SIGHUP as a request to reload, SIGTERM and SIGINT as one to stop, each
// delivered on the event loop: the handler only writes the signal's number
// to a socket pair that the loop reads, since a handler may do no more.
// One per process; the handlers stay for the process's life.
class ServiceSignals : public QObject {
    Q_OBJECT
public:
    explicit ServiceSignals(QObject* parent = nullptr);
    ~ServiceSignals() override;
    // False when the socket pair could not be made.
    bool install();

signals:
    void reloadRequested();
    void stopRequested();

private:
    void readPending();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tq::gateway
