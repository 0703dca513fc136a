#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "console/panelcontext.h"

class QLabel;
class QPushButton;

namespace tq {

class Clock;
class CommandSender;
class MessageSink;
class ChannelConfigPanel;
class LineArbiter;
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
    qint32 PendingReply() const;
    void SetPendingReply(qint32 code);

    void SendCommand(const QString& text);
    void AppendMonitor(const QString& text);

    // What the features above the window use instead of its widgets.

    // Who may talk on the line: every client of the line asks here.
    LineArbiter& arbiter() const { return *arbiter_; }
    // Where a feature above the window addresses the module.
    struct Target {
        QString port;  // as the port list names it: "COM3"
        qint32 baud = 9600;
        int station = 1;
    };
    // The port's entry, the PC's baud rate and the station in the station
    // box; nothing when the port is closed or the station box holds no
    // station, after the window's own message for it.
    std::optional<Target> TargetOrRefuse() const;
    // The port is open from the port panel (not by an auto-detect scan).
    bool PortOpenFromPanel() const;
    // Auto-detect can start now, and what its button's tooltip says.
    bool AutoDetectAvailable() const;
    QString AutoDetectHint() const;
    // Runs exactly what a press of the auto-detect button runs; nothing when
    // the button is disabled.
    void PressAutoDetect();
    // The port list can be read again now.
    bool PortListAvailable() const;
    // The model chosen in 型号选择, -1 for none.
    int ChosenModel() const;

    PortPanel& portPanel() const { return *portPanel_; }
    MonitorBox& monitor() const { return *txtMonitor_; }
    ReplyDispatcher& dispatcher() const { return *dispatcher_; }
    ModuleSettingsPanel& moduleSettings() const { return *moduleSettings_; }

signals:
    // `Command1` was pressed: the auto-detect command above the window runs.
    void AutoDetectPressed();
    // The port panel's states changed (the port opened or closed, a button
    // was enabled or disabled), or the line changed hands.
    void StatesChanged();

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
    std::unique_ptr<LineArbiter> arbiter_;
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
