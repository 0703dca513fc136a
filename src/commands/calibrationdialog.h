#pragma once

#include <QDialog>
#include <QList>
#include <optional>

#include "module/channelcalibrator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tq {

// 工具 → 通道校准…: the channels to calibrate, each with the reference
// applied to it, the samples, the tolerance and a dry run; a row for each
// channel once the run has ended. It knows nothing of the line: it asks for
// a run and shows what it is given.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalibrationDialog(QWidget* parent = nullptr);

    void setRunning(bool running);
    void showProgress(int done, int total);
    // The run's rows, input types named under `model` (-1: none).
    void showRun(const CalibrationRun& run, int model);
    // A line below the table; `alarm` in red.
    void showStatus(const QString& text, bool alarm = false);

signals:
    // The typed values read; nothing has been sent.
    void startRequested(const ChannelCalibrator::Request& request);
    // Stop before the first write (a run that writes goes to its end).
    void stopRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<ChannelCalibrator::Request> requestOrSay();
    void setTexts();

    QList<QCheckBox*> channels_;
    QList<QLineEdit*> references_;
    QSpinBox* samples_;
    QLineEdit* tolerance_;
    QCheckBox* dryRun_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
    QProgressBar* progress_;
    QTableWidget* table_;
    QLabel* status_;
    QLabel* referenceHead_;
    QLabel* samplesLabel_;
    QLabel* toleranceLabel_;
    bool running_ = false;
};

// A calibration's outcome in the window's words ("已校准", "拒绝：…").
QString CalibrationOutcomeText(const ChannelCalibration& calibration, int model);

}  // namespace tq
