#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "trend/trendwindow.h"

namespace tq {

class Clock;
class LentLinkTransport;
class MessageSink;
class frmMain;

// 工具 → 温度曲线…: lends the window's link to a trend window, as the long
// operations do (PendingReply = LinkLent, a LentLinkTransport over its
// serial port object), and takes it back when that window has closed.
//
// The window's buttons keep working meanwhile: each request waits for the
// poller to yield the link between two rounds, then goes through the
// window's own sender with the reply code its panel set, and the next round
// follows once the window's reply is handled or its wait has ended. Presses
// made meanwhile wait in order, each for the end of the one before.
class TrendCommand : public QObject {
    Q_OBJECT
public:
    // Presses that may wait for the link at once; a further one is refused.
    static constexpr int MaxWaitingRequests = 8;

    TrendCommand(frmMain& window, Clock& clock, MessageSink& messages, QObject* parent = nullptr);
    ~TrendCommand() override;

    // The trend window holds the link (from open() until it has closed and
    // the link is back).
    bool isHolding() const { return trend_ != nullptr; }
    TrendWindow* trendWindow() const { return trend_; }

    // Lends the link, opens the trend window and starts polling; false after
    // a message when the port is closed or the station box holds no station.
    // With a trend window open it is brought to the front.
    bool open();

signals:
    void holdingChanged(bool holding);

private:
    struct Request {
        QString text;
        qint32 pendingReply;
    };

    void defer(const QString& text, qint32 pendingReply);
    void sendNext();
    void onRequestEnded();
    void lendLink();
    void onLinkReturned();
    void releaseLink();

    frmMain& window_;
    Clock& clock_;
    MessageSink& messages_;
    QPointer<TrendWindow> trend_;
    LentLinkTransport* transport_ = nullptr;
    QList<Request> waiting_;
    bool yieldAsked_ = false;  // the poller was asked for the link
    bool granted_ = false;     // ...and has let go of it: the window's turn
    bool inFlight_ = false;    // a request of the window awaits its end
    bool sending_ = false;     // within the sender's SendNow
    qint32 inFlightReply_ = 0;
};

}  // namespace tq
