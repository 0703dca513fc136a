#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "protocol/hextext.h"

namespace tq {

class cComm;
class Timer;

// The auto-detect engine: walks COM1 to COM16 (leaving out ports behind a
// device server, which it never opens) and, on each port, a fixed list
// of baud rates; at each it opens the port, sends the owner's probe and waits
// for any burst of bytes. It borrows the owner's serial port object and a
// timer, and is driven only by the timer's ticks and the port object's OnComm.
//
// The owner's own listeners of the timer must not stop or start it after the
// engine has handled a tick: InitComm connects the engine last, so listeners
// that the owner connected earlier run first within every tick.
class cAutoComm : public QObject {
    Q_OBJECT
public:
    enum State : qint32 { Ready = 0, Advance = 1, Waiting = 2, Received = 3 };

    static constexpr qint32 FirstPort = 1;
    static constexpr qint32 LastPort = 16;
    // The timer's interval before the first attempt and the quiet time after
    // a burst report before the reply is taken.
    static constexpr int SettleMs = 300;
    // From the end of one attempt to the start of the next.
    static constexpr int ReArmMs = 10;
    // The shortest wait for a reply after a probe.
    static constexpr int MinimumWaitMs = 100;

    explicit cAutoComm(QObject* parent = nullptr);
    ~cAutoComm() override;

    void InitComm(cComm* oFrmComm, Timer* oFrmTimer, const QByteArray& arrSendBuff);
    void StartAutoDetect();
    // Stops listening to the port object and the timer and lets go of both;
    // an attempt in progress goes no further. For an owner that releases the
    // engine before its scan has ended.
    void Detach();

    qint32 DetectState() const { return detectState_; }
    const QList<qint32>& BaudList() const { return baudList_; }
    qint32 ComPort() const { return comPort_; }
    // The rate under test; 0 before the first attempt.
    qint32 Baudrate() const { return baudList_.value(baudIndex_, 0); }

    // The wait for a reply to a probe of `probeLength` bytes at `rate` baud:
    // 4.5 times the probe's time on the line at ten bits a byte, at least
    // MinimumWaitMs.
    static int ReplyWaitMs(qsizetype probeLength, qint32 rate);

    // The frame routines of the protocol layer, under the engine's names.
    static QString GetHEXString(const QByteArray& bData) { return BytesToHexText(bData); }
    static void GetCRC(const QByteArray& Data, qint16 Nums, quint8& crcL, quint8& crcH) {
        ComputeCrc16(Data, Nums, crcL, crcH);
    }
    static bool CheckCRC(const QByteArray& Data, qint16 Nums) { return CheckFrameCrc(Data, Nums); }
    static std::optional<QByteArray> GetByteArrForHexString(const QString& inHexString,
                                                            const QString& Delimiter) {
        return HexTextToBytes(inHexString, Delimiter);
    }

signals:
    void StartDetect(qint32 CurCommPort, qint32 CurBaudrate);
    void EndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK);
    // isContinue is false on entry; a listener sets it to true to go on with
    // the next rate. Listeners must be connected directly.
    void RecvData(const QByteArray& outData, bool& isContinue);
    // The scan has ended. The engine's last act: a listener may release it.
    void AllOK();

private:
    void OnComm();
    void OnTick();
    void NextAttempt();
    void AttemptTimedOut();
    void TakeReply();
    void ReArm();
    void WaitFor(int ms, State state);
    // Lets pending user-interface events run once; false when the engine was
    // released or detached meanwhile and must not go on.
    bool LetEventsRun();
    void DropCollected();

    qint32 detectState_ = Ready;
    QList<qint32> baudList_;
    qint32 comPort_ = 0;
    qint32 baudIndex_ = -1;
    QByteArray probeBytes_;
    QByteArray recvBytes_;
    bool continueFlag_ = false;
    QPointer<cComm> oComm_;
    QPointer<Timer> oTimer_;
};

}  // namespace tq
