#include "app/consolemenus.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/configcommands.h"
#include "app/moduleoperation.h"
#include "app/portlistrefresh.h"
#include "app/trendcommand.h"
#include "console/frmmain.h"
#include "console/monitorbox.h"
#include "console/portpanel.h"
#include "platform/appinfo.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"

namespace tq {

namespace {

QPushButton* PortButton(const frmMain& window, const char* name) {
    return window.portPanel().findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

ConsoleMenus::ConsoleMenus(QMainWindow& frame, frmMain& window, Clock& clock, MessageSink& messages,
                           const MenuServices& services)
    : QObject(&frame),
      frame_(frame),
      window_(window),
      messages_(messages),
      services_(services),
      operation_(new ModuleOperation(window, clock, messages, this)),
      config_(new ConfigCommands(window, *operation_, services.files, services.questions, messages,
                                 this)),
      trend_(new TrendCommand(window, clock, messages, this)) {
    setObjectName(QStringLiteral("ConsoleMenus"));
    QMenuBar* bar = frame_.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    saveConfig_ = AddAction(file, "actSaveConfig", QStringLiteral("保存模块配置…"),
                            QKeySequence(Qt::CTRL | Qt::Key_S));
    compareConfig_ = AddAction(file, "actCompareConfig", QStringLiteral("比较模块配置…"),
                               QKeySequence(Qt::CTRL | Qt::Key_D));
    restoreConfig_ = AddAction(file, "actRestoreConfig", QStringLiteral("恢复模块配置…"),
                               QKeySequence(Qt::CTRL | Qt::Key_R));
    file->addSeparator();
    QAction* saveLog = AddAction(file, "actSaveMonitorLog", QStringLiteral("保存监视记录…"),
                                 QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    QAction* exit =
        AddAction(file, "actExit", QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* tools = bar->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    tools->setToolTipsVisible(true);
    autoDetect_ = AddAction(tools, "actAutoDetect", QStringLiteral("自动查找"),
                            QKeySequence(Qt::CTRL | Qt::Key_F));
    refreshPorts_ = AddAction(tools, "actRefreshPorts", QStringLiteral("刷新串口列表"),
                              QKeySequence(Qt::Key_F5));
    tools->addSeparator();
    trendAction_ = AddAction(tools, "actTrend", QStringLiteral("温度曲线…"),
                             QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* manual =
        AddAction(help, "actManual", QStringLiteral("使用说明"), QKeySequence(Qt::Key_F1));
    QAction* about = AddAction(help, "actAbout", QStringLiteral("关于"), QKeySequence());

    connect(saveConfig_, &QAction::triggered, config_, &ConfigCommands::SaveConfig);
    connect(compareConfig_, &QAction::triggered, config_, &ConfigCommands::CompareConfig);
    connect(restoreConfig_, &QAction::triggered, config_, &ConfigCommands::RestoreConfig);
    connect(saveLog, &QAction::triggered, this, &ConsoleMenus::SaveMonitorLog);
    connect(exit, &QAction::triggered, &frame_, &QWidget::close);
    // Exactly what a press of Command1 runs; a disabled button does nothing.
    connect(autoDetect_, &QAction::triggered, this,
            [this] { window_.portPanel().Command1()->click(); });
    connect(refreshPorts_, &QAction::triggered, this, &ConsoleMenus::RefreshPorts);
    connect(trendAction_, &QAction::triggered, this, [this] {
        if (trendAction_->isEnabled()) trend_->open();
    });
    connect(manual, &QAction::triggered, this, &ConsoleMenus::ShowManual);
    connect(about, &QAction::triggered, this, &ConsoleMenus::ShowAbout);

    // The states follow the port panel's buttons and the operation.
    for (const char* name : {"Command1", "cmdClosePort", "cmdOpenPort"})
        if (QPushButton* button = PortButton(window_, name)) button->installEventFilter(this);
    window_.portPanel().ComboPort()->installEventFilter(this);
    connect(&window_.portPanel(), &PortPanel::PortStateChanged, this, &ConsoleMenus::UpdateStates);
    connect(operation_, &ModuleOperation::runningChanged, this, &ConsoleMenus::UpdateStates);
    connect(trend_, &TrendCommand::holdingChanged, this, &ConsoleMenus::UpdateStates);
    for (QMenu* menu : {file, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &ConsoleMenus::UpdateStates);
    UpdateStates();
}

ConsoleMenus::~ConsoleMenus() = default;

QAction* ConsoleMenus::AddAction(QMenu* menu, const char* name, const QString& text,
                                 const QKeySequence& shortcut) {
    auto* action = new QAction(text, &frame_);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

bool ConsoleMenus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ToolTipChange)
        UpdateStates();
    return QObject::eventFilter(watched, event);
}

void ConsoleMenus::UpdateStates() {
    // The trend holds the link like an operation, but the buttons still work.
    const bool running = operation_->isRunning() || trend_->isHolding();
    const QPushButton* close = PortButton(window_, "cmdClosePort");
    const QPushButton* command1 = window_.portPanel().Command1();
    const bool portOpen = window_.oComm().PortOpen() && close && close->isEnabled();
    for (QAction* action : {saveConfig_, compareConfig_, restoreConfig_, trendAction_})
        action->setEnabled(portOpen && !running);
    autoDetect_->setEnabled(command1->isEnabled() && !running);
    autoDetect_->setToolTip(command1->toolTip());
    // Not while a scan holds the port either: its button is off meanwhile.
    refreshPorts_->setEnabled(!portOpen && window_.portPanel().ComboPort()->isEnabled() &&
                              command1->isEnabled() && !running);
}

void ConsoleMenus::SaveMonitorLog() {
    const QString title = QStringLiteral("保存监视记录");
    const QString path =
        services_.files.saveFileName(title, QStringLiteral("tq7420-monitor.txt"),
                                     QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    const QStringList lines = window_.monitor().TimedLines();
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const QString& line : lines) {
        if (!ok) break;
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        ok = file.write(bytes) == bytes.size();
    }
    if (!ok || !file.commit()) {
        messages_.show(QStringLiteral("无法写入文件 %1").arg(path), title, MessageIcon::Warning);
        return;
    }
    messages_.show(QStringLiteral("监视记录已保存到 %1（%2 行）")
                       .arg(QFileInfo(path).fileName())
                       .arg(lines.size()),
                   title, MessageIcon::Information);
}

void ConsoleMenus::RefreshPorts() {
    if (!refreshPorts_->isEnabled()) return;
    RefreshPortList(window_, messages_);
    UpdateStates();
}

void ConsoleMenus::ShowManual() {
    if (manual_) {
        manual_->raise();
        manual_->activateWindow();
        return;
    }
    auto* dialog = new QDialog(&window_);
    dialog->setObjectName(QStringLiteral("ManualDialog"));
    dialog->setWindowTitle(QStringLiteral("使用说明"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QTextBrowser(dialog);
    text->setObjectName(QStringLiteral("txtManual"));
    QFile file(QStringLiteral(":/manual/manual.html"));
    if (file.open(QIODevice::ReadOnly)) text->setHtml(QString::fromUtf8(file.readAll()));
    layout->addWidget(text);
    dialog->resize(560, 520);
    manual_ = dialog;
    dialog->show();
}

void ConsoleMenus::ShowAbout() {
    QStringList ports;
    for (int port = PortMap::LowestPort; port <= PortMap::HighestPort; ++port) {
        const QString device = window_.oComm().DeviceName(port);
        if (!device.isEmpty()) ports << PortMap::portName(port) + QLatin1Char('=') + device;
    }
    const QString text =
        QStringLiteral("%1 版本 %2\r\n\r\n端口映射：%3\r\n\r\n设置文件：%4")
            .arg(ApplicationTitle(), ProgramVersion(),
                 ports.isEmpty() ? QStringLiteral("（无）") : ports.join(QStringLiteral("; ")),
                 services_.settingsPath.isEmpty() ? QStringLiteral("（无）")
                                                  : services_.settingsPath);
    messages_.show(text, QStringLiteral("关于"), MessageIcon::Information);
}

}  // namespace tq
