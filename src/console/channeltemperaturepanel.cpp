/*
 * Shows channel temperatures in one text box per channel, filled from replies to read requests. A
 * button press builds a request for the current station and sends it with a reply code and a
 * callback that blanks the boxes concerned; the decoder registered for that code later fills them
 * from the reply frame. Request and reply are separate events, linked by the reply code and by the
 * state of the hidden check box, which picks both the registers asked for and the way their bytes
 * are read.
 */
#include "console/channeltemperaturepanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "console/commandsender.h"
#include "console/controls.h"
#include "console/fonts.h"
#include "console/panelcontext.h"
#include "console/replydispatcher.h"
#include "platform/language.h"
#include "protocol/decoders.h"
#include "protocol/requests.h"

namespace tq {

namespace {

// Reply layout of a read: the registers' data begin at byte 3.
constexpr int FirstDataByte = 3;
constexpr int TenthsBytes = 2;
constexpr int HundredthsBytes = 4;

// Channel c sits at 24 + 32 * c: the last one, c = 7, starts at 248 and ends at 273, just above
// the button for all channels at 280.
constexpr int RowTop = 24;
constexpr int RowStep = 32;

struct ChannelRow {
    const char* boxName;
    const char* buttonName;
};

// The index is the channel, 0 to 7, and the names become the controls' object names. The number on
// a button comes from the index, not from its name: index 2 is "Command2" and reads CH3.
constexpr std::array<ChannelRow, ChannelCount> kRows{{
    {"PT_T1", "Command41"},
    {"PT_T2", "Command43"},
    {"PT_T3", "Command2"},
    {"PT_T4", "Command3"},
    {"PT_T5", "Command18"},
    {"PT_T6", "Command19"},
    {"PT_T7", "Command22"},
    {"PT_T8", "Command24"},
}};

void clear(QLineEdit* box) {
    box->setText(QStringLiteral(" "));
}

}  // namespace

ChannelTemperaturePanel::ChannelTemperaturePanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    // The controls come first: the decoders write through boxes_ and ask tempHigh_, which are null
    // until they are built.
    BuildControls(window);
    RegisterDecodes();
}

void ChannelTemperaturePanel::BuildControls(QWidget& window) {
    QGroupBox* group = MakeGroup(&window, {}, {480, 144, 225, 313});

    std::array<QPushButton*, ChannelCount> reads{};
    for (int c = 0; c < ChannelCount; ++c) {
        const ChannelRow& row = kRows[c];
        const int top = RowTop + RowStep * c;
        boxes_[c] = MakeBox(group, row.boxName, {8, top, 137, 25});
        reads[c] = MakeButton(group, row.buttonName, {}, {152, top, 65, 25}, SongTi(10.5));
        connect(reads[c], &QPushButton::clicked, this, [this, c] { ReadChannel(c); });
    }
    auto* readAll = MakeButton(group, "Command45", {}, {64, 280, 89, 25}, SongTi(10.5));
    connect(readAll, &QPushButton::clicked, this, &ChannelTemperaturePanel::ReadAll);

    // Present and keeping its state, but never shown: nothing in the console ticks it.
    tempHigh_ = new QCheckBox(group);
    tempHigh_->setObjectName(QStringLiteral("temp_High"));
    tempHigh_->setGeometry(136, 0, 81, 19);
    tempHigh_->setFont(SongTi(12));
    tempHigh_->setVisible(false);

    // The lambda outlives this function, so it copies group, readAll and the local array of
    // buttons instead of referring to them.
    KeepTranslated(this, [=, this] {
        group->setTitle(tr("四路实时温度"));
        for (int c = 0; c < ChannelCount; ++c) {
            boxes_[c]->setToolTip(tr("实时温度"));
            reads[c]->setText(tr("CH%1读取").arg(c + 1));
        }
        readAll->setText(tr("读取全部"));
        tempHigh_->setText(tr("0.01度"));
    });
}

void ChannelTemperaturePanel::RegisterDecodes() {
    ReplyDispatcher& dispatcher = context_.dispatcher;
    for (int c = 0; c < ChannelCount; ++c) {
        dispatcher.RegisterDecode(ChannelReply(c),
                                  [this, c](const QByteArray& frame) { DecodeChannel(c, frame); });
    }
    dispatcher.RegisterDecode(Reply::AllChannels,
                              [this](const QByteArray& frame) { DecodeAll(frame); });
}

// Two runs of codes, each consecutive: channel 3 gives Channel1 + 3, channel 4 gives Channel5
// itself and channel 7 gives Channel5 + 3. Nothing here needs Channel5 to follow the first run
// directly.
qint32 ChannelTemperaturePanel::ChannelReply(int channel) {
    return channel < HighResChannelCount ? Reply::Channel1 + channel
                                         : Reply::Channel5 + channel - HighResChannelCount;
}

bool ChannelTemperaturePanel::HighResolutionFor(int channel) const {
    return channel < HighResChannelCount && tempHigh_->isChecked();
}

void ChannelTemperaturePanel::ReadChannel(int channel) {
    const auto station = context_.StationByteOrRefuse();
    // Without a station the box keeps its last reading, as nothing has been blanked yet.
    if (!station) return;
    const RegisterId id = HighResolutionFor(channel) ? RegisterId::HighResTemperature
                                                     : RegisterId::ChannelTemperature;
    // The callback refers to this call's parameter, so it may only run before the method returns.
    context_.SendRead(
        ChannelReply(channel), [&] { clear(boxes_[channel]); }, ReadRequest(*station, id, channel));
}

void ChannelTemperaturePanel::ReadAll() {
    const auto station = context_.StationByteOrRefuse();
    if (!station) return;
    // Both blocks are eight registers: eight tenths, or four hundredths.
    const RegisterId id =
        tempHigh_->isChecked() ? RegisterId::HighResTemperature : RegisterId::ChannelTemperature;
    context_.SendRead(
        Reply::AllChannels,
        [&] {
            for (QLineEdit* box : boxes_) clear(box);
        },
        ReadBlockRequest(*station, id));
}

void ChannelTemperaturePanel::DecodeChannel(int channel, const QByteArray& frame) {
    // The box's state counts as the reply is handled, not as the request was sent.
    const auto text = HighResolutionFor(channel) ? HundredthsTextAt(frame, FirstDataByte)
                                                 : TenthsTextAt(frame, FirstDataByte, true);
    // A frame that yields no text leaves the box as it is, blank if the request cleared it.
    if (text) ShowReading(boxes_[channel], *text);
}

void ChannelTemperaturePanel::DecodeAll(const QByteArray& frame) {
    // Taken once, so that one frame is read in a single layout throughout.
    const bool high = tempHigh_->isChecked();
    const int channels = high ? HighResChannelCount : ChannelCount;
    // Both layouts fill the same 16 data bytes, 3 to 18. In tenths channel index 2 starts at 3 + 2
    // * 2 = 7 and index 7 at 17; in hundredths index 2 starts at 3 + 4 * 2 = 11 and index 3, the
    // last, at 15. The boxes of channels 5 to 8 then stay blank.
    for (int c = 0; c < channels; ++c) {
        // A channel whose bytes lie beyond the frame keeps what the request left.
        const auto text = high ? HundredthsTextAt(frame, FirstDataByte + HundredthsBytes * c)
                               : TenthsTextAt(frame, FirstDataByte + TenthsBytes * c, true);
        if (text) ShowReading(boxes_[c], *text);
    }
}

}  // namespace tq
