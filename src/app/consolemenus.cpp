/*
 * Fills the frame's menu bar and ties each entry to the command behind it. Captions are set in a
 * callback given to KeepTranslated, so that they follow the language, while UpdateStates decides
 * which entries are enabled, from the window, the module operation and the trend. It runs on
 * signals from these three, before a menu opens and after a port refresh. The manual and the About
 * box are kept to one window each: asking again raises the open one.
 */
#include "app/consolemenus.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <tuple>

#include "app/aboutdialog.h"
#include "app/translations.h"
#include "commands/configcommands.h"
#include "commands/logviewcommand.h"
#include "commands/moduleoperation.h"
#include "commands/portlistrefresh.h"
#include "commands/trendcommand.h"
#include "console/frmmain.h"
#include "console/monitorbox.h"
#include "console/screenfit.h"
#include "platform/appinfo.h"
#include "platform/filedialogs.h"
#include "platform/filesave.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "serial/ccomm.h"
#include "serial/portmap.h"

namespace tq {

// config_ is built from *operation_, so operation_ must be declared before it in the class:
// members are initialised in the order of their declaration, whatever the order written here.
ConsoleMenus::ConsoleMenus(QMainWindow& frame, frmMain& window, Clock& clock, MessageSink& messages,
                           SettingsStore& settings, const MenuServices& services)
    : QObject(&frame),
      frame_(frame),
      window_(window),
      messages_(messages),
      settings_(settings),
      services_(services),
      operation_(new ModuleOperation(window, clock, messages, this)),
      config_(new ConfigCommands(window, *operation_, services.files, services.questions, messages,
                                 this)),
      trend_(new TrendCommand(window, clock, messages, services.files, this)),
      logView_(new LogViewCommand(window, services.files, messages, this)) {
    setObjectName(QStringLiteral("ConsoleMenus"));
    QMenuBar* bar = frame_.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = bar->addMenu(QString());
    file->setObjectName(QStringLiteral("mnuFile"));
    // The entries kept in members are those that UpdateStates enables and disables; the ones in
    // local variables are not switched off here.
    saveConfig_ = AddAction(file, "actSaveConfig", QKeySequence(Qt::CTRL | Qt::Key_S));
    compareConfig_ = AddAction(file, "actCompareConfig", QKeySequence(Qt::CTRL | Qt::Key_D));
    restoreConfig_ = AddAction(file, "actRestoreConfig", QKeySequence(Qt::CTRL | Qt::Key_R));
    file->addSeparator();
    QAction* saveLog = AddAction(file, "actSaveMonitorLog", QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    QAction* exit = AddAction(file, "actExit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* tools = bar->addMenu(QString());
    tools->setObjectName(QStringLiteral("mnuTools"));
    // QMenu shows no tooltips for its entries by default, and two entries of this menu are given
    // one.
    tools->setToolTipsVisible(true);
    autoDetect_ = AddAction(tools, "actAutoDetect", QKeySequence(Qt::CTRL | Qt::Key_F));
    refreshPorts_ = AddAction(tools, "actRefreshPorts", QKeySequence(Qt::Key_F5));
    tools->addSeparator();
    trendAction_ = AddAction(tools, "actTrend", QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction* viewLog = AddAction(tools, "actViewLog", QKeySequence(Qt::CTRL | Qt::Key_O));

    // Named in both languages, so that either reader finds it; so are its entries.
    QMenu* language = bar->addMenu(QStringLiteral("语言 / Language"));
    language->setObjectName(QStringLiteral("mnuLanguage"));
    auto* languages = new QActionGroup(this);
    languages->setExclusive(true);
    for (const auto& [name, text, choice] :
         {std::tuple{"actLanguageChinese", QStringLiteral("中文"), Language::Chinese},
          std::tuple{"actLanguageEnglish", QStringLiteral("English"), Language::English}}) {
        QAction* action = AddAction(language, name, QKeySequence());
        action->setText(text);
        action->setCheckable(true);
        // Ticks the language in force at the start. The connection below uses triggered, which
        // setChecked does not emit, so nothing is applied or stored while the menu is being built.
        action->setChecked(CurrentLanguage() == choice);
        languages->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { ChooseLanguage(choice); });
    }

    QMenu* help = bar->addMenu(QString());
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* manual = AddAction(help, "actManual", QKeySequence(Qt::Key_F1));
    QAction* about = AddAction(help, "actAbout", QKeySequence());

    // The local pointers are copied, since the callback can run after this constructor has
    // returned, when references to them would dangle. UpdateStates is part of it because the
    // tooltip of 自动查找 comes from the window's hint and has to be fetched anew with the other
    // texts.
    KeepTranslated(this, [=, this] {
        file->setTitle(tr("文件(&F)"));
        saveConfig_->setText(tr("保存模块配置…"));
        compareConfig_->setText(tr("比较模块配置…"));
        restoreConfig_->setText(tr("恢复模块配置…"));
        saveLog->setText(tr("保存监视记录…"));
        exit->setText(tr("退出"));
        tools->setTitle(tr("工具(&T)"));
        autoDetect_->setText(tr("自动查找"));
        refreshPorts_->setText(tr("刷新串口列表"));
        trendAction_->setText(tr("温度曲线…"));
        viewLog->setText(tr("查看记录…"));
        viewLog->setToolTip(tr("在曲线中查看 tq7420ctl log --csv 或记录CSV 写下的温度记录"));
        help->setTitle(tr("帮助(&H)"));
        manual->setText(tr("使用说明"));
        about->setText(tr("关于"));
        UpdateStates();
    });

    connect(saveConfig_, &QAction::triggered, config_, &ConfigCommands::SaveConfig);
    connect(compareConfig_, &QAction::triggered, config_, &ConfigCommands::CompareConfig);
    connect(restoreConfig_, &QAction::triggered, config_, &ConfigCommands::RestoreConfig);
    connect(saveLog, &QAction::triggered, this, &ConsoleMenus::SaveMonitorLog);
    // Leaves by way of the frame's closeEvent, as the title bar's button does; ConsoleMainWindow
    // closes its client there.
    connect(exit, &QAction::triggered, &frame_, &QWidget::close);
    // Exactly what a press of Command1 runs; a disabled button does nothing.
    connect(autoDetect_, &QAction::triggered, this, [this] { window_.PressAutoDetect(); });
    connect(refreshPorts_, &QAction::triggered, this, &ConsoleMenus::RefreshPorts);
    connect(trendAction_, &QAction::triggered, this, [this] {
        if (trendAction_->isEnabled()) trend_->open();
    });
    // A file viewer: no port, no line, whatever the window is doing.
    connect(viewLog, &QAction::triggered, logView_, &LogViewCommand::open);
    connect(manual, &QAction::triggered, this, &ConsoleMenus::ShowManual);
    connect(about, &QAction::triggered, this, &ConsoleMenus::ShowAbout);

    // The states follow the window's and the operation's.
    connect(&window_, &frmMain::StatesChanged, this, &ConsoleMenus::UpdateStates);
    connect(operation_, &ModuleOperation::runningChanged, this, &ConsoleMenus::UpdateStates);
    connect(trend_, &TrendCommand::holdingChanged, this, &ConsoleMenus::UpdateStates);
    // Catches what has changed without a signal before the entries are seen. A shortcut opens no
    // menu, so for shortcuts the signals above have to keep the states right.
    for (QMenu* menu : {file, tools, language, help})
        connect(menu, &QMenu::aboutToShow, this, &ConsoleMenus::UpdateStates);
    UpdateStates();
}

ConsoleMenus::~ConsoleMenus() = default;

// The action belongs to the frame, not to this object, and so outlives it when ConsoleMainWindow
// deletes the menus first. The text is left to the caller or the translation callback; an empty
// shortcut means no key.
QAction* ConsoleMenus::AddAction(QMenu* menu, const char* name, const QKeySequence& shortcut) {
    auto* action = new QAction(&frame_);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

// Works out the states from scratch, so it can be called as often as wanted once the members
// exist. With the port open and the trend holding the link, running is true and all six entries go
// off; when the trend lets go, the four that need the port come back, and the other two follow the
// window's own answers.
void ConsoleMenus::UpdateStates() {
    // The trend holds the link like an operation, but the buttons still work.
    const bool running = operation_->isRunning() || trend_->isHolding();
    const bool portOpen = window_.PortOpenFromPanel();
    for (QAction* action : {saveConfig_, compareConfig_, restoreConfig_, trendAction_})
        action->setEnabled(portOpen && !running);
    autoDetect_->setEnabled(window_.AutoDetectAvailable() && !running);
    autoDetect_->setToolTip(window_.AutoDetectHint());
    // Not while a scan holds the port either: its button is off meanwhile.
    refreshPorts_->setEnabled(window_.PortListAvailable() && !running);
}

void ConsoleMenus::SaveMonitorLog() {
    const QString title = tr("保存监视记录");
    const QString path = services_.files.saveFileName(title, QStringLiteral("tq7420-monitor.txt"),
                                                      tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    const QStringList lines = window_.monitor().TimedLines();
    QByteArray bytes;
    // Each line, the last one too, ends in a line feed. An empty log gives an empty file, which is
    // still reported as saved, with 0 lines.
    for (const QString& line : lines) bytes += (line + QLatin1Char('\n')).toUtf8();
    if (const std::optional<FileProblem> problem = SaveWholeFile(path, bytes)) {
        messages_.show(
            tr("无法写入文件 %1：%2\r\n原有文件未改动").arg(path, problem->windowReason()), title,
            MessageIcon::Warning);
        return;
    }
    messages_.show(
        tr("监视记录已保存到 %1（%2 行）").arg(QFileInfo(path).fileName()).arg(lines.size()), title,
        MessageIcon::Information);
}

void ConsoleMenus::ChooseLanguage(Language language) {
    // Only the texts change: the window's state, the port and the monitor stay.
    if (!ApplyLanguage(language)) return;
    // Reached only when ApplyLanguage has returned true, so a choice that was not applied is not
    // remembered.
    StoreLanguage(settings_, language);
}

void ConsoleMenus::RefreshPorts() {
    if (!refreshPorts_->isEnabled()) return;
    RefreshPortList(window_, messages_);
    UpdateStates();
}

void ConsoleMenus::ShowManual() {
    // Relies on manual_ turning null when the closed dialog deletes itself, as a QPointer does; a
    // plain pointer would dangle here. The same holds for about_ in ShowAbout.
    if (manual_) {
        manual_->raise();
        manual_->activateWindow();
        return;
    }
    auto* dialog = new QDialog(&window_);
    dialog->setObjectName(QStringLiteral("ManualDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QTextBrowser(dialog);
    text->setObjectName(QStringLiteral("txtManual"));
    // The manual in the window's language, also after a switch of it.
    KeepTranslated(dialog, [dialog, text] {
        dialog->setWindowTitle(tr("使用说明"));
        QFile file(CurrentLanguage() == Language::English
                       ? QStringLiteral(":/manual/manual_en.html")
                       : QStringLiteral(":/manual/manual.html"));
        // If the page cannot be opened, the text stays as it was: empty in a new window, in the
        // former language after a switch.
        if (file.open(QIODevice::ReadOnly)) text->setHtml(QString::fromUtf8(file.readAll()));
    });
    layout->addWidget(text);
    dialog->resize(640, 560);
    FitToScreen(*dialog, window_.screen());
    manual_ = dialog;
    dialog->show();
}

void ConsoleMenus::ShowAbout() {
    if (about_) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    QStringList ports;
    // One line for each port that has a device, in the form COM3=/dev/ttyUSB0; both bounds are
    // included, and ports without a device are passed over. The list is a snapshot: an About box
    // already open keeps the map it was made with.
    for (int port = PortMap::LowestPort; port <= PortMap::HighestPort; ++port) {
        const QString device = window_.oComm().DeviceName(port);
        if (!device.isEmpty()) ports << PortMap::portName(port) + QLatin1Char('=') + device;
    }
    auto* dialog = new AboutDialog(ports, services_.settingsPath, &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The About box just signals the wish; the manual is opened here, so that the button and the
    // menu entry share one window.
    connect(dialog, &AboutDialog::manualRequested, this, &ConsoleMenus::ShowManual);
    about_ = dialog;
    dialog->show();
}

}  // namespace tq
