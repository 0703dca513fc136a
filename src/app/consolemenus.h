#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/language.h"

class QAction;
class QKeySequence;
class QMenu;
#include <QDialog>
class QMainWindow;

namespace tq {

class CalibrationCommand;
class Clock;
class CommissioningLog;
class ConfigCommands;
class LogViewCommand;
class FileDialogs;
class MessageSink;
class ModuleOperation;
class QuestionSink;
class RelayTestCommand;
class ReportCommand;
class SettingsStore;
class TrendCommand;
class frmMain;

// What the menus need beyond the window's own services.
struct MenuServices {
    FileDialogs& files;
    QuestionSink& questions;
    QString settingsPath;  // shown by 关于
    // The commissioning records' folder, which the tool shares; empty for
    // the default (DefaultRecordsFolder()).
    QString recordsFolder = QString();
};

// The menu bar of the console's frame: 文件 (module configuration files, the
// commissioning report, the monitor log, 退出), 工具 (自动查找, 刷新串口列表, 温度曲线…,
// 查看记录…, 通道校准…, 继电器测试…), 语言 / Language (中文, English), 帮助 (使用说明, 关于).
// Every entry is a QAction named for tests ("actSaveConfig", ...); the
// entries follow the window's enabled states: nothing that needs an open port
// while it is closed, nothing that changes the port while it is open or
// while an operation holds it.
class ConsoleMenus : public QObject {
    Q_OBJECT
public:
    ConsoleMenus(QMainWindow& frame, frmMain& window, Clock& clock, MessageSink& messages,
                 SettingsStore& settings, const MenuServices& services);
    ~ConsoleMenus() override;

    ModuleOperation& operation() const { return *operation_; }
    ConfigCommands& configCommands() const { return *config_; }
    TrendCommand& trend() const { return *trend_; }
    LogViewCommand& logView() const { return *logView_; }
    CommissioningLog& commissioningLog() const { return *commissioning_; }
    CalibrationCommand& calibration() const { return *calibration_; }
    RelayTestCommand& relayTest() const { return *relayTest_; }
    ReportCommand& report() const { return *report_; }
    // Brings every entry's enabled state up to date.
    void UpdateStates();

private:
    QAction* AddAction(QMenu* menu, const char* name, const QKeySequence& shortcut);
    // 语言 / Language: shows the window in `language` at once and keeps the
    // choice for the next start.
    void ChooseLanguage(Language language);
    void SaveMonitorLog();
    void RefreshPorts();
    void ShowManual();
    void ShowAbout();

    QMainWindow& frame_;
    frmMain& window_;
    MessageSink& messages_;
    SettingsStore& settings_;
    MenuServices services_;
    ModuleOperation* operation_;
    ConfigCommands* config_;
    TrendCommand* trend_;
    LogViewCommand* logView_;
    CommissioningLog* commissioning_;
    CalibrationCommand* calibration_;
    RelayTestCommand* relayTest_;
    ReportCommand* report_;
    QAction* saveConfig_ = nullptr;
    QAction* reportAction_ = nullptr;
    QAction* calibrate_ = nullptr;
    QAction* testRelays_ = nullptr;
    QAction* compareConfig_ = nullptr;
    QAction* restoreConfig_ = nullptr;
    QAction* autoDetect_ = nullptr;
    QAction* refreshPorts_ = nullptr;
    QAction* trendAction_ = nullptr;
    QPointer<QDialog> manual_;
    QPointer<QDialog> about_;
};

}  // namespace tq
