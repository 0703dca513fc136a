/*
 * Builds the main window's groups for channel, model, offset, input type and channel enable, and
 * turns their buttons into register requests. A handler collects its selections and, where it
 * needs one, the station; the first refusal ends it with nothing sent. Replies to reads return
 * through decode functions registered with the dispatcher, which fill the same controls. The
 * chosen model ties the input type parts together: it fills the type list and converts between
 * list positions and the module's type codes.
 */
#include "console/channelconfigpanel.h"

#include <QComboBox>
#include <QCoreApplication>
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
#include "protocol/inputtypes.h"
#include "protocol/numbertext.h"
#include "protocol/registermap.h"
#include "protocol/requests.h"

namespace tq {

namespace {

// These prompts are functions, not constants, so each call gives the text in the language of that
// moment.
QString NoChannelText() {
    return ChannelConfigPanel::tr("请先选择通道");
}
QString NoItemText() {
    // The line break is part of the text that is looked up for translation; dropping it here would
    // lose the translated text.
    return ChannelConfigPanel::tr("请先选择类型\r\n");
}
QString NoModelText() {
    return ChannelConfigPanel::tr("请先选择");
}

// A "set all CH" button on the top edge of its group box.
QPushButton* makeSetAllButton(QWidget* parent, const char* name, QRect geometry) {
    // The caption is the same in every language; only the tooltip is translated.
    QPushButton* button =
        MakeButton(parent, name, QStringLiteral("set all CH"), geometry, SongTi(9));
    KeepTranslated(button,
                   [button] { button->setToolTip(ChannelConfigPanel::tr("一键设置所有通道")); });
    return button;
}

}  // namespace

ChannelConfigPanel::ChannelConfigPanel(QWidget& window, const PanelContext& context)
    : QObject(&window), context_(context) {
    // The controls come first because the decode functions write into them.
    BuildControls(window);
    RegisterDecodes();
}

void ChannelConfigPanel::BuildControls(QWidget& window) {
    QGroupBox* channel = MakeGroup(&window, {}, {280, 72, 73, 54}, true);
    chx_ = MakeList(channel, "CHx", {8, 24, 57, 22},
                    {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"});

    QGroupBox* model = MakeGroup(&window, {}, {616, 80, 89, 41}, false);
    model_ = new QComboBox(model);
    model_->setObjectName(QStringLiteral("Model"));
    model_->setGeometry(8, 16, 73, 20);
    model_->setFont(SongTi(9));
    model_->setEditable(true);
    // Entries are added in the order of the model numbers, so a list index can be used directly as
    // a model number.
    for (int m = 0; m < ModelCount; ++m) model_->addItem(ModelName(m));
    // Typing into the box changes its text only: no completion, no new entry, and no selection
    // of an entry whose name was typed. The model changes by a choice from the list alone.
    model_->setInsertPolicy(QComboBox::NoInsert);
    model_->setCompleter(nullptr);
    disconnect(model_->lineEdit(), SIGNAL(editingFinished()), model_, nullptr);
    // The first entry added to an empty box becomes the current one, so the selection is taken
    // back. That also clears the edit text, which is why the prompt is set after it.
    model_->setCurrentIndex(-1);
    model_->setEditText(NoModelText());
    FitListItems(model_);

    QGroupBox* offset = MakeGroup(&window, {}, {16, 464, 209, 57}, true);
    auto* setOffset = MakeButton(offset, "Command10", {}, {8, 24, 49, 25}, WindowFont());
    tmUserRevise_ = new QLineEdit(offset);
    tmUserRevise_->setObjectName(QStringLiteral("TM_User_revise"));
    tmUserRevise_->setGeometry(72, 24, 57, 25);
    tmUserRevise_->setFont(WindowFont());
    tmUserRevise_->setAlignment(Qt::AlignCenter);
    tmUserRevise_->setToolTip(QStringLiteral("-12.8~12.7"));
    auto* readOffset = MakeButton(offset, "Command11", {}, {136, 24, 49, 25}, WindowFont());
    QPushButton* setAllOffsets = makeSetAllButton(offset, "Command13", {128, 0, 73, 19});

    QGroupBox* inputType = MakeGroup(&window, {}, {240, 464, 249, 57}, false);
    auto* setType = MakeButton(inputType, "Command31", {}, {8, 24, 49, 25}, WindowFont());
    inType_ = MakeList(inputType, "IN_Type", {64, 24, 121, 22}, {});
    auto* readType = MakeButton(inputType, "Command30", {}, {192, 24, 49, 25}, WindowFont());
    QPushButton* setAllTypes = makeSetAllButton(inputType, "Command17", {160, 0, 73, 19});
    setAllTypes->setHidden(true);

    QGroupBox* enable = MakeGroup(&window, {}, {496, 464, 209, 61}, true);
    auto* setEnable = MakeButton(enable, "Command16", {}, {8, 24, 49, 25}, WindowFont());
    // Two blank entries fix the positions; their texts come with the translation below. Position 0
    // is off and 1 is on, and the position itself is what gets written to the register.
    chEn_ = MakeList(enable, "CH_EN", {64, 24, 81, 22}, {QString(), QString()});
    auto* readEnable = MakeButton(enable, "Command15", {}, {152, 24, 49, 25}, WindowFont());
    QPushButton* setAllEnables = makeSetAllButton(enable, "Command14", {128, 0, 73, 19});

    KeepTranslated(this, [=, this] {
        channel->setTitle(tr("通道选择"));
        model->setTitle(tr("型号选择"));
        // The prompt of an untouched box follows the language; typed text stays.
        if (model_->currentIndex() < 0 && (model_->currentText() == QStringLiteral("请先选择") ||
                                           model_->currentText() == lastModelPrompt_))
            model_->setEditText(NoModelText());
        // Remembered so that the next change of language can recognise an untouched prompt: the
        // box then still shows the text of the previous language, which equals this one.
        lastModelPrompt_ = NoModelText();
        offset->setTitle(tr("偏移值"));
        inputType->setTitle(tr("输入类型"));
        enable->setTitle(tr("通道使能"));
        SetItemTexts(chEn_, {tr("关闭"), tr("开启")});
        RetranslateInputTypes();
        for (QPushButton* set : {setOffset, setType, setEnable}) set->setText(tr("设置"));
        for (QPushButton* read : {readOffset, readType, readEnable}) read->setText(tr("读取"));
    });

    // Connected only after the model box is set up, so adding its entries does not fill the type
    // list. The list stays empty until a model is chosen.
    connect(model_, &QComboBox::currentIndexChanged, this, &ChannelConfigPanel::FillInputTypes);
    connect(readType, &QPushButton::clicked, this, &ChannelConfigPanel::ReadInputType);
    connect(setType, &QPushButton::clicked, this, &ChannelConfigPanel::SetInputType);
    connect(setAllTypes, &QPushButton::clicked, this, &ChannelConfigPanel::SetAllInputTypes);
    connect(readEnable, &QPushButton::clicked, this, &ChannelConfigPanel::ReadChannelEnable);
    connect(setEnable, &QPushButton::clicked, this, &ChannelConfigPanel::SetChannelEnable);
    connect(setAllEnables, &QPushButton::clicked, this, &ChannelConfigPanel::SetAllChannelEnables);
    connect(readOffset, &QPushButton::clicked, this, &ChannelConfigPanel::ReadOffset);
    connect(setOffset, &QPushButton::clicked, this, &ChannelConfigPanel::SetOffset);
    connect(setAllOffsets, &QPushButton::clicked, this, &ChannelConfigPanel::SetAllOffsets);
}

void ChannelConfigPanel::RegisterDecodes() {
    ReplyDispatcher& dispatcher = context_.dispatcher;
    dispatcher.RegisterDecode(Reply::InputType, [this](const QByteArray& frame) {
        const std::optional<int> code = ListCodeAt(frame);
        if (!code) return;
        // Starts at the first entry: with no model chosen the conversion leaves it there.
        int position = 0;
        type_to_ListIndex(static_cast<quint8>(*code), position);
        // A position beyond the list is ignored. With no model chosen yet the position is 0 and
        // the list has 0 entries, so 0 < 0 fails and nothing is selected.
        if (position < inType_->count()) inType_->setCurrentIndex(position);
    });
    dispatcher.RegisterDecode(Reply::ChannelEnable, [this](const QByteArray& frame) {
        SelectListPosition(chEn_, ListCodeAt(frame));
    });
    dispatcher.RegisterDecode(Reply::Offset, [this](const QByteArray& frame) {
        // A frame that gives no text leaves the field as it is, and ReadOffset() has emptied it
        // before.
        if (const std::optional<QString> text = ShortestTenthsTextAt(frame, 3))
            tmUserRevise_->setText(*text);
    });
}

// Unlike SelectedModel(), which returns the raw index, this gives -1 for anything outside the
// known models, so callers have one value to test.
int ChannelConfigPanel::ChosenModel() const {
    const int model = model_->currentIndex();
    return model >= 0 && model < ModelCount ? model : -1;
}

// Converts a list position to the module's code for the chosen model. Without a model outData is
// left untouched, so the caller must set it to a usable value first.
void ChannelConfigPanel::ListIndex_to_type(quint8 intype, quint8& outData) const {
    const int model = SelectedModel();
    if (model < 0 || model >= ModelCount) return;
    outData = InputTypeCodeAt(model, intype);
}

// The way back, from a code in a reply to a position in the list, under the same rule: the caller
// sets outData first.
void ChannelConfigPanel::type_to_ListIndex(quint8 intype, int& outData) const {
    const int model = SelectedModel();
    if (model < 0 || model >= ModelCount) return;
    outData = InputTypeListIndexOf(model, intype);
}

int ChannelConfigPanel::SelectedModel() const {
    return model_->currentIndex();
}

// Rebuilds the type list for the new model. Positions mean different codes for different models,
// so no selection is carried over. With no valid model the old entries stay.
void ChannelConfigPanel::FillInputTypes() {
    const int model = SelectedModel();
    if (model < 0 || model >= ModelCount) return;
    inType_->clear();
    for (const InputType& type : InputTypesOf(model))
        inType_->addItem(QCoreApplication::translate("tq::InputTypes", type.entry));
    // Filling an empty list selects its first entry. Taking that back makes the user choose a type
    // before a write is accepted.
    inType_->setCurrentIndex(-1);
}

void ChannelConfigPanel::RetranslateInputTypes() {
    const int model = SelectedModel();
    if (model < 0 || model >= ModelCount) return;
    // Built in the same order as in FillInputTypes(): the position decides which code is written,
    // so the two loops must stay alike.
    QStringList texts;
    for (const InputType& type : InputTypesOf(model))
        texts << QCoreApplication::translate("tq::InputTypes", type.entry);
    SetItemTexts(inType_, texts);
}

std::optional<int> ChannelConfigPanel::ChannelOrRefuse() const {
    return context_.SelectionOrRefuse(chx_, NoChannelText());
}

// The caller supplies the message because the write for one channel and the write for all word the
// refusal differently.
std::optional<quint8> ChannelConfigPanel::TypeCodeOrRefuse(const QString& message) const {
    const std::optional<int> position = context_.SelectionOrRefuse(inType_, message);
    if (!position) return std::nullopt;
    // Starts at 0: with no model chosen the conversion leaves it there.
    quint8 code = 0;
    ListIndex_to_type(static_cast<quint8>(*position), code);
    return code;
}

// Returns the text as typed, not a number, because SetAllOffsets() needs both the converted value
// and the text for its range check.
std::optional<QString> ChannelConfigPanel::OffsetTextOrRefuse() const {
    const QString text = tmUserRevise_->text();
    if (!ReadsAsNumber(text)) {
        context_.Tell(NotANumberText());
        return std::nullopt;
    }
    return text;
}

// The input type's single read and write use one register for every channel, yet a channel must
// be chosen first.
void ChannelConfigPanel::ReadInputType() {
    // The expected reply is set and the list blanked before the checks, so a refused read also
    // leaves the list without a selection.
    context_.dispatcher.SetPendingReply(Reply::InputType);
    inType_->setCurrentIndex(-1);
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.sender.SendCommand(ReadRequest(*station, RegisterId::InputType, *channel));
}

void ChannelConfigPanel::SetInputType() {
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    // The code depends on the model as well as on the position, so it is worked out at the moment
    // of writing and not kept.
    const std::optional<quint8> code = TypeCodeOrRefuse(ChooseFirstText());
    if (!code) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.SendWrite(WriteSingleRequest(*station, RegisterId::InputType, *channel, *code));
}

void ChannelConfigPanel::SetAllInputTypes() {
    // This panel registers no decode for LogOnly, so the reply to this write changes none of its
    // controls.
    context_.dispatcher.SetPendingReply(Reply::LogOnly);
    // No channel is asked for: one code goes out for all channels in a single block request.
    const std::optional<quint8> code = TypeCodeOrRefuse(NoItemText());
    if (!code) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.sender.SendCommand(WriteBlockRequest(*station, RegisterId::InputType, *code));
}

void ChannelConfigPanel::ReadChannelEnable() {
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    // The blanking is handed over with the request and is reached only after both checks, so a
    // refused read keeps the value shown. ReadInputType() and ReadOffset() blank theirs first.
    context_.SendRead(
        Reply::ChannelEnable, [this] { chEn_->setCurrentIndex(-1); },
        ReadRequest(*station, RegisterId::ChannelEnable, *channel));
}

void ChannelConfigPanel::SetChannelEnable() {
    context_.dispatcher.SetPendingReply(Reply::LogOnly);
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    const std::optional<int> enable = context_.SelectionOrRefuse(chEn_, NoItemText());
    if (!enable) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    // The list position is the value written: 0 switches the channel off, 1 switches it on.
    context_.sender.SendCommand(WriteSingleRequest(*station, RegisterId::ChannelEnable, *channel,
                                                   static_cast<quint16>(*enable)));
}

void ChannelConfigPanel::SetAllChannelEnables() {
    context_.dispatcher.SetPendingReply(Reply::LogOnly);
    const std::optional<int> enable = context_.SelectionOrRefuse(chEn_, NoItemText());
    if (!enable) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    // The block request takes a byte where the single one takes a word; the only positions are 0
    // and 1, so nothing is lost in the cast.
    context_.sender.SendCommand(
        WriteBlockRequest(*station, RegisterId::ChannelEnable, static_cast<quint8>(*enable)));
}

void ChannelConfigPanel::ReadOffset() {
    // The field is emptied before the checks, so a number standing there afterwards was either
    // decoded from a reply or typed since.
    context_.dispatcher.SetPendingReply(Reply::Offset);
    tmUserRevise_->clear();
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    context_.sender.SendCommand(ReadRequest(*station, RegisterId::ChannelOffset, *channel));
}

// The single offset write always goes to station 00, so the station box is not consulted, and
// the tooltip's range is not enforced: only what the register cannot hold is refused.
void ChannelConfigPanel::SetOffset() {
    const std::optional<int> channel = ChannelOrRefuse();
    if (!channel) return;
    const std::optional<QString> text = OffsetTextOrRefuse();
    if (!text) return;
    // The offset is handled in tenths: 12.5 becomes 125 and -0.5 becomes -5. An empty result means
    // the number does not fit the signed 16 bits, so 20.0 passes here as 200 although it lies
    // outside the tooltip's range.
    const std::optional<qint16> tenths = SignedTenthsFromText(*text);
    if (!tenths) {
        context_.Tell(OutOfRangeText());
        return;
    }
    context_.SendWrite(ChannelOffsetWriteRequest(*channel, TenthsWord(*tenths)));
}

// The offset block keeps one byte per channel: the range is enforced here, on the number as typed.
void ChannelConfigPanel::SetAllOffsets() {
    const std::optional<QString> text = OffsetTextOrRefuse();
    if (!text) return;
    const std::optional<qint16> tenths = SignedTenthsFromText(*text);
    // The conversion comes first, so a number too large for 16 bits is refused before the range is
    // looked at. The ends of the range, -12.8 and 12.7, are -128 and 127 in tenths, just what a
    // signed byte holds; 20.0 would be 200 and is refused.
    if (!tenths || !OffsetBlockAccepts(*text)) {
        context_.Tell(OutOfRangeText());
        return;
    }
    const std::optional<QString> station = context_.StationByteOrRefuse();
    if (!station) return;
    // Narrowing to a byte relies on the range check above; without it a larger offset would be cut
    // to a different value.
    context_.SendWrite(WriteBlockRequest(*station, RegisterId::OffsetBlock, OffsetByte(*tenths)));
}

}  // namespace tq
