#pragma once

#include <QObject>
#include <QPointer>

#include "commands/relaytestdialog.h"
#include "module/relaytester.h"

namespace tq {

class Clock;
class CommissioningLog;
class MessageSink;
class ModuleOperation;
class frmMain;

// 工具 → 继电器测试…: the dialog, and its test as one operation on the
// window's line at the station in "地址", the line held while the technician
// answers. Closing the dialog, 停止, a lost port or closing the window ends
// the test with the relay under test put back (the window closes after
// that); every relay tested goes to the commissioning log.
class RelayTestCommand : public QObject {
    Q_OBJECT
public:
    RelayTestCommand(frmMain& window, ModuleOperation& operation, Clock& clock,
                     CommissioningLog& log, MessageSink& messages, QObject* parent = nullptr);
    ~RelayTestCommand() override;

    void open();
    RelayTestDialog* dialog() const { return dialog_; }
    bool isRunning() const { return tester_ != nullptr; }

protected:
    // The window does not close under a test: it ends the test first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(const QList<int>& relays, bool witnessed);
    void finished(const RelayTestRun& run);

    frmMain& window_;
    ModuleOperation& operation_;
    Clock& clock_;
    CommissioningLog& log_;
    MessageSink& messages_;
    QPointer<RelayTestDialog> dialog_;
    RelayTester* tester_ = nullptr;
    bool closeWindowWhenDone_ = false;
};

}  // namespace tq
