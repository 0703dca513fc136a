/*
 * Joins the relay test dialog, the tester and the module operation. start() takes the relays
 * chosen in the dialog, begins an operation and creates the tester once the line is held; the
 * tester's questions go to the dialog, and the answers come back through the connections made in
 * open(). finished() takes the test down, logs it and gives the run to the dialog. tester_ is set
 * only while a test runs, and the handlers check it before they use it.
 */
#include "commands/relaytestcommand.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QTimer>

#include "commands/commissioninglog.h"
#include "commands/commissioningtarget.h"
#include "commands/moduleoperation.h"
#include "commands/relaytestdialog.h"
#include "console/screenfit.h"
#include "module/modulesession.h"
#include "module/parametertexts.h"

namespace tq {

RelayTestCommand::RelayTestCommand(frmMain& window, ModuleOperation& operation, Clock& clock,
                                   CommissioningLog& log, MessageSink& messages, QObject* parent)
    : QObject(parent),
      window_(window),
      operation_(operation),
      clock_(clock),
      log_(log),
      messages_(messages) {}

RelayTestCommand::~RelayTestCommand() {
    // The dialog is the window's child; when the window has already deleted it, the QPointer is
    // null and nothing happens here.
    delete dialog_;
}

void RelayTestCommand::open() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new RelayTestDialog(&window_);
    connect(dialog_, &RelayTestDialog::startRequested, this, &RelayTestCommand::start);
    connect(dialog_, &RelayTestDialog::answered, this, [this](RelayAnswer answer) {
        if (tester_) tester_->answer(answer);
    });
    connect(dialog_, &RelayTestDialog::interruptRequested, this, [this](const QString& why) {
        if (tester_) tester_->interrupt(why);
    });
    dialog_->resize(dialog_->sizeHint().expandedTo(QSize(640, 420)));
    FitToScreen(*dialog_, window_.screen());
    dialog_->show();
}

void RelayTestCommand::start(const QList<int>& relays, bool witnessed) {
    // tester_ is set only when the line is granted. A second start during that wait gets past this
    // check, and operation_.begin() refuses it.
    if (tester_ || !OneModuleOrRefuse(window_, messages_)) return;
    RelayTester::Request request;
    request.relays = relays;
    request.witnessed = witnessed;
    request.describeFailure = [](const ModuleSession& s) {
        return tr("%1：%2").arg(WindowStepText(s.failedStep()), WindowResultText(s.failure()));
    };
    const bool begun = operation_.begin(
        tr("继电器测试"), 0,
        [this, request] {
            // Created here and not before begin(), because the session exists only once the
            // operation has begun. The dialog may have gone during the wait for the line, hence
            // the check below.
            tester_ = new RelayTester(operation_.session(), clock_, this);
            if (dialog_) {
                connect(tester_, &RelayTester::asking, dialog_, &RelayTestDialog::ask);
                connect(tester_, &RelayTester::restoring, dialog_, &RelayTestDialog::showRestoring);
                connect(tester_, &RelayTester::relayEnded, dialog_, &RelayTestDialog::showRelay);
            }
            window_.window()->installEventFilter(this);
            // Started after the connections are made, so a question asked straight away still
            // reaches the dialog.
            tester_->start(request, [this](const RelayTestRun& run) { finished(run); });
        },
        false);
    if (begun && dialog_) dialog_->setRunning(true);
}

void RelayTestCommand::finished(const RelayTestRun& run) {
    window_.window()->removeEventFilter(this);
    // This runs inside a call-back of the tester, so it must not be deleted on the spot. The
    // pointer is cleared before end(), whose runningChanged(false) then finds isRunning() false
    // here.
    tester_->deleteLater();
    tester_ = nullptr;
    operation_.end();
    log_.addRelayTests(RecordsOf(run, QDateTime::currentDateTime()));
    if (dialog_) dialog_->showRun(run);
    if (closeWindowWhenDone_) {
        closeWindowWhenDone_ = false;
        // After this call-back has returned: the window's close takes this object.
        QTimer::singleShot(0, window_.window(), &QWidget::close);
    }
}

bool RelayTestCommand::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && tester_ && watched == window_.window()) {
        event->ignore();
        // Set before interrupt(), which may end the run at once: finished() reads the flag to
        // decide whether to close the window. By the time of that second close tester_ is null, so
        // the event passes through.
        closeWindowWhenDone_ = true;
        tester_->interrupt(tr("窗口正在关闭"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tq
