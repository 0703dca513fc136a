#pragma once

#include <QObject>
#include <QPointer>

#include "commands/calibrationdialog.h"
#include "module/channelcalibrator.h"

namespace tq {

class CommissioningLog;
class MessageSink;
class ModuleOperation;
class frmMain;

// 工具 → 通道校准…: the dialog, and its runs as operations on the window's
// line, each at the station in "地址" (never the station-00 offset write of
// the channel configuration panel); what a run wrote goes to the
// commissioning log.
class CalibrationCommand : public QObject {
    Q_OBJECT
public:
    CalibrationCommand(frmMain& window, ModuleOperation& operation, CommissioningLog& log,
                       MessageSink& messages, QObject* parent = nullptr);
    ~CalibrationCommand() override;

    // Shows the dialog, brought to the front when it is open.
    void open();
    CalibrationDialog* dialog() const { return dialog_; }
    bool isRunning() const { return calibrator_ != nullptr; }

private:
    void start(ChannelCalibrator::Request request);
    void finished(const CalibrationRun& run, int model);

    frmMain& window_;
    ModuleOperation& operation_;
    CommissioningLog& log_;
    MessageSink& messages_;
    QPointer<CalibrationDialog> dialog_;
    ChannelCalibrator* calibrator_ = nullptr;
};

}  // namespace tq
