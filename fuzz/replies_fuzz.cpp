// Every reply decode through the window's own dispatcher: an offscreen main
// window on the fake serial library and the virtual clock sends one of a few
// requests and takes any bytes as the reply to any PendingReply code. A decode
// writes only the controls of its own code, a frame is logged as received
// exactly when its CRC is right (after an adapter's echo of the request), and
// nothing of it stays behind for the next reply.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <memory>

#include "console/channelconfigpanel.h"
#include "console/channeltemperaturepanel.h"
#include "console/frmmain.h"
#include "console/modulesettingspanel.h"
#include "console/monitorbox.h"
#include "console/relaypanel.h"
#include "console/replydispatcher.h"
#include "fuzzcheck.h"
#include "platform/clock.h"
#include "protocol/hextext.h"
#include "protocol/replycheck.h"
#include "serial/ccomm.h"
#include "support/fakeseriallibrary.h"
#include "support/recordingplatform.h"
#include "support/virtualclock.h"

using namespace tq;
using tq::fuzz::Require;

namespace {

using Targets = QSet<QString>;

// Each code with the controls its decode may write.
QList<QPair<qint32, Targets>> CodesAndTargets() {
    QList<QPair<qint32, Targets>> codes{
        {Reply::LogOnly, {}},
        {Reply::CommReset, {}},
        {Reply::HardwareId, {"random_ID"}},
        {Reply::Baud, {"bt"}},
        {Reply::StationAddress, {"fhGPRSaddr"}},
        {Reply::DeviceTemperature, {"device_Temp"}},
        {Reply::StopBits, {"usart_stop"}},
        {Reply::Parity, {"usart_PS"}},
        {Reply::AllChannels,
         {"PT_T1", "PT_T2", "PT_T3", "PT_T4", "PT_T5", "PT_T6", "PT_T7", "PT_T8"}},
        {Reply::InputType, {"IN_Type"}},
        {Reply::Offset, {"TM_User_revise"}},
        {Reply::ChannelEnable, {"CH_EN"}},
        {Reply::InputSource, {"DACOUT_Type1"}},
        {Reply::Mode, {"relay_mode"}},
        {Reply::UpperLimit, {"ADCOUT1_H"}},
        {Reply::LowerLimit, {"ADCOUT1_L"}},
        {1, {}},
        {12345, {}},
    };
    for (int c = 0; c < 4; ++c) {
        codes.append({Reply::Channel1 + c, {QStringLiteral("PT_T%1").arg(c + 1)}});
        codes.append({Reply::Channel5 + c, {QStringLiteral("PT_T%1").arg(c + 5)}});
    }
    codes.append({Reply::LinkLent, Targets{}});
    return codes;
}

// The requests a reply may answer: a one-register read, an eight-register
// read, a single write and a block write (the reply check tells them apart).
const QStringList& Requests() {
    static const QStringList requests{
        QStringLiteral("01 03 00 1E 00 01"),
        QStringLiteral("01 03 00 40 00 08"),
        QStringLiteral("01 06 00 21 00 05"),
        QStringLiteral("01 10 00 40 00 08 10 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01"),
    };
    return requests;
}

// A control's name for the snapshot; an unnamed one (a list's own text box)
// goes by its parent's.
QString NameOf(const QObject* control) {
    if (!control->objectName().isEmpty()) return control->objectName();
    const QObject* parent = control->parent();
    return (parent ? NameOf(parent) : QString()) + QLatin1Char('/') +
           QLatin1String(control->metaObject()->className());
}

// What every text box, list and check box of the window shows.
QMap<QString, QString> Snapshot(const QWidget& window) {
    QMap<QString, QString> state;
    for (const QLineEdit* box : window.findChildren<QLineEdit*>())
        state.insert(NameOf(box), box->text());
    for (const QComboBox* list : window.findChildren<QComboBox*>())
        state.insert(NameOf(list), QStringLiteral("%1 of %2: %3")
                                       .arg(list->currentIndex())
                                       .arg(list->count())
                                       .arg(list->currentText()));
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isCheckable())
            state.insert(NameOf(button), button->isChecked() ? QStringLiteral("checked")
                                                             : QStringLiteral("unchecked"));
    return state;
}

// The window, once for the whole run, with its first port open.
struct Rig {
    Rig() : serial(clock) {
        serial.addPort(1);
        window = std::make_unique<frmMain>(ConsoleServices{serial, clock, settings, messages});
        window->findChild<QComboBox*>(QStringLiteral("Combt"))->setCurrentIndex(5);
        window->findChild<QAbstractButton*>(QStringLiteral("cmdOpenPort"))->click();
        Require(window->oComm().PortOpen(), "the port opens");
        tempHigh = window->findChild<QCheckBox*>(QStringLiteral("temp_High"));
        model = window->findChild<QComboBox*>(QStringLiteral("Model"));
        Require(tempHigh && model, "the window has its controls");
    }

    test::VirtualClock clock{1000};
    test::FakeSerialLibrary serial;
    test::MemorySettingsStore settings;
    test::RecordingMessageSink messages;
    std::unique_ptr<frmMain> window;
    QCheckBox* tempHigh = nullptr;
    QComboBox* model = nullptr;
};

Rig& TheRig() {
    static int argc = 1;
    static char name[] = "fuzz_replies";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    static Rig rig;
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    static const QList<QPair<qint32, Targets>> codes = CodesAndTargets();
    Rig& rig = TheRig();
    tq::fuzz::Input in(data, size);
    const auto& [code, targets] = codes[in.byte() % codes.size()];
    const quint8 flags = in.byte();
    const QByteArray body = in.rest();
    const QByteArray frame = (flags & 1) ? WithCrc(body) : body;

    // The window's state that decides a decode: the hidden 0.01度 box and the model.
    rig.tempHigh->setChecked(flags & 2);
    rig.model->setCurrentIndex(((flags >> 2) & 3) - 1);
    // What the fake library and the sink record would otherwise grow with every input.
    rig.serial.clearCalls();
    rig.window->monitor().ClearToSpace();
    rig.messages.shown.clear();
    // The request goes first, as a button sends it; a new request also ends
    // the previous one's wait for a reply.
    const QString requestText = Requests()[(flags >> 4) & 3];
    rig.window->SendCommand(requestText);
    const QByteArray request = rig.serial.written().value(0);
    rig.serial.clearWritten();
    Require(!request.isEmpty(), "the request is written");
    rig.window->SetPendingReply(code);

    const QMap<QString, QString> before = Snapshot(*rig.window);
    rig.serial.arrive(frame);
    rig.clock.advance(500);
    const QMap<QString, QString> after = Snapshot(*rig.window);
    // The events the widgets posted (repaints, layout), as the program's event loop would.
    QCoreApplication::processEvents();

    const QString what = QStringLiteral("code %1, frame %2").arg(code).arg(BytesToHexText(frame));
    Require(before.keys() == after.keys(), "a decode adds and removes no controls", what);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) == it.value()) continue;
        Require(targets.contains(it.key()), "a decode writes only its own controls",
                what + QStringLiteral(": ") + it.key() + QStringLiteral(" went from '") +
                    it.value() + QStringLiteral("' to '") + after.value(it.key()) +
                    QLatin1Char('\''));
    }

    if (code == Reply::LinkLent) {
        // The bytes stay for whoever borrowed the link, unlogged; they go before the next input.
        Require(rig.window->oComm().DataLen() == frame.size(), "a lent link keeps the bytes", what);
        Require(!rig.window->monitor().text().contains(QStringLiteral("接收: ")),
                "a lent link logs nothing", what);
        rig.window->oComm().GetData();
    } else {
        const EchoSplit split = SplitAdapterEcho(request, frame);
        const QByteArray handled = split.echo.isEmpty() ? frame : split.rest;
        const bool good =
            handled.size() >= 3 && CheckFrameCrc(handled, static_cast<qint16>(handled.size()));
        const bool logged = rig.window->monitor().text().contains(QStringLiteral("接收: "));
        Require(logged == good, "a frame is logged exactly when its CRC is right", what);
        if (good)
            Require(rig.window->monitor().text().contains(BytesToHexText(handled)),
                    "the frame is logged as received", what);
        Require(rig.window->oComm().DataLen() == 0, "nothing stays behind for the next reply",
                what);
    }
    Require(!rig.window->Timer1().isActive(), "the reply timer is stopped", what);

    for (const auto& shown : rig.messages.shown)
        Require(code == Reply::CommReset && shown.text == QStringLiteral("复位成功"),
                "only the communication reset tells of its reply",
                what + QStringLiteral(": ") + shown.text);
    return 0;
}
