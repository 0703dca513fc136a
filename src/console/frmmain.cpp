/*
 * Builds the console's window and wires its parts around one serial port object. Load creates the
 * port object, the reply dispatcher, the line arbiter, the command sender and the panels in that
 * order, because the later ones take references to the earlier. Commands go out through the
 * sender, and the dispatcher's signal that a request has ended gives the line back to the arbiter.
 * Closing or destroying the window runs one shared unload, after which the destructor takes the
 * parts down before the port object.
 */
#include "console/frmmain.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "console/channelconfigpanel.h"
#include "console/channeltemperaturepanel.h"
#include "console/commandsender.h"
#include "console/fonts.h"
#include "console/linearbiter.h"
#include "console/modulesettingspanel.h"
#include "console/monitorbox.h"
#include "console/portpanel.h"
#include "console/relaypanel.h"
#include "console/replydispatcher.h"
#include "console/stationbox.h"
#include "console/windowicon.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "serial/ccomm.h"

namespace tq {

// BuildWindow comes before Load because Load hands the station box and the monitor on by
// reference. The timers come before both: Load passes them to the port object and the dispatcher.
frmMain::frmMain(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      services_(services) {
    setObjectName(QStringLiteral("frmMain"));
    timerPCComm_ = services_.clock.createTimer();
    timerPCComm_->setObjectName(QStringLiteral("timerPCComm"));
    timer1_ = services_.clock.createTimer();
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(ReplyDispatcher::ReplyWaitMs);
    noReplyTimer_ = services_.clock.createTimer();
    noReplyTimer_->setObjectName(QStringLiteral("NoReplyTimer"));
    BuildWindow();
    Load();
}

frmMain::~frmMain() {
    // Does nothing when closeEvent has already unloaded. The deletes below are explicit because Qt
    // would otherwise delete the children in the base class destructor, after the unique_ptr
    // members they refer to are gone.
    Unload();
    // The panels and the dispatcher refer to the serial port object: they go first.
    delete relays_;
    delete channelConfig_;
    delete channelTemperatures_;
    delete moduleSettings_;
    delete portPanel_;
    // Its clients' leases may still end: the arbiter goes before the chain it writes.
    arbiter_.reset();
    delete dispatcher_;
    oComm_.reset();
}

void frmMain::BuildWindow() {
    KeepTranslated(this, [this] {
        setWindowTitle(tr("TQ7420 调试软件 ") + MakerWebAddress() + QStringLiteral(" V1.0"));
    });
    setFixedSize(ClientWidth, ClientHeight);
    setFont(WindowFont());
    setWindowIcon(ConsoleWindowIcon());

    auto* title = new QLabel(this);
    KeepTranslated(title, [title] { title->setText(tr("TQ7420调试软件")); });
    title->setObjectName(QStringLiteral("Label5"));
    title->setGeometry(15, 8, 680, 41);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(SongTi(27.75, true));
    title->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));

    stationBox_ = new StationBox(this);
    stationBox_->setGeometry(368, 72, 65, 54);

    txtMonitor_ = new MonitorBox(this);
    txtMonitor_->setGeometry(16, 536, 670, 107);
    auto* clr = new QPushButton(QStringLiteral("CLR"), this);
    clr->setObjectName(QStringLiteral("Command23"));
    // The button spans y 528 to 550 and the monitor starts at 536, so they share 14 pixels.
    clr->setGeometry(608, 528, 55, 22);
    clr->raise();  // its lower part lies over the monitor box's top edge
    connect(clr, &QPushButton::clicked, txtMonitor_, &MonitorBox::ClearToSpace);
}

void frmMain::Load() {
    txtMonitor_->SetAllowMonitor(true);
    // The idle auto-detect engine, before the serial port object.
    if (services_.hooks.load) services_.hooks.load(*this);
    oComm_ = std::make_unique<cComm>(services_.serial, services_.clock);
    oComm_->InitObject(timerPCComm_.get());

    dispatcher_ = new ReplyDispatcher(*oComm_, *timer1_, *noReplyTimer_, *txtMonitor_, this);
    arbiter_ = std::make_unique<LineArbiter>(*oComm_, *dispatcher_);
    // The window's turn lasts until this signal comes; without it, a scan or an operation would go
    // on waiting behind a request already answered.
    connect(dispatcher_, &ReplyDispatcher::RequestEnded, arbiter_.get(),
            &LineArbiter::windowRequestEnded);
    connect(arbiter_.get(), &LineArbiter::holderChanged, this, &frmMain::StatesChanged);
    sender_ = std::make_unique<CommandSender>(*oComm_, *dispatcher_, *arbiter_, *txtMonitor_,
                                              services_.messages);
    panelContext_ = std::make_unique<PanelContext>(
        PanelContext{*stationBox_, *sender_, *dispatcher_, services_.messages});

    portPanel_ = new PortPanel(*oComm_, services_.settings, services_.messages, this);
    portPanel_->setGeometry(16, 56, 254, 73);
    connect(portPanel_->Command1(), &QPushButton::clicked, this, &frmMain::AutoDetectPressed);
    // A port just opened starts with nothing from before: neither what the
    // driver still holds nor what was collected before an earlier close.
    connect(portPanel_, &PortPanel::PortStateChanged, this, [this] {
        // The signal comes for a close too, hence the check. Qt calls slots in the order of
        // connection, so StatesChanged, connected next, goes out after the old input is gone.
        if (oComm_->PortOpen()) oComm_->DiscardInput();
    });
    connect(portPanel_, &PortPanel::PortStateChanged, this, &frmMain::StatesChanged);
    connect(portPanel_, &PortPanel::ButtonStatesChanged, this, &frmMain::StatesChanged);
    moduleSettings_ = new ModuleSettingsPanel(*this, *panelContext_);
    channelTemperatures_ = new ChannelTemperaturePanel(*this, *panelContext_);
    channelConfig_ = new ChannelConfigPanel(*this, *panelContext_);
    relays_ = new RelayPanel(*this, *panelContext_);
    // Children made later lie over earlier ones, so both are lifted above the panels. The monitor
    // goes first; in the other order it would cover the button's lower edge.
    txtMonitor_->raise();
    findChild<QPushButton*>(QStringLiteral("Command23"))->raise();

    // After every panel: their fonts follow the language from now on.
    FollowLanguageFonts(this);
    portPanel_->Load();
}

void frmMain::Unload() {
    // closeEvent and the destructor both come here; the flag keeps the unload hook from running
    // twice.
    if (unloaded_) return;
    unloaded_ = true;
    oComm_->CloseComm();
    if (services_.hooks.unload) services_.hooks.unload();
}

bool frmMain::AllowMonitor() const {
    return txtMonitor_->AllowMonitor();
}
qint32 frmMain::PendingReply() const {
    return dispatcher_->PendingReply();
}
void frmMain::SetPendingReply(qint32 code) {
    dispatcher_->SetPendingReply(code);
}
void frmMain::SendCommand(const QString& text) {
    sender_->SendCommand(text);
}
void frmMain::AppendMonitor(const QString& text) {
    txtMonitor_->AppendMonitor(text);
}

// The port is checked first, so a closed port brings its own message whatever the station box
// holds. The station arrives as hexadecimal text: "1F" becomes 31.
std::optional<frmMain::Target> frmMain::TargetOrRefuse() const {
    if (!oComm_->PortOpen()) {
        services_.messages.show(PortClosedText(), ApplicationTitle(), MessageIcon::Information);
        return std::nullopt;
    }
    const std::optional<QString> station = panelContext_->StationByteOrRefuse();
    if (!station) return std::nullopt;
    Target target;
    target.port = portPanel_->ChosenPortText();
    target.baud = portPanel_->ChosenRate();
    target.station = station->toInt(nullptr, 16);
    return target;
}
bool frmMain::PortOpenFromPanel() const {
    return oComm_->PortOpen() && portPanel_->ClosableHere();
}
bool frmMain::AutoDetectAvailable() const {
    return portPanel_->Command1()->isEnabled();
}
QString frmMain::AutoDetectHint() const {
    return portPanel_->Command1()->toolTip();
}
void frmMain::PressAutoDetect() {
    portPanel_->Command1()->click();
}
bool frmMain::PortListAvailable() const {
    return !PortOpenFromPanel() && portPanel_->PortChoiceEnabled() && AutoDetectAvailable();
}
int frmMain::ChosenModel() const {
    return channelConfig_->ChosenModel();
}
// The port object outlives the close and goes with the window itself, so oComm() still refers to a
// live object on a closed window.
void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void frmMain::showEvent(QShowEvent* event) {
    // Inside a frame with a menu bar the frame centres itself.
    if (!centred_ && isWindow()) {
        // Done once: a window hidden and shown again stays where the user moved it.
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            // The rectangle includes the title bar, and move() takes the frame's corner as well: a
            // frame 700 pixels high in 1040 available ones starts about 170 down.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

}  // namespace tq
