/*
 * Runs a series of module requests as one turn on the window's serial line. begin() stacks a
 * transport, an engine and a session on each other, then queues for the line; end() gives the line
 * back and takes the three down. A set session_ is what counts as running, and both methods go by
 * it. Sent and received frames go to the monitor box, and the start of a request moves the
 * progress dialog on.
 */
#include "commands/moduleoperation.h"

#include <QProgressDialog>

#include "commands/parametertexts.h"
#include "commands/sharedlinetransport.h"
#include "console/commandsender.h"
#include "console/frmmain.h"
#include "console/monitorbox.h"
#include "module/modulesession.h"
#include "platform/appinfo.h"
#include "platform/messages.h"
#include "serial/ccomm.h"

namespace tq {

namespace {

// A lost or broken reply is asked once more before the operation stops.
constexpr int kRetries = 1;

}  // namespace

ModuleOperation::ModuleOperation(frmMain& window, Clock& clock, MessageSink& messages,
                                 QObject* parent)
    : QObject(parent), window_(window), clock_(clock), messages_(messages) {}

ModuleOperation::~ModuleOperation() {
    // The dialog is a child of the window, not of this object. If the window deleted it first, the
    // QPointer is null and the delete does nothing.
    delete progress_;
}

bool ModuleOperation::begin(const QString& title, int expectedRequests,
                            std::function<void()> start) {
    if (isRunning()) {
        messages_.show(OperationRunningText(), ApplicationTitle(), MessageIcon::Information);
        return false;
    }
    const std::optional<frmMain::Target> target = window_.TargetOrRefuse();
    if (!target) return false;

    transport_ = new SharedLineTransport(window_.oComm(), window_.arbiter(),
                                         LineArbiter::Client::Operation, this);
    engine_ = new TransactionEngine(*transport_, clock_, target->baud, this);
    TransactionOptions options;
    options.retries = kRetries;
    session_ = new ModuleSession(*engine_, target->station, options, this);
    MonitorBox& monitor = window_.monitor();
    connect(transport_, &SharedLineTransport::wrote, &monitor, [&monitor](const QByteArray& frame) {
        monitor.LogFrame(MonitorBox::Direction::Sent, frame);
    });
    connect(session_, &ModuleSession::replied, &monitor, [&monitor](const QByteArray& frame) {
        monitor.LogFrame(MonitorBox::Direction::Received, frame);
    });
    connect(session_, &ModuleSession::requestStarting, this, &ModuleOperation::onRequestStarting);

    // A range of 0 to 0 would show a busy bar without steps, so an estimate of 0 becomes 1.
    progress_ = new QProgressDialog(title, tr("取消"), 0, qMax(1, expectedRequests), &window_);
    progress_->setObjectName(QStringLiteral("OperationProgress"));
    progress_->setWindowTitle(title);
    progress_->setWindowModality(Qt::NonModal);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        if (session_) session_->cancel();
    });
    progress_->show();
    // Sent before the turn is asked for: `start` may run at once, and an end() inside it must not
    // report false before true.
    emit runningChanged(true);
    transport_->requestTurn(std::move(start));
    return true;
}

void ModuleOperation::onRequestStarting(const SessionStep& step) {
    if (!progress_) return;
    progress_->setLabelText(WindowStepText(step));
    // The count is an estimate: a retry or a read-back may go beyond it.
    if (progress_->value() + 1 >= progress_->maximum())
        progress_->setMaximum(progress_->value() + 2);
    // With a maximum of 3 and the value at 2, the maximum has just become 4 and the value now
    // becomes 3, so the bar stays short of its end.
    progress_->setValue(progress_->value() + 1);
}

void ModuleOperation::end() {
    if (!isRunning()) return;
    transport_->endTurn();
    // From inside a call-back of the session or the engine: they go later.
    session_->deleteLater();
    engine_->deleteLater();
    transport_->deleteLater();
    // Cleared at once, so a slot on runningChanged(false) can begin the next operation while the
    // old objects still wait for deletion.
    session_ = nullptr;
    engine_ = nullptr;
    transport_ = nullptr;
    if (progress_) {
        progress_->disconnect(this);
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    emit runningChanged(false);
}

}  // namespace tq
