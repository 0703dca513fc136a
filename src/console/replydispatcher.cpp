#include "console/replydispatcher.h"

#include "console/monitorbox.h"
#include "platform/clock.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"

namespace tq {

ReplyDispatcher::ReplyDispatcher(cComm& oComm, Timer& replyTimer, MonitorBox& monitor,
                                 const bool& allowMonitor, QObject* parent)
    : QObject(parent),
      oComm_(oComm),
      timer1_(replyTimer),
      monitor_(monitor),
      allowMonitor_(allowMonitor) {
    connect(&oComm_, &cComm::OnComm, this, &ReplyDispatcher::OnComm);
    connect(&timer1_, &Timer::tick, this, &ReplyDispatcher::OnReplyTimer);
}

void ReplyDispatcher::RegisterDecode(qint32 code, Decode decode) {
    decodes_.insert(code, std::move(decode));
}

void ReplyDispatcher::OnComm() {
    if (pendingReply_ == LinkLent) return;
    // Restarted at every burst's end, so the wait runs from the latest one.
    timer1_.stop();
    timer1_.start();
}

void ReplyDispatcher::OnReplyTimer() {
    timer1_.stop();
    if (pendingReply_ != LinkLent) HandleReply();
}

void ReplyDispatcher::HandleReply() {
    if (pendingReply_ == LinkLent) return;  // the bytes stay for whoever owns the link
    replyBytes_ = oComm_.GetData();
    if (replyBytes_.size() < 2) return;
    if (!CheckFrameCrc(replyBytes_,
                       static_cast<qint16>(qMin<qsizetype>(replyBytes_.size(), 32767))))
        return;
    // A copy: a decode may show a modal box, during which another reply
    // could replace ReplyBytes.
    const QByteArray frame = replyBytes_;
    if (pendingReply_ != LogOnly) {
        const auto it = decodes_.constFind(pendingReply_);
        if (it != decodes_.constEnd()) it.value()(frame);
    }
    if (allowMonitor_) monitor_.AppendMonitor(QStringLiteral("接收: \r\n") + BytesToHexText(frame));
}

}  // namespace tq
