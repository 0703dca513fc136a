#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "console/panelcontext.h"

class QLabel;
class QPushButton;

namespace tq {

class Clock;
class CommandSender;
class MessageSink;
class ChannelConfigPanel;
class ChannelTemperaturePanel;
class ModuleSettingsPanel;
class MonitorBox;
class PortPanel;
class RelayPanel;
class ReplyDispatcher;
class SerialLibrary;
class SettingsStore;
class StationBox;
class Timer;
class cComm;

class frmMain;

// What a layer above the window attaches to its load and unload: the window
// calls them exactly where it creates and releases its auto-detect engine.
struct WindowHooks {
    // At load, before the serial port object is made.
    std::function<void(frmMain&)> load;
    // At unload, after the port has been closed and before the port object goes.
    std::function<void()> unload;
};

// What the main window is built on; tests hand in fakes.
struct ConsoleServices {
    SerialLibrary& serial;
    Clock& clock;
    SettingsStore& settings;
    MessageSink& messages;
    WindowHooks hooks = {};
};

// The console's working window: the port panel, the parameter panels and the
// monitor log. Owns the serial port object for its whole life. Constructing
// it runs its load; closing it runs its unload.
class frmMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 716;
    static constexpr int ClientHeight = 653;

    explicit frmMain(const ConsoleServices& services, QWidget* parent = nullptr);
    ~frmMain() override;

    // Frames are logged only while this is true; set at load.
    bool AllowMonitor() const;

    cComm& oComm() const { return *oComm_; }
    Timer& Timer1() const { return *timer1_; }
    Timer& timerPCComm() const { return *timerPCComm_; }
    qint32 PendingReply() const;
    void SetPendingReply(qint32 code);

    void SendCommand(const QString& text);
    void AppendMonitor(const QString& text);
    void SetButtonState();

    // A long operation above the window holds the link: the window's buttons
    // refuse to send meanwhile.
    void SetOperationRunning(bool running);
    bool OperationRunning() const;

    PortPanel& portPanel() const { return *portPanel_; }
    StationBox& stationBox() const { return *stationBox_; }
    MonitorBox& monitor() const { return *txtMonitor_; }
    ReplyDispatcher& dispatcher() const { return *dispatcher_; }
    CommandSender& sender() const { return *sender_; }
    ModuleSettingsPanel& moduleSettings() const { return *moduleSettings_; }

signals:
    // `Command1` was pressed: the auto-detect command above the window runs.
    void AutoDetectPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void Load();
    void Unload();

    ConsoleServices services_;
    std::unique_ptr<Timer> timerPCComm_;
    std::unique_ptr<Timer> timer1_;
    std::unique_ptr<Timer> noReplyTimer_;
    std::unique_ptr<cComm> oComm_;
    std::unique_ptr<CommandSender> sender_;
    std::unique_ptr<PanelContext> panelContext_;
    ReplyDispatcher* dispatcher_ = nullptr;
    MonitorBox* txtMonitor_ = nullptr;
    StationBox* stationBox_ = nullptr;
    PortPanel* portPanel_ = nullptr;
    ModuleSettingsPanel* moduleSettings_ = nullptr;
    ChannelTemperaturePanel* channelTemperatures_ = nullptr;
    ChannelConfigPanel* channelConfig_ = nullptr;
    RelayPanel* relays_ = nullptr;
    bool unloaded_ = false;
    bool centred_ = false;
};

}  // namespace tq
