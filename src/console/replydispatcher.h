#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <functional>

#include "console/replycodes.h"

namespace tq {

class cComm;
class MonitorBox;
class Timer;

// The receiving side of the main window. After the serial port object reports
// the end of a burst it waits for the reply timer, fetches everything
// collected, accepts it only as one frame with a correct CRC, decodes it by
// PendingReply and logs it.
class ReplyDispatcher : public QObject {
    Q_OBJECT
public:
    // The wait after the end of a burst before the collected bytes are taken.
    static constexpr int ReplyWaitMs = 300;

    using Decode = std::function<void(const QByteArray& frame)>;

    ReplyDispatcher(cComm& oComm, Timer& replyTimer, MonitorBox& monitor,
                    QObject* parent = nullptr);

    qint32 PendingReply() const { return pendingReply_; }
    void SetPendingReply(qint32 code) { pendingReply_ = code; }

    // Each panel registers the decodes of its own reply codes. A code without
    // a decode only logs its frame. A code that already has a decode is
    // refused (false), and its first decode stays.
    bool RegisterDecode(qint32 code, Decode decode);

    // The frame being handled, replaced by each fetch.
    const QByteArray& ReplyBytes() const { return replyBytes_; }

private:
    void OnComm();
    void OnReplyTimer();
    void HandleReply();

    cComm& oComm_;
    Timer& timer1_;
    MonitorBox& monitor_;
    qint32 pendingReply_ = 0;
    bool extended_ = false;  // the reply timer runs with a network port's longer wait
    QByteArray replyBytes_;
    QHash<qint32, Decode> decodes_;
};

}  // namespace tq
