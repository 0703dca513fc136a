/*
 * Lets the user choose a serial port and its line settings, opens and closes it through cComm, and
 * stores the chosen list positions. Load fills the port list and restores the stored positions.
 * OpenPort, ClosePort and PortLost then follow one order: update the buttons, update the line
 * lists, emit PortStateChanged, and show a message last if there is one. After a successful open
 * the lists stay disabled until the port is closed or lost, which keeps the user from changing
 * them meanwhile.
 */
#include "console/portpanel.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

#include "console/controls.h"
#include "console/fonts.h"
#include "console/portmessages.h"
#include "platform/appinfo.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/settingsstore.h"
#include "protocol/baudrates.h"
#include "protocol/numbertext.h"
#include "serial/ccomm.h"

namespace tq {

namespace {

const QString ConfigSection = QStringLiteral("Config");
const QString ComPortKey = QStringLiteral("ComPort");
const QString BaudrateKey = QStringLiteral("Baudrate");
const QString PortPrefix = QStringLiteral("COM");

}  // namespace

int StoredWholeNumber(const SettingsStore& settings, const QString& key, int fallback) {
    const QString text = settings.value(ConfigSection, key, QString());
    if (!ReadsAsWholeNumber(text)) return fallback;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The conversion can still fail on a whole number that is too large: 3000000000 does not fit
    // in 32 bits and gives the fallback.
    return ok ? value : fallback;
}

PortPanel::PortPanel(cComm& oComm, SettingsStore& settings, MessageSink& messages, QWidget* parent)
    : QGroupBox(parent), oComm_(oComm), settings_(settings), messages_(messages) {
    setObjectName(QStringLiteral("StopBits"));
    setFont(SongTi(9));

    comboPort_ = MakeList(this, "ComboPort", {8, 16, 65, 20}, {}, {}, SongTi(9));
    combt_ = MakeList(this, "Combt", {80, 16, 81, 22}, BaudRateTexts());
    stopBit_ = MakeList(this, "StopBit", {168, 16, 81, 22}, {"1", "2"});
    parity_ = MakeList(this, "Parity", {168, 40, 81, 22}, {"None", "Odd", "Even"});

    cmdClosePort_ = MakeButton(this, "cmdClosePort", {}, {32, 40, 37, 23}, SongTi(9));
    cmdOpenPort_ = MakeButton(this, "cmdOpenPort", {}, {96, 39, 39, 23}, SongTi(9));

    // The auto-detect command: present, kept in step with the lists, never shown.
    command1_ = MakeButton(this, "Command1", {}, {256, 15, 89, 49});
    command1_->hide();
    // Only these four widgets are watched; a change to another list does not cause
    // ButtonStatesChanged.
    for (QWidget* w : {static_cast<QWidget*>(comboPort_), static_cast<QWidget*>(cmdClosePort_),
                       static_cast<QWidget*>(cmdOpenPort_), static_cast<QWidget*>(command1_)})
        w->installEventFilter(this);

    // The buttons are created with empty captions, and their texts are set here together with the
    // tooltips, so a new text that depends on the language belongs in this function.
    KeepTranslated(this, [this] {
        setTitle(tr("通迅口"));
        combt_->setToolTip(tr("不支持43000"));
        stopBit_->setToolTip(tr("PC端不支持1.5位"));
        parity_->setToolTip(tr("PC端不支持43000"));
        cmdClosePort_->setText(tr("关闭"));
        cmdOpenPort_->setText(tr("打开"));
        command1_->setText(tr("自动查找"));
        command1_->setToolTip(tr("请先关闭串口"));
    });

    connect(cmdOpenPort_, &QPushButton::clicked, this, &PortPanel::OpenPort);
    connect(cmdClosePort_, &QPushButton::clicked, this, &PortPanel::ClosePort);
    connect(&oComm_, &cComm::OnLost, this, &PortPanel::PortLost);
}

void PortPanel::Load() {
    stopBit_->setCurrentIndex(0);
    parity_->setCurrentIndex(0);
    SetButtonState();

    QList<int> ports;
    const int count = oComm_.GetComPortList(ports);
    if (count <= 0) {
        messages_.show(tr("未发现串口!"), tr("警告"), MessageIcon::Information);
    } else {
        comboPort_->clear();
        for (int i = 0; i < count; ++i) {
            const QString name = PortPrefix + QString::number(ports.at(i));
            comboPort_->addItem(name);
            // Says which device the number stands for, e.g. "COM33 = /dev/ttyS0".
            comboPort_->setItemData(
                i, name + QStringLiteral(" = ") + oComm_.DeviceName(ports.at(i)), Qt::ToolTipRole);
        }
        // The stored value is a position in the list, not a port number: with COM1, COM3 and COM33
        // listed, 1 selects COM3. A position outside the list selects nothing, and OpenPort then
        // does nothing until a port is chosen.
        const int stored = StoredWholeNumber(settings_, ComPortKey, 0);
        comboPort_->setCurrentIndex(stored >= 0 && stored < comboPort_->count() ? stored : -1);
    }

    // A stored rate outside the list counts as absent: the first entry.
    const int baud = StoredWholeNumber(settings_, BaudrateKey, 0);
    combt_->setCurrentIndex(baud >= 0 && baud < combt_->count() ? baud : 0);
}

void PortPanel::SetButtonState() {
    // The state is asked of cComm each time, so this must be called after the port has been opened
    // or closed, not before.
    const bool open = oComm_.PortOpen();
    comboPort_->setEnabled(!open);
    cmdOpenPort_->setEnabled(!open);
    cmdClosePort_->setEnabled(open);
}

void PortPanel::SetAutoDetectEnabled(bool enabled) {
    command1_->setEnabled(enabled);
}

void PortPanel::SelectPortEntry(qint32 port) {
    // The match is on the whole text, so looking for COM1 does not find COM10.
    const int index = comboPort_->findText(PortPrefix + QString::number(port));
    if (index >= 0) comboPort_->setCurrentIndex(index);
}

void PortPanel::SelectRate(qint32 rate) {
    for (int i = 0; i < combt_->count(); ++i) {
        bool ok = false;
        const double value = combt_->itemText(i).toDouble(&ok);
        // Entries that do not read as a number are passed over, and if no rate matches, the
        // selection stays as it was.
        if (ok && value == rate) {
            combt_->setCurrentIndex(i);
            return;
        }
    }
}

QString PortPanel::ChosenPortText() const {
    return comboPort_->currentText();
}

qint32 PortPanel::ChosenRate() const {
    return combt_->currentText().toInt();
}

bool PortPanel::ClosableHere() const {
    return cmdClosePort_->isEnabled();
}

bool PortPanel::PortChoiceEnabled() const {
    return comboPort_->isEnabled();
}

bool PortPanel::ShowPorts(const QList<int>& ports) {
    // The choice is remembered by its text because clearing loses it and positions can shift: if
    // COM1 disappears from COM1, COM3, a chosen COM3 moves from position 1 to 0 and is still
    // found. If the chosen port is gone, the first entry is taken.
    const QString selected = comboPort_->currentText();
    comboPort_->clear();
    for (int port : ports) comboPort_->addItem(PortPrefix + QString::number(port));
    if (ports.isEmpty()) return false;
    const int kept = comboPort_->findText(selected);
    comboPort_->setCurrentIndex(kept >= 0 ? kept : 0);
    return true;
}

bool PortPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ToolTipChange)
        emit ButtonStatesChanged();
    // The event is only observed; passing it on lets the watched widget handle it as usual.
    return QGroupBox::eventFilter(watched, event);
}

void PortPanel::SetLineListsEnabled(bool enabled) {
    command1_->setEnabled(enabled);
    combt_->setEnabled(enabled);
    stopBit_->setEnabled(enabled);
    parity_->setEnabled(enabled);
}

void PortPanel::OpenPort() {
    if (comboPort_->currentIndex() < 0 || comboPort_->currentText().isEmpty()) return;
    // Removing the prefix turns "COM33" into 33, the number cComm expects.
    const int port = comboPort_->currentText().mid(PortPrefix.size()).toInt();
    const int baud = combt_->currentText().toInt();
    // Stop bits and parity are passed as list positions, 0 for "1" and 1 for "2", and 0, 1, 2 for
    // None, Odd, Even. Reordering the lists would change what is requested.
    const int result =
        oComm_.OpenComm(port, baud, stopBit_->currentIndex(), parity_->currentIndex());
    SetButtonState();
    // The positions are stored whether or not the open succeeded, so the next Load offers the last
    // attempt again.
    settings_.setValue(ConfigSection, ComPortKey, QString::number(comboPort_->currentIndex()));
    settings_.setValue(ConfigSection, BaudrateKey, QString::number(combt_->currentIndex()));
    // A failed open leaves the panel closed, so that other line settings can be tried.
    SetLineListsEnabled(!oComm_.PortOpen());
    emit PortStateChanged();
    // PortOpen decides whether this was a failure; the result code only helps to word the message.
    if (!oComm_.PortOpen())
        messages_.show(OpenFailureText(comboPort_->currentText(), oComm_.DeviceName(port), result,
                                       oComm_.OpenError()),
                       ApplicationTitle(), MessageIcon::Warning);
}

void PortPanel::ClosePort() {
    oComm_.CloseComm();
    SetButtonState();
    SetLineListsEnabled(true);
    emit PortStateChanged();
}

void PortPanel::PortLost() {
    // The panel is closed before the box appears: while it is up, "打开" already tries again.
    SetButtonState();
    SetLineListsEnabled(true);
    emit PortStateChanged();
    messages_.show(tr("串口连接已断开，请重新打开"), ApplicationTitle(), MessageIcon::Warning);
}

}  // namespace tq
