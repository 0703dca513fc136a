/*
 * Puts the module-wide settings on the window and turns button presses into requests to the
 * station in the station box. A read names a reply code; when the answer comes, the dispatcher
 * runs the decode registered under that code, which fills the control. Lists work by position: the
 * row number is the register's code in both directions. Writes of settings and the restart have no
 * decode here, while the communication reset sets a code of its own so that its echo can be
 * confirmed.
 */
#include "console/modulesettingspanel.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "console/commandsender.h"
#include "console/controls.h"
#include "console/fonts.h"
#include "console/panelcontext.h"
#include "console/replydispatcher.h"
#include "platform/language.h"
#include "protocol/baudrates.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"

namespace tq {

// The window is the parent of the panel and of its controls. The registered decodes keep a pointer
// to this panel, so it has to live as long as replies are dispatched.
ModuleSettingsPanel::ModuleSettingsPanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    BuildControls(window);
    RegisterDecodes();
}

void ModuleSettingsPanel::BuildControls(QWidget& window) {
    auto* restart = MakeButton(&window, "Command38", {}, {440, 80, 89, 41});
    // "复位通信参数" in two lines: at 9 pt it is one pixel too wide for one line
    // of the 73-pixel button, which is high enough for two.
    auto* reset = MakeButton(&window, "Command12", {}, {536, 80, 73, 41});
    reset->setFont(SongTi(9));

    QGroupBox* id = MakeGroup(&window, {}, {16, 144, 209, 54});
    randomId_ = MakeBox(id, "random_ID", {7, 21, 113, 25});
    auto* readId = MakeButton(id, "Command29", {}, {135, 21, 57, 25});

    QGroupBox* address = MakeGroup(&window, {}, {16, 208, 209, 57});
    auto* setAddress = MakeButton(address, "Command21", {}, {8, 24, 57, 25});
    fhGPRSaddr_ = MakeBox(address, "fhGPRSaddr", {72, 24, 57, 25}, QStringLiteral("1~254"));
    auto* readAddress = MakeButton(address, "Command20", {}, {144, 24, 57, 25});

    QGroupBox* baud = MakeGroup(&window, {}, {16, 272, 209, 57});
    auto* setBaud = MakeButton(baud, "Command6", {}, {8, 24, 49, 25});
    // SetList sends the row number and a reply selects by it, so the order of a list's texts is
    // part of the protocol. In the stop bits list below, "2.0" is row 2 and is sent as 2.
    bt_ = MakeList(baud, "bt", {64, 24, 81, 22}, BaudRateTexts());
    auto* readBaud = MakeButton(baud, "Command7", {}, {152, 24, 49, 25});

    QGroupBox* stop = MakeGroup(&window, {}, {16, 336, 209, 57});
    auto* setStop = MakeButton(stop, "Command64", {}, {8, 24, 49, 25});
    usartStop_ = MakeList(stop, "usart_stop", {64, 24, 81, 22}, {"1.0", "1.5", "2.0"});
    auto* readStop = MakeButton(stop, "Command65", {}, {152, 24, 49, 25});

    QGroupBox* parity = MakeGroup(&window, {}, {16, 400, 209, 59});
    auto* setParity = MakeButton(parity, "Command60", {}, {8, 24, 49, 25});
    usartPs_ = MakeList(parity, "usart_PS", {64, 24, 81, 22}, {"NONE", "ODD", "EVEN"}, {});
    auto* readParity = MakeButton(parity, "Command55", {}, {152, 24, 49, 25});

    QGroupBox* device = MakeGroup(&window, {}, {240, 360, 185, 51});
    deviceTemp_ = MakeBox(device, "device_Temp", {7, 21, 105, 25});
    auto* readDevice = MakeButton(device, "Command37", {}, {120, 21, 57, 25});

    // The local pointers are captured by copy because the texts are set again on a language
    // switch, long after BuildControls has returned.
    KeepTranslated(this, [=, this] {
        restart->setText(tr("重启模块"));
        restart->setToolTip(tr("远程重启模块"));
        reset->setText(tr("复位\n通信参数"));
        reset->setToolTip(
            tr("在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1"));
        id->setTitle(tr("ID"));
        randomId_->setToolTip(tr("硬件随机编号"));
        address->setTitle(tr("站地址设置"));
        baud->setTitle(tr("波特率"));
        bt_->setToolTip(tr("PC端不支持43000 56000"));
        stop->setTitle(tr("停止位"));
        usartStop_->setToolTip(tr("PC端不支持1.5，可使用2.0停止位测试"));
        parity->setTitle(tr("校验"));
        device->setTitle(tr("设备温度"));
        deviceTemp_->setToolTip(tr("热电偶的冷端温度"));
        for (QPushButton* button : {setAddress, setBaud, setStop, setParity})
            button->setText(tr("设置"));
        for (QPushButton* button :
             {readId, readAddress, readBaud, readStop, readParity, readDevice})
            button->setText(tr("读取"));
    });

    // Makes the call that blanks a box, which Read hands to SendRead with the request. Blank means
    // a single space here, as in ClearForScan, not an empty text.
    const auto clearText = [](QLineEdit* box) {
        return [box] { box->setText(QStringLiteral(" ")); };
    };
    const auto clearList = [](QComboBox* list) { return [list] { list->setCurrentIndex(-1); }; };

    connect(readId, &QPushButton::clicked, this,
            [=, this] { Read(Reply::HardwareId, clearText(randomId_), RegisterId::HardwareId); });
    connect(readAddress, &QPushButton::clicked, this, [=, this] {
        Read(Reply::StationAddress, clearText(fhGPRSaddr_), RegisterId::StationAddress);
    });
    connect(readBaud, &QPushButton::clicked, this,
            [=, this] { Read(Reply::Baud, clearList(bt_), RegisterId::BaudCode); });
    connect(readStop, &QPushButton::clicked, this,
            [=, this] { Read(Reply::StopBits, clearList(usartStop_), RegisterId::StopBitsCode); });
    connect(readParity, &QPushButton::clicked, this,
            [=, this] { Read(Reply::Parity, clearList(usartPs_), RegisterId::ParityCode); });
    connect(readDevice, &QPushButton::clicked, this, [=, this] {
        Read(Reply::DeviceTemperature, clearText(deviceTemp_), RegisterId::DeviceTemperature);
    });

    connect(setBaud, &QPushButton::clicked, this, [this] { SetList(bt_, RegisterId::BaudCode); });
    connect(setStop, &QPushButton::clicked, this,
            [this] { SetList(usartStop_, RegisterId::StopBitsCode); });
    connect(setParity, &QPushButton::clicked, this,
            [this] { SetList(usartPs_, RegisterId::ParityCode); });
    connect(setAddress, &QPushButton::clicked, this, &ModuleSettingsPanel::SetStationAddress);
    connect(restart, &QPushButton::clicked, this, &ModuleSettingsPanel::Restart);
    connect(reset, &QPushButton::clicked, this, &ModuleSettingsPanel::ResetCommunication);

    // This signal also fires when code changes the row, so the guard is not limited to the user's
    // choices.
    connect(bt_, &QComboBox::currentIndexChanged, this, &ModuleSettingsPanel::GuardBaudSelection);
    bt_->installEventFilter(this);
}

// A decode runs later, when a frame is handled under its reply code. Where it fills a box, an
// empty optional from the helper leaves the text as it was; for a list the optional is passed on
// to SelectListPosition.
void ModuleSettingsPanel::RegisterDecodes() {
    ReplyDispatcher& dispatcher = context_.dispatcher;
    dispatcher.RegisterDecode(Reply::HardwareId, [this](const QByteArray& frame) {
        if (const auto word = UnsignedWordAt(frame, 3)) randomId_->setText(QString::number(*word));
    });
    dispatcher.RegisterDecode(Reply::StationAddress, [this](const QByteArray& frame) {
        if (const auto low = ListCodeAt(frame)) fhGPRSaddr_->setText(QString::number(*low));
    });
    dispatcher.RegisterDecode(Reply::DeviceTemperature, [this](const QByteArray& frame) {
        if (const auto text = TenthsTextAt(frame, 3, true)) ShowReading(deviceTemp_, *text);
    });
    dispatcher.RegisterDecode(
        Reply::Baud, [this](const QByteArray& f) { SelectListPosition(bt_, ListCodeAt(f)); });
    dispatcher.RegisterDecode(Reply::StopBits, [this](const QByteArray& f) {
        SelectListPosition(usartStop_, ListCodeAt(f));
    });
    dispatcher.RegisterDecode(Reply::Parity, [this](const QByteArray& f) {
        SelectListPosition(usartPs_, ListCodeAt(f));
    });
    dispatcher.RegisterDecode(Reply::CommReset, [this](const QByteArray& frame) {
        // The module echoes a single-register write: the key in bytes 4 and 5.
        const auto echoed = UnsignedWordAt(frame, 4);
        // Only an echo of the exact key counts as success; another value, or a frame with no word
        // there, brings no message.
        if (echoed && *echoed == CommResetKey) context_.Tell(tr("复位成功"));
    });
}

// The station is checked first: without one, the old value stays on the screen and nothing is
// sent.
void ModuleSettingsPanel::Read(qint32 code, const std::function<void()>& clearTarget,
                               RegisterId registerId) {
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendRead(code, clearTarget, ReadRequest(*station, registerId));
}

// The selection is checked before the station, so a press that lacks both is refused once, not
// twice.
void ModuleSettingsPanel::SetList(QComboBox* list, RegisterId registerId) {
    const auto position = context_.SelectionOrRefuse(list, ChooseFirstText());
    if (!position) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendWrite(
        WriteSingleRequest(*station, registerId, 0, static_cast<quint16>(*position)));
}

// Two addresses are at work: the request goes to the station in the station box, and the value
// written is the new address typed in this group. The station box is not changed here.
void ModuleSettingsPanel::SetStationAddress() {
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    // The register is an unsigned word: refuse what it cannot hold rather than
    // send a truncated address.
    const auto address = ScaledRoundHalfEven(fhGPRSaddr_->text(), 0, 0, 65535);
    if (!address) {
        context_.Tell(tr("站地址请输入0~65535之间的数字"));
        return;
    }
    // The range check makes the cast exact; without it, 65536 would become 0 in 16 bits.
    context_.SendWrite(WriteSingleRequest(*station, RegisterId::StationAddress, 0,
                                          static_cast<quint16>(*address)));
}

void ModuleSettingsPanel::Restart() {
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendWrite(WriteSingleRequest(*station, RegisterId::Restart, 0, RestartKey));
}

void ModuleSettingsPanel::ResetCommunication() {
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    // The code is set before the send because LineArbiter::press takes the code the chain holds at
    // that moment. A press that has to wait keeps it for its turn, so a code set afterwards would
    // not reach it.
    context_.dispatcher.SetPendingReply(Reply::CommReset);
    context_.sender.SendCommand(
        WriteSingleRequest(*station, RegisterId::CommReset, 0, CommResetKey));
}

// Moves the list off the two rates its tooltip names as unsupported on the PC. setCurrentIndex
// fires the signal and enters this method again, but the row is then the one for 9600, which
// matches neither test, so it ends there.
void ModuleSettingsPanel::GuardBaudSelection() {
    const int position = bt_->currentIndex();
    if (position == BaudCode43000 || position == BaudCode56000) bt_->setCurrentIndex(BaudCode9600);
}

// The list goes to row 0, not to -1 as for a read, so a rate stays selected.
void ModuleSettingsPanel::ClearForScan() {
    bt_->setCurrentIndex(0);
    fhGPRSaddr_->setText(QStringLiteral(" "));
}

bool ModuleSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class returns false, so the list still gets its focus
    // change.
    if (watched == bt_ && event->type() == QEvent::FocusOut) GuardBaudSelection();
    return QObject::eventFilter(watched, event);
}

}  // namespace tq
