#include "commands/autodetectcommand.h"

#include <utility>

#include "autodetect/cautocomm.h"
#include "console/frmmain.h"
#include "console/modulesettingspanel.h"
#include "console/monitorbox.h"
#include "console/portpanel.h"
#include "console/replydispatcher.h"
#include "platform/clock.h"
#include "protocol/requests.h"

namespace tq {

namespace {

template <typename Text>
QString Attempt(Text text, qint32 port, qint32 rate) {
    return text(QT_TRANSLATE_NOOP("tq::MonitorBox", "COM-%1, 波特率 = %2")).arg(port).arg(rate);
}

}  // namespace

QByteArray AutoDetectCommand::BuildProbe() {
    return ProbeFrame();
}

AutoDetectCommand::AutoDetectCommand(frmMain& window)
    : QObject(&window), window_(window), oAC_(new cAutoComm(this)) {
    connect(&window_, &frmMain::AutoDetectPressed, this, &AutoDetectCommand::Press);
}

AutoDetectCommand::~AutoDetectCommand() = default;

void AutoDetectCommand::Press() {
    window_.moduleSettings().ClearForScan();
    probe_ = BuildProbe();
    window_.portPanel().SetAutoDetectEnabled(false);
    window_.arbiter().request(scan_, LineArbiter::Client::Scan, {[this] { StartScan(); }, {}});
}

void AutoDetectCommand::StartScan() {
    ReleaseEngine();
    // A child of this object, so that an engine whose deferred release never
    // came to run still goes with the window.
    oAC_ = new cAutoComm(this);
    connect(oAC_, &cAutoComm::StartDetect, this, &AutoDetectCommand::OnStartDetect);
    connect(oAC_, &cAutoComm::EndDetect, this, &AutoDetectCommand::OnEndDetect);
    connect(oAC_, &cAutoComm::RecvData, this, &AutoDetectCommand::OnRecvData, Qt::DirectConnection);
    connect(oAC_, &cAutoComm::AllOK, this, &AutoDetectCommand::OnAllOK);

    // The engine connects to Timer1 here, after the reply dispatcher did at
    // load: the dispatcher's stop runs first in each tick, the engine's
    // restart last.
    oAC_->InitComm(&window_.oComm(), &window_.Timer1(), probe_);
    oAC_->StartAutoDetect();
}

void AutoDetectCommand::Unload() {
    scan_.end();
    if (!oAC_) return;
    cAutoComm* engine = std::exchange(oAC_, nullptr);
    engine->Detach();
    // Not inside one of the engine's events, except when the window closes
    // during the engine's pass of pending events, which the engine survives.
    delete engine;
}

void AutoDetectCommand::OnStartDetect(qint32 CurCommPort, qint32 CurBaudrate) {
    window_.monitor().AppendNotice([&](auto text) {
        return text(QT_TRANSLATE_NOOP("tq::MonitorBox", "开始检测: ")) +
               Attempt(text, CurCommPort, CurBaudrate);
    });
}

void AutoDetectCommand::OnEndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK) {
    window_.monitor().AppendNotice([&](auto text) {
        return text(QT_TRANSLATE_NOOP("tq::MonitorBox", "完成检测: ")) +
               Attempt(text, CurCommPort, CurBaudrate) +
               (isOK ? text(QT_TRANSLATE_NOOP("tq::MonitorBox", ", 通讯正常"))
                     : text(QT_TRANSLATE_NOOP("tq::MonitorBox", ", 通讯超时")));
    });
}

void AutoDetectCommand::OnRecvData(const QByteArray& outData, bool& isContinue) {
    window_.monitor().AppendNotice([&](auto text) {
        return text(QT_TRANSLATE_NOOP("tq::MonitorBox", "收到: \r\n    ")) +
               cAutoComm::GetHEXString(outData);
    });
    isContinue = false;
    if (!oAC_) return;
    window_.portPanel().SelectPortEntry(oAC_->ComPort());
    window_.portPanel().SelectRate(oAC_->Baudrate());
}

void AutoDetectCommand::OnAllOK() {
    window_.monitor().AppendNotice(
        [](auto text) { return text(QT_TRANSLATE_NOOP("tq::MonitorBox", "检测完成!")); });
    ReleaseEngine();
    scan_.end();
    // The engine leaves Timer1 at its own last wait; the window's reply
    // handling needs its 300 ms back, or a reply in two parts is dropped.
    window_.Timer1().setInterval(ReplyDispatcher::ReplyWaitMs);
    window_.portPanel().SetAutoDetectEnabled(true);
}

void AutoDetectCommand::ReleaseEngine() {
    if (!oAC_) return;
    cAutoComm* engine = std::exchange(oAC_, nullptr);
    disconnect(engine, nullptr, this, nullptr);
    engine->Detach();
    engine->deleteLater();
}

}  // namespace tq
