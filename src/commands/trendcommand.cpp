#include "commands/trendcommand.h"

#include <QComboBox>

#include "console/commandsender.h"
#include "console/frmmain.h"
#include "console/monitorbox.h"
#include "console/portpanel.h"
#include "console/replycodes.h"
#include "console/replydispatcher.h"
#include "console/stationbox.h"
#include "link/lentlinktransport.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "serial/ccomm.h"
#include "trend/trendwindow.h"

namespace tq {

TrendCommand::TrendCommand(frmMain& window, Clock& clock, MessageSink& messages, QObject* parent)
    : QObject(parent), window_(window), clock_(clock), messages_(messages) {}

TrendCommand::~TrendCommand() {
    if (!trend_) return;
    trend_->disconnect(this);
    delete trend_;
    releaseLink();
}

bool TrendCommand::open() {
    if (trend_) {
        trend_->raise();
        trend_->activateWindow();
        return true;
    }
    if (!window_.oComm().PortOpen()) {
        messages_.show(QStringLiteral("串口未打开!"), ApplicationTitle(), MessageIcon::Information);
        return false;
    }
    const std::optional<QString> stationByte = window_.stationBox().StationByte();
    if (!stationByte) {
        messages_.show(QStringLiteral("地址必须是整数"), ApplicationTitle(), MessageIcon::Warning);
        return false;
    }
    TrendLinkInfo info;
    info.port = window_.portPanel().ComboPort()->currentText();
    info.baud = window_.portPanel().Combt()->currentText().toInt();
    info.station = stationByte->toInt(nullptr, 16);

    transport_ = new LentLinkTransport(window_.oComm(), window_.timerPCComm(), this);
    lendLink();
    // A window of its own; the main window's child, so it goes with it.
    trend_ = new TrendWindow(*transport_, info, clock_, messages_, &window_);
    trend_->setObjectName(QStringLiteral("TrendWindow"));
    // The port panel already tells of a lost device.
    trend_->setLossToldByOwner(true);
    MonitorBox& monitor = window_.monitor();
    connect(transport_, &LentLinkTransport::wrote, &monitor, [&monitor](const QByteArray& frame) {
        monitor.LogFrame(MonitorBox::Direction::Sent, frame);
    });
    connect(&trend_->poller(), &TrendPoller::replied, &monitor,
            [&monitor](const QByteArray& frame) {
                monitor.LogFrame(MonitorBox::Direction::Received, frame);
            });
    // A scan run after a lost device leaves PendingReply its own way: a
    // resumed trend takes the link again.
    connect(&trend_->poller(), &TrendPoller::runningChanged, this, [this](bool running) {
        if (running && !granted_) lendLink();
    });
    connect(trend_, &TrendWindow::linkReturned, this, &TrendCommand::onLinkReturned);
    connect(&window_.dispatcher(), &ReplyDispatcher::RequestEnded, this,
            &TrendCommand::onRequestEnded);
    window_.sender().SetDeferral(
        [this](const QString& text, qint32 pendingReply) { defer(text, pendingReply); });

    trend_->show();
    emit holdingChanged(true);
    trend_->startPolling();
    return true;
}

void TrendCommand::lendLink() {
    // The reply chain lets go of the link: no reply of the trend is decoded
    // into a box.
    window_.SetPendingReply(Reply::LinkLent);
    window_.Timer1().stop();
}

void TrendCommand::defer(const QString& text, qint32 pendingReply) {
    // The panel has just set its code: the link stays with whoever has it.
    window_.SetPendingReply(inFlight_ ? inFlightReply_ : qint32(Reply::LinkLent));
    if (waiting_.size() >= MaxWaitingRequests) {
        messages_.show(OperationRunningText(), ApplicationTitle(), MessageIcon::Information);
        return;
    }
    // A request without a code of its own is only logged.
    if (pendingReply == Reply::LinkLent) pendingReply = Reply::LogOnly;
    waiting_ << Request{text, pendingReply};
    if (yieldAsked_) return;  // sent in its turn
    yieldAsked_ = true;
    trend_->poller().yieldLink([this] {
        granted_ = true;
        transport_->suspend();
        if (!inFlight_) sendNext();
    });
}

void TrendCommand::sendNext() {
    while (!waiting_.isEmpty()) {
        const Request request = waiting_.takeFirst();
        inFlight_ = true;
        inFlightReply_ = request.pendingReply;
        window_.SetPendingReply(request.pendingReply);
        sending_ = true;
        const bool sent = window_.sender().SendNow(request.text);
        sending_ = false;
        // Nothing went out (the port has closed): nothing more will.
        if (!sent) {
            inFlight_ = false;
            waiting_.clear();
            break;
        }
        // A failed write has ended already, within SendNow.
        if (inFlight_) return;
    }
    if (!granted_) return;
    // The link goes back to the trend; its next round follows.
    granted_ = false;
    yieldAsked_ = false;
    lendLink();
    transport_->resume();
    trend_->poller().endYield();
}

void TrendCommand::onRequestEnded() {
    if (!inFlight_) return;
    inFlight_ = false;
    // A failed write ends within SendNow: the loop there goes on.
    if (sending_ || !granted_) return;
    sendNext();
}

void TrendCommand::onLinkReturned() {
    releaseLink();
    trend_->deleteLater();
    trend_ = nullptr;
    emit holdingChanged(false);
}

void TrendCommand::releaseLink() {
    window_.sender().SetDeferral({});
    disconnect(&window_.dispatcher(), &ReplyDispatcher::RequestEnded, this,
               &TrendCommand::onRequestEnded);
    waiting_.clear();
    yieldAsked_ = granted_ = inFlight_ = false;
    if (transport_) {
        transport_->release();
        transport_->deleteLater();
        transport_ = nullptr;
    }
    window_.SetPendingReply(Reply::LogOnly);
    window_.Timer1().stop();
}

}  // namespace tq
