#include "console/replydispatcher.h"

#include "console/monitorbox.h"
#include "platform/clock.h"
#include "protocol/hextext.h"
#include "serial/ccomm.h"

namespace tq {

ReplyDispatcher::ReplyDispatcher(cComm& oComm, Timer& replyTimer, MonitorBox& monitor,
                                 QObject* parent)
    : QObject(parent), oComm_(oComm), timer1_(replyTimer), monitor_(monitor) {
    connect(&oComm_, &cComm::OnComm, this, &ReplyDispatcher::OnComm);
    connect(&timer1_, &Timer::tick, this, &ReplyDispatcher::OnReplyTimer);
}

bool ReplyDispatcher::RegisterDecode(qint32 code, Decode decode) {
    if (code == Reply::LinkLent || code == Reply::LogOnly || decodes_.contains(code)) return false;
    decodes_.insert(code, std::move(decode));
    return true;
}

void ReplyDispatcher::OnComm() {
    if (pendingReply_ == Reply::LinkLent) return;
    // A port behind a device server allows for the network on top; the
    // interval is left alone otherwise.
    if (const int wait = ReplyWaitMs + oComm_.ExtraLatencyMs(); wait != ReplyWaitMs || extended_) {
        timer1_.setInterval(wait);
        extended_ = wait != ReplyWaitMs;
    }
    // Restarted at every burst's end, so the wait runs from the latest one.
    timer1_.stop();
    timer1_.start();
}

void ReplyDispatcher::OnReplyTimer() {
    timer1_.stop();
    if (pendingReply_ != Reply::LinkLent) HandleReply();
}

void ReplyDispatcher::HandleReply() {
    if (pendingReply_ == Reply::LinkLent) return;  // the bytes stay for whoever owns the link
    replyBytes_ = oComm_.GetData();
    if (replyBytes_.size() < 2) return;
    if (!CheckFrameCrc(replyBytes_,
                       static_cast<qint16>(qMin<qsizetype>(replyBytes_.size(), 32767))))
        return;
    // A copy: a decode may show a modal box, during which another reply
    // could replace ReplyBytes.
    const QByteArray frame = replyBytes_;
    if (pendingReply_ != Reply::LogOnly) {
        const auto it = decodes_.constFind(pendingReply_);
        if (it != decodes_.constEnd()) it.value()(frame);
    }
    monitor_.LogFrame(MonitorBox::Direction::Received, frame);
}

}  // namespace tq
