#include "autodetect/cautocomm.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "platform/clock.h"
#include "serial/ccomm.h"

namespace tq {

namespace {

// 56000 has no rate code: the port object refuses it, which ends the attempts
// on a port before 57600 and 115200 are reached.
const QString BaudListText =
    QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200");

}  // namespace

cAutoComm::cAutoComm(QObject* parent) : QObject(parent) {
    for (const QString& piece : BaudListText.split(QLatin1Char(',')))
        baudList_.append(piece.toInt());
}

cAutoComm::~cAutoComm() = default;

int cAutoComm::ReplyWaitMs(qsizetype probeLength, qint32 rate) {
    if (rate <= 0) return MinimumWaitMs;
    const double ms = 10.0 * static_cast<double>(probeLength) / rate * 4.5 * 1000.0;
    // Nearest integer, halves to even (the default rounding mode).
    const int wait = static_cast<int>(std::nearbyint(ms));
    return wait < MinimumWaitMs ? MinimumWaitMs : wait;
}

void cAutoComm::InitComm(cComm* oFrmComm, Timer* oFrmTimer, const QByteArray& arrSendBuff) {
    if (oFrmComm) oFrmComm->CloseComm();
    if (oFrmTimer) {
        oFrmTimer->stop();
        oFrmTimer->setInterval(SettleMs);
    }
    Detach();
    oComm_ = oFrmComm;
    oTimer_ = oFrmTimer;
    if (oComm_) connect(oComm_, &cComm::OnComm, this, &cAutoComm::OnComm);
    if (oTimer_) connect(oTimer_, &Timer::tick, this, &cAutoComm::OnTick);
    probeBytes_ = arrSendBuff;
    detectState_ = Ready;
    comPort_ = 0;
    baudIndex_ = -1;
}

void cAutoComm::StartAutoDetect() {
    detectState_ = Advance;
    comPort_ = 0;
    baudIndex_ = -1;
    DropCollected();
    if (oTimer_) oTimer_->start();
}

void cAutoComm::Detach() {
    if (oComm_) disconnect(oComm_, nullptr, this, nullptr);
    if (oTimer_) disconnect(oTimer_, nullptr, this, nullptr);
    oComm_ = nullptr;
    oTimer_ = nullptr;
}

void cAutoComm::DropCollected() {
    // Bytes collected before the scan would otherwise be reported as the
    // first attempt's reply; their burst report then finds nothing collected
    // and is ignored (OnComm).
    if (oComm_ && oComm_->DataLen() > 0) oComm_->GetData();
}

void cAutoComm::OnComm() {
    if (!oComm_ || !oTimer_) return;
    // A report with nothing collected is the late end of a burst whose bytes
    // were already dropped or taken: no reply to this attempt.
    if (oComm_->DataLen() == 0) return;
    WaitFor(SettleMs, Received);
}

void cAutoComm::OnTick() {
    if (oTimer_) oTimer_->stop();
    if (!oComm_ || !oTimer_) return;
    switch (detectState_) {
        case Advance:
            NextAttempt();
            break;
        case Waiting:
            AttemptTimedOut();
            break;
        case Received:
            TakeReply();  // may end with AllOK: nothing may follow it here
            break;
        default:
            break;
    }
}

void cAutoComm::NextAttempt() {
    const qint32 lastIndex = static_cast<qint32>(baudList_.size()) - 1;
    if (baudIndex_ != lastIndex && comPort_ != 0) {
        ++baudIndex_;
    } else {
        baudIndex_ = -1;
        ++comPort_;
        // A device server may throw its current client off when another
        // connects: a port behind one is never opened by the scan.
        while (comPort_ <= LastPort && oComm_->IsNetworkPort(comPort_)) ++comPort_;
        if (comPort_ > LastPort) {
            emit AllOK();
            return;
        }
        ++baudIndex_;
    }
    const qint32 rate = Baudrate();

    emit StartDetect(comPort_, rate);
    oComm_->CloseComm();
    if (!LetEventsRun()) return;
    oComm_->OpenComm(comPort_, rate, 0, 0);
    if (oComm_->PortOpen()) {
        oComm_->SendData(probeBytes_);
        if (!LetEventsRun()) return;
        // Replaces a Received that a report during the passes above may have set.
        WaitFor(ReplyWaitMs(probeBytes_.size(), rate), Waiting);
        return;
    }
    emit EndDetect(comPort_, rate, false);
    baudIndex_ = lastIndex;  // the port's remaining rates are skipped
    ReArm();
}

void cAutoComm::AttemptTimedOut() {
    // The port object reports a burst only after more than 100 ms of silence
    // seen by its 50 ms poll, which can be later than the wait. Bytes that
    // have arrived by now answer this probe: they are taken as its reply once
    // the line has been quiet, with the port left open for the rest of them.
    if (oComm_->DataLen() > 0) {
        WaitFor(SettleMs, Received);
        return;
    }
    oComm_->CloseComm();
    ReArm();
    emit EndDetect(comPort_, Baudrate(), false);
}

void cAutoComm::TakeReply() {
    recvBytes_ = oComm_->GetData();
    continueFlag_ = false;
    oComm_->CloseComm();
    emit RecvData(recvBytes_, continueFlag_);
    emit EndDetect(comPort_, Baudrate(), true);
    if (!continueFlag_) {
        emit AllOK();
        return;
    }
    ReArm();
}

void cAutoComm::ReArm() {
    WaitFor(ReArmMs, Advance);
}

void cAutoComm::WaitFor(int ms, State state) {
    oTimer_->stop();
    oTimer_->setInterval(ms);
    oTimer_->start();
    detectState_ = state;
}

bool cAutoComm::LetEventsRun() {
    const QPointer<cAutoComm> self(this);
    QCoreApplication::processEvents();
    // The owner may have released the engine, or taken back the port object
    // and the timer, while the events ran.
    return self && oComm_ && oTimer_;
}

}  // namespace tq
