/*
 * Builds the relay output group and turns its buttons into register requests for the chosen relay.
 * A click passes a chain of checks on relay, value and station; the first that fails shows its
 * message and ends the handler, so nothing is sent. A read clears its list or box and makes its
 * code the pending one, and the decode registered under that code later fills the same control
 * from the reply. Replies to writes are only logged, so the controls keep what the user entered.
 */
#include "console/relaypanel.h"

#include <QByteArray>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/commandsender.h"
#include "console/controls.h"
#include "console/fonts.h"
#include "console/panelcontext.h"
#include "console/replydispatcher.h"
#include "platform/language.h"
#include "protocol/decoders.h"
#include "protocol/numbertext.h"
#include "protocol/requests.h"

namespace tq {

namespace {

constexpr quint16 RelayOn = 1;
constexpr quint16 RelayOff = 0;

}  // namespace

RelayPanel::RelayPanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    BuildControls(window);
    RegisterDecodes();
}

void RelayPanel::BuildControls(QWidget& window) {
    QGroupBox* group = MakeGroup(&window, {}, {240, 144, 225, 209});

    auto* label = new QLabel(group);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(16, 24, 73, 17);
    label->setFont(SongTi(10.5));
    // The position in this list goes into requests as the channel argument, 0 for RY1 up to 3 for
    // RY4, so the order of the entries matters.
    dacCh_ = MakeList(group, "DACch", {88, 24, 81, 22}, {"RY1", "RY2", "RY3", "RY4"});

    auto* on = MakeButton(group, "Command27", {}, {8, 48, 65, 25}, SongTi(10.5));
    auto* off = MakeButton(group, "Command28", {}, {160, 48, 57, 25}, SongTi(10.5));

    auto* setMode = MakeButton(group, "Command8", {}, {8, 80, 73, 25}, SongTi(9));
    // The entries start out blank and get their texts in the translation function below; the
    // number of entries here has to match the number of texts there.
    relayMode_ = MakeList(group, "relay_mode", {88, 80, 65, 22}, {QString(), QString()});
    auto* readMode = MakeButton(group, "Command9", {}, {160, 80, 57, 25}, SongTi(10.5));

    auto* setSource = MakeButton(group, "Command47", {}, {8, 112, 73, 25}, SongTi(9));
    // One entry more than there are channels: position 0 is remote control and position n is the
    // temperature of channel n. SetList sends this position as the register value.
    inputSource_ =
        MakeList(group, "DACOUT_Type1", {88, 112, 65, 22}, QStringList(ChannelCount + 1, {}));
    auto* readSource = MakeButton(group, "Command46", {}, {160, 112, 57, 25}, SongTi(10.5));

    auto* setUpper = MakeButton(group, "Command51", {}, {8, 144, 89, 25}, SongTi(10.5));
    upperLimit_ = MakeBox(group, "ADCOUT1_H", {104, 144, 57, 25}, QStringLiteral("-3276.8~3276.7"));
    auto* readUpper = MakeButton(group, "Command50", {}, {168, 144, 49, 25}, SongTi(10.5));

    auto* setLower = MakeButton(group, "Command53", {}, {8, 176, 89, 25}, SongTi(10.5));
    lowerLimit_ = MakeBox(group, "ADCOUT1_L", {104, 176, 57, 25}, QStringLiteral("-3276.8~3276.7"));
    auto* readLower = MakeButton(group, "Command52", {}, {168, 176, 49, 25}, SongTi(10.5));

    // The local pointers are captured by value, so the function can still run after BuildControls
    // has returned.
    KeepTranslated(this, [=, this] {
        group->setTitle(tr("继电器输出设置"));
        label->setText(tr("通道选择"));
        on->setText(tr("开"));
        on->setToolTip(tr("手动开继电器"));
        off->setText(tr("关"));
        off->setToolTip(tr("手动关继电器"));
        setMode->setText(tr("设置模式"));
        SetItemTexts(relayMode_, {tr("报警模式"), tr("温控模式")});
        setSource->setText(tr("设置输入源"));
        QStringList sources{tr("远程控制")};
        for (int channel = 1; channel <= ChannelCount; ++channel)
            sources << tr("CH%1温度").arg(channel);
        SetItemTexts(inputSource_, sources);
        setUpper->setText(tr("上限设置"));
        setLower->setText(tr("下限设置"));
        for (QPushButton* read : {readMode, readSource, readUpper, readLower})
            read->setText(tr("读取"));
    });

    connect(on, &QPushButton::clicked, this, [this] { Switch(RelayOn); });
    connect(off, &QPushButton::clicked, this, [this] { Switch(RelayOff); });
    // Each read names a reply code and a control, and the decode for that code in RegisterDecodes
    // must fill the same control; otherwise one control is cleared and another one gets the value.
    connect(readMode, &QPushButton::clicked, this,
            [this] { ReadList(Reply::Mode, relayMode_, RegisterId::RelayMode); });
    connect(setMode, &QPushButton::clicked, this,
            [this] { SetList(relayMode_, RegisterId::RelayMode); });
    connect(readSource, &QPushButton::clicked, this,
            [this] { ReadList(Reply::InputSource, inputSource_, RegisterId::RelayInputSource); });
    connect(setSource, &QPushButton::clicked, this,
            [this] { SetList(inputSource_, RegisterId::RelayInputSource); });
    connect(readUpper, &QPushButton::clicked, this,
            [this] { ReadLimit(Reply::UpperLimit, upperLimit_, RegisterId::RelayUpperLimit); });
    connect(setUpper, &QPushButton::clicked, this, &RelayPanel::SetUpperLimit);
    connect(readLower, &QPushButton::clicked, this,
            [this] { ReadLimit(Reply::LowerLimit, lowerLimit_, RegisterId::RelayLowerLimit); });
    connect(setLower, &QPushButton::clicked, this, &RelayPanel::SetLowerLimit);
}

void RelayPanel::RegisterDecodes() {
    ReplyDispatcher& dispatcher = context_.dispatcher;
    dispatcher.RegisterDecode(Reply::InputSource, [this](const QByteArray& f) {
        SelectListPosition(inputSource_, ListCodeAt(f));
    });
    dispatcher.RegisterDecode(Reply::Mode, [this](const QByteArray& f) {
        SelectListPosition(relayMode_, ListCodeAt(f));
    });
    // Limits have no sensor-error value: F8 00 is a limit of -204.8.
    dispatcher.RegisterDecode(Reply::UpperLimit, [this](const QByteArray& frame) {
        // Offset 3 skips the station, function and byte count of a Modbus read reply. Data bytes
        // 00 FA are 250 tenths, so the limit is 25.0. If no text can be decoded, the box keeps the
        // blank that ReadLimit put there.
        if (const auto text = TenthsTextAt(frame, 3, false)) upperLimit_->setText(text->text);
    });
    dispatcher.RegisterDecode(Reply::LowerLimit, [this](const QByteArray& frame) {
        if (const auto text = TenthsTextAt(frame, 3, false)) lowerLimit_->setText(text->text);
    });
}

// RY1 yields an optional holding 0, so callers have to test the optional itself and not the number
// in it.
std::optional<int> RelayPanel::SelectedRelayOrRefuse() const {
    return context_.SelectionOrRefuse(dacCh_, tr("请先选择通道\r\n"));
}

void RelayPanel::Switch(quint16 state) {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendWrite(WriteSingleRequest(*station, RegisterId::RelaySwitch, *relay, state));
}

void RelayPanel::ReadList(qint32 code, QComboBox* target, RegisterId registerId) {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    // The list is cleared only once the checks have passed, so a refused read leaves the old entry
    // in place. Without an answer the list stays unselected and does not pass off an old value as
    // the one just read.
    context_.SendRead(
        code, [target] { target->setCurrentIndex(-1); }, ReadRequest(*station, registerId, *relay));
}

void RelayPanel::SetList(QComboBox* list, RegisterId registerId) {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const auto position = context_.SelectionOrRefuse(list, ChooseFirstText());
    if (!position) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    // The position is the register value, for example 0 for 报警模式 and 1 for 温控模式. It cannot be
    // negative here because SelectionOrRefuse has turned -1 away, so the cast keeps its value.
    context_.SendWrite(
        WriteSingleRequest(*station, registerId, *relay, static_cast<quint16>(*position)));
}

void RelayPanel::ReadLimit(qint32 code, QLineEdit* target, RegisterId registerId) {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendRead(
        code, [target] { target->setText(QStringLiteral(" ")); },
        ReadRequest(*station, registerId, *relay));
}

// The upper-limit set takes PendingReply before it looks at the text, so a refused text has
// already turned the pending read into a logged write; the lower-limit set looks first.
void RelayPanel::SetUpperLimit() {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.dispatcher.SetPendingReply(Reply::LogOnly);
    const QString text = upperLimit_->text();
    if (!ReadsAsNumber(text)) {
        RefuseText();
        return;
    }
    WriteLimit(*station, *relay, text, RegisterId::RelayUpperLimit);
}

void RelayPanel::SetLowerLimit() {
    const auto relay = SelectedRelayOrRefuse();
    if (!relay) return;
    const QString text = lowerLimit_->text();
    // A text that is not a number ends here with the pending reply untouched, so a read still
    // under way can fill its control. A number that is out of range is refused only in WriteLimit,
    // after the pending reply has changed.
    if (!ReadsAsNumber(text)) {
        RefuseText();
        return;
    }
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.dispatcher.SetPendingReply(Reply::LogOnly);
    WriteLimit(*station, *relay, text, RegisterId::RelayLowerLimit);
}

// Callers must have checked that the text is a number and set the pending reply to LogOnly, which
// is why this uses the sender directly and not SendWrite.
void RelayPanel::WriteLimit(const QString& station, int relay, const QString& text,
                            RegisterId registerId) {
    // -3276.8..3276.7 is the whole span of the register; beyond it there is no encoding.
    const auto tenths = SignedTenthsFromText(text);
    if (!tenths) {
        context_.Tell(OutOfRangeText());
        return;
    }
    // The register takes signed tenths as a 16-bit word: -204.8 becomes -2048 tenths and is sent
    // as F8 00.
    context_.sender.SendCommand(
        WriteSingleRequest(station, registerId, relay, TenthsWord(*tenths)));
}

void RelayPanel::RefuseText() const {
    context_.Tell(NotANumberText());
}

}  // namespace tq
