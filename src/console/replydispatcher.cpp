#include "console/replydispatcher.h"

#include "console/monitorbox.h"
#include "platform/clock.h"
#include "protocol/hextext.h"
#include "protocol/replycheck.h"
#include "serial/ccomm.h"

namespace tq {

namespace {
// A dropped burst is shown up to this many bytes.
constexpr qsizetype DroppedShownBytes = 64;

template <typename Text>
QString DroppedText(const QByteArray& bytes, Text text) {
    QString notice = text(QT_TRANSLATE_NOOP("tq::MonitorBox", "校验错误，已丢弃: ")) +
                     BytesToHexText(bytes.left(DroppedShownBytes));
    if (bytes.size() > DroppedShownBytes)
        notice += text(QT_TRANSLATE_NOOP("tq::MonitorBox", " …(共 %1 字节)")).arg(bytes.size());
    return notice;
}
}  // namespace

ReplyDispatcher::ReplyDispatcher(cComm& oComm, Timer& replyTimer, Timer& noReplyTimer,
                                 MonitorBox& monitor, QObject* parent)
    : QObject(parent),
      oComm_(oComm),
      timer1_(replyTimer),
      noReplyTimer_(noReplyTimer),
      monitor_(monitor) {
    connect(&oComm_, &cComm::OnComm, this, &ReplyDispatcher::OnComm);
    connect(&timer1_, &Timer::tick, this, &ReplyDispatcher::OnReplyTimer);
    connect(&noReplyTimer_, &Timer::tick, this, &ReplyDispatcher::OnNoReplyTimer);
}

void ReplyDispatcher::StopReplyTimer() {
    timer1_.stop();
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
    // With nothing collected GetData still hands over one old byte.
    const bool collected = oComm_.DataLen() > 0;
    replyBytes_ = oComm_.GetData();
    if (!collected) {
        if (waitExpired_) EndUnanswered();
        return;
    }
    // An adapter that echoes the request: its copy is shown once, the rest
    // is the reply. An echo alone leaves the request waiting.
    const EchoSplit split = SplitAdapterEcho(lastRequest_, replyBytes_);
    if (!split.echo.isEmpty()) {
        monitor_.LogFrame(MonitorBox::Direction::Echoed, split.echo);
        if (split.rest.isEmpty()) {
            if (waitExpired_) EndUnanswered();
            return;
        }
        replyBytes_ = split.rest;
    }
    // Whatever comes next, this request has had its answer; ended before a
    // decode's modal box can let the wait run out.
    EndWait();
    if (replyBytes_.size() < 3 || !CheckFrameCrc(replyBytes_, static_cast<qint16>(qMin<qsizetype>(
                                                                  replyBytes_.size(), 32767)))) {
        if (monitor_.AllowMonitor())
            monitor_.AppendNotice([this](auto text) { return DroppedText(replyBytes_, text); });
        EndRequest();
        return;
    }
    // A copy: a decode may show a modal box, during which another reply
    // could replace ReplyBytes.
    HandleFrame(QByteArray(replyBytes_));
}

void ReplyDispatcher::RequestSent(const QByteArray& frame) {
    lastRequest_ = frame;
    EndWait();
    // While the scan owns the link (-1) nothing is awaited here.
    if (pendingReply_ < 0) return;
    awaiting_ = true;
    requestOpen_ = true;
    noReplyTimer_.setInterval(NoReplyWaitMs(frame, oComm_.LineBaudRate()) +
                              oComm_.ExtraLatencyMs());
    noReplyTimer_.start();
}

void ReplyDispatcher::RequestFailed() {
    lastRequest_.clear();
    EndWait();
    requestOpen_ = true;
    EndRequest();
}

void ReplyDispatcher::OnNoReplyTimer() {
    noReplyTimer_.stop();
    if (!awaiting_) return;
    if (pendingReply_ == Reply::LinkLent) {
        EndWait();
        EndRequest();
        return;
    }
    // Still coming after the extra time: noise that will not end by itself.
    if (waitExpired_) {
        EndInNoise();
        return;
    }
    // Bytes on their way to the reply timer: their handling decides, within
    // a bound of its own.
    if (timer1_.isActive() || oComm_.DataLen() > 0) {
        waitExpired_ = true;
        noReplyTimer_.setInterval(NoiseWaitMs + oComm_.ExtraLatencyMs());
        noReplyTimer_.start();
        return;
    }
    EndUnanswered();
}

void ReplyDispatcher::EndInNoise() {
    const qint64 bytes = oComm_.ReceivedCount();
    timer1_.stop();
    oComm_.DiscardInput();
    EndWait();
    if (monitor_.AllowMonitor())
        monitor_.AppendNotice([bytes](auto text) { return text(LineNoiseSource).arg(bytes); });
    EndRequest();
}

void ReplyDispatcher::EndWait() {
    noReplyTimer_.stop();
    awaiting_ = false;
    waitExpired_ = false;
}

void ReplyDispatcher::EndUnanswered() {
    EndWait();
    if (monitor_.AllowMonitor())
        monitor_.AppendMonitor(MonitorBox::Translated(NoReplySource), NoReplyText());
    EndRequest();
}

void ReplyDispatcher::EndRequest() {
    if (!requestOpen_) return;
    requestOpen_ = false;
    emit RequestEnded();
}

void ReplyDispatcher::HandleFrame(const QByteArray& frame) {
    // Before any request there is nothing a frame could answer: it is only logged.
    const bool requested = !lastRequest_.isEmpty();
    const ReplyCheck check = requested ? CheckReply(lastRequest_, frame) : ReplyCheck{};
    if (requested && check.verdict == ReplyVerdict::Matches && pendingReply_ != Reply::LogOnly) {
        const auto it = decodes_.constFind(pendingReply_);
        if (it != decodes_.constEnd()) it.value()(frame);
    }
    monitor_.LogFrame(MonitorBox::Direction::Received, frame);
    const QString why = ReplyCheckText(check);
    if (!why.isEmpty() && monitor_.AllowMonitor()) monitor_.AppendMonitor(why);
    EndRequest();
}

}  // namespace tq
