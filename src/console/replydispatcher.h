#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <functional>

#include "console/linearbiter.h"
#include "console/replycodes.h"
#include "serial/ccomm.h"

namespace tq {

class MonitorBox;
class Timer;

// The receiving side of the main window. After the serial port object reports
// the end of a burst it waits for the reply timer, fetches everything
// collected, accepts it only as one frame with a correct CRC, logs it, and
// decodes it by PendingReply only when it answers the last request sent:
// an exception reply, or one of another function or length, is logged with
// a line that says so and decoded into nothing. Bytes that fail the CRC test
// are logged as dropped, and a request without a reply is said to be so; an
// adapter's echo of the request ahead of the reply is logged as such. Bytes
// that never pause (a line of endless noise) cannot end in a burst: when they
// are still coming NoiseWaitMs after the reply's wait, they are dropped and
// the request ends as 无有效应答 with their count. Each request ends with at
// most one of 接收, 校验错误, 异常应答, 无应答 and 无有效应答.
class ReplyDispatcher : public QObject, public ReplyChain {
    Q_OBJECT
public:
    // The wait after the end of a burst before the collected bytes are taken.
    static constexpr int ReplyWaitMs = 300;
    // The line of a request that had no reply within NoReplyWaitMs.
    static constexpr const char* NoReplySource =
        QT_TRANSLATE_NOOP("tq::MonitorBox", "无应答 (请检查串口、波特率、校验、站地址)");
    static QString NoReplyText() { return QString::fromUtf8(NoReplySource); }
    // How long bytes still coming at the end of the reply's wait may take to
    // pause and be handled: twice what a burst ending then needs (the
    // silence, a poll and the reply timer).
    static constexpr int NoiseWaitMs =
        2 * (ReplyWaitMs + cComm::SilenceMsDefault + cComm::PollIntervalMs);
    // The line of a request whose wait ended among bytes that never paused.
    static constexpr const char* LineNoiseSource =
        QT_TRANSLATE_NOOP("tq::MonitorBox", "无有效应答 (线路噪声 %1 字节)");

    using Decode = std::function<void(const QByteArray& frame)>;

    // noReplyTimer measures each request's wait for its reply.
    ReplyDispatcher(cComm& oComm, Timer& replyTimer, Timer& noReplyTimer, MonitorBox& monitor,
                    QObject* parent = nullptr);

    qint32 PendingReply() const override { return pendingReply_; }
    void SetPendingReply(qint32 code) override { pendingReply_ = code; }
    void StopReplyTimer() override;
    bool RequestOpen() const override { return requestOpen_; }

    // Each panel registers the decodes of its own reply codes. A code without
    // a decode only logs its frame. A code that already has a decode is
    // refused (false), and its first decode stays.
    bool RegisterDecode(qint32 code, Decode decode);

    // The request just written, CRC included: what the next reply must
    // answer. With PendingReply 0 or above it waits NoReplyWaitMs for that
    // reply and then logs NoReplyText; the next request ends the wait.
    void RequestSent(const QByteArray& frame);
    // The request's write failed: no reply is awaited, and none is decoded.
    void RequestFailed();
    const QByteArray& LastRequest() const { return lastRequest_; }

    // The frame being handled, replaced by each fetch.
    const QByteArray& ReplyBytes() const { return replyBytes_; }

signals:
    // The last request sent is over: its reply was handled (decoded, or
    // logged as not answering it or as dropped), its wait ran out, or its
    // write failed. Once per request; one sent before the previous ended
    // takes its place.
    void RequestEnded();

private:
    void OnComm();
    void OnReplyTimer();
    void HandleReply();
    void OnNoReplyTimer();
    void EndWait();
    void EndUnanswered();
    // The wait is over and the bytes have not paused: dropped, said once.
    void EndInNoise();
    // Tells of the end of the request that was open, if one was.
    void EndRequest();
    // A frame with a correct CRC: logged, and decoded when it answers the request.
    void HandleFrame(const QByteArray& frame);

    cComm& oComm_;
    Timer& timer1_;
    Timer& noReplyTimer_;
    bool awaiting_ = false;     // a request waits for its reply
    bool waitExpired_ = false;  // ...and its time ran out while bytes were on their way
    bool requestOpen_ = false;  // a request sent has not yet ended
    MonitorBox& monitor_;
    qint32 pendingReply_ = 0;
    bool extended_ = false;  // the reply timer runs with a network port's longer wait
    QByteArray replyBytes_;
    QByteArray lastRequest_;
    QHash<qint32, Decode> decodes_;
};

}  // namespace tq
