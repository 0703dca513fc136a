/*
 * Opens one trend window on the main window's line and takes it apart again. open() settles the
 * target, becomes present at the arbiter, and builds the transport that the window polls over;
 * frames sent and received are copied to the monitor. The end comes by the window's linkReturned
 * signal or by this command's destructor. Either way release() gives back turn, transport and
 * presence.
 */
#include "commands/trendcommand.h"

#include "commands/sharedlinetransport.h"
#include "console/frmmain.h"
#include "console/monitorbox.h"
#include "console/screenfit.h"
#include "platform/filedialogs.h"
#include "trend/trendwindow.h"

namespace tq {

TrendCommand::TrendCommand(frmMain& window, Clock& clock, MessageSink& messages, FileDialogs& files,
                           QObject* parent)
    : QObject(parent), window_(window), clock_(clock), messages_(messages), files_(files) {}

TrendCommand::~TrendCommand() {
    if (!trend_) return;
    // Cut off first, so that no signal sent while the window is destroyed can call back into this
    // half-destroyed command. The window is deleted at once, since release() then drops the
    // transport it uses.
    trend_->disconnect(this);
    delete trend_;
    release();
}

bool TrendCommand::open() {
    if (trend_) {
        trend_->raise();
        trend_->activateWindow();
        return true;
    }
    const std::optional<frmMain::Target> target = window_.TargetOrRefuse();
    if (!target) return false;
    TrendLinkInfo info;
    info.port = target->port;
    info.baud = target->baud;
    info.station = target->station;

    presence_ = window_.arbiter().attend();
    // A child of this command and not of the trend window, so deleting the window leaves it alive
    // until release().
    transport_ = new SharedLineTransport(window_.oComm(), window_.arbiter(),
                                         LineArbiter::Client::Trend, this);
    info.turns = transport_;
    // A window of its own; the main window's child, so it goes with it.
    trend_ = new TrendWindow(*transport_, info, clock_, messages_, &window_);
    trend_->setObjectName(QStringLiteral("TrendWindow"));
    // The port panel already tells of a lost device.
    trend_->setLossToldByOwner(true);
    MonitorBox& monitor = window_.monitor();
    // The monitor is the context object, so the connection ends if the monitor is destroyed first.
    connect(transport_, &SharedLineTransport::wrote, &monitor, [&monitor](const QByteArray& frame) {
        monitor.LogFrame(MonitorBox::Direction::Sent, frame);
    });
    connect(&trend_->poller(), &TrendPoller::replied, &monitor,
            [&monitor](const QByteArray& frame) {
                monitor.LogFrame(MonitorBox::Direction::Received, frame);
            });
    connect(trend_, &TrendWindow::linkReturned, this, &TrendCommand::onLinkReturned);
    // The program's file dialogs, in the window's language.
    trend_->setFileChooser(
        [this](const QString& caption, const QString& name, const QString& filter) {
            return files_.saveFileName(caption, name, filter);
        });

    trend_->resize(trend_->sizeHint().expandedTo(QSize(1000, 600)));
    FitToScreen(*trend_, window_.screen());
    trend_->show();
    // Announced before the first poll, so listeners know of the trend before it asks for a turn.
    emit holdingChanged(true);
    trend_->startPolling();
    return true;
}

void TrendCommand::onLinkReturned() {
    // The window (and its poller) goes before the transport it polls over.
    trend_->deleteLater();
    // Cleared by hand: deleteLater() leaves the window alive for now, so the QPointer would still
    // be set and isHolding() still true.
    trend_ = nullptr;
    release();
    // Sent last, when isHolding() is false and the line has been given back.
    emit holdingChanged(false);
}

void TrendCommand::release() {
    if (transport_) {
        transport_->endTurn();
        transport_->deleteLater();
        transport_ = nullptr;
    }
    presence_.reset();
}

}  // namespace tq
