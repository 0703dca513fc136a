/*
 * Ties the calibration dialog to the window's line: a request from the dialog becomes a
 * ChannelCalibrator run inside a ModuleOperation, and its outcome goes to the log and back to the
 * dialog. calibrator_ is set from the moment the operation starts the run until finished() clears
 * it, and so marks a run in progress.
 */
#include "commands/calibrationcommand.h"

#include <QDateTime>

#include "commands/calibrationdialog.h"
#include "commands/commissioninglog.h"
#include "commands/commissioningtarget.h"
#include "commands/moduleoperation.h"
#include "console/screenfit.h"
#include "module/modulesession.h"
#include "module/parametertexts.h"

namespace tq {

CalibrationCommand::CalibrationCommand(frmMain& window, ModuleOperation& operation,
                                       CommissioningLog& log, MessageSink& messages,
                                       QObject* parent)
    : QObject(parent), window_(window), operation_(operation), log_(log), messages_(messages) {}

CalibrationCommand::~CalibrationCommand() {
    // The dialog is a child of the window, which may have destroyed it first; the QPointer is then
    // null and the delete does nothing.
    delete dialog_;
}

void CalibrationCommand::open() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new CalibrationDialog(&window_);
    connect(dialog_, &CalibrationDialog::startRequested, this, &CalibrationCommand::start);
    connect(dialog_, &CalibrationDialog::stopRequested, this, [this] {
        if (calibrator_) calibrator_->stop();
    });
    dialog_->resize(dialog_->sizeHint().expandedTo(QSize(640, 480)));
    FitToScreen(*dialog_, window_.screen());
    dialog_->show();
}

void CalibrationCommand::start(ChannelCalibrator::Request request) {
    if (calibrator_ || !OneModuleOrRefuse(window_, messages_)) return;
    const int model = window_.ChosenModel();
    request.model = model;
    request.describeFailure = [](const ModuleSession& s) {
        return tr("%1：%2").arg(WindowStepText(s.failedStep()), WindowResultText(s.failure()));
    };
    // The dialog shows the progress and stops the run.
    const bool begun = operation_.begin(
        tr("通道校准"), 0,
        [this, request, model] {
            calibrator_ = new ChannelCalibrator(operation_.session(), this);
            if (dialog_) {
                connect(calibrator_, &ChannelCalibrator::sampled, dialog_,
                        &CalibrationDialog::showProgress);
                dialog_->setRunning(true);
            }
            calibrator_->start(request,
                               [this, model](const CalibrationRun& run) { finished(run, model); });
        },
        false);
    if (begun && dialog_) dialog_->setRunning(true);
}

void CalibrationCommand::finished(const CalibrationRun& run, int model) {
    // This is called from the calibrator's own callback, so the object may only go later, from the
    // event loop.
    calibrator_->deleteLater();
    calibrator_ = nullptr;
    operation_.end();
    // Logged before the dialog is looked at, so a run whose dialog is gone still leaves its
    // records; a run that wrote nothing leaves none.
    if (run.wroteAny()) log_.addCalibrations(RecordsOf(run, QDateTime::currentDateTime()));
    if (!dialog_) return;
    dialog_->setRunning(false);
    dialog_->showRun(run, model);
}

}  // namespace tq
