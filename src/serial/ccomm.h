#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

#include "platform/clock.h"
#include "serial/seriallibrary.h"

namespace tq {

// The serial port object: the console's only access to the line. Opens one
// port, writes frames, and collects received bytes by polling on a timer that
// its owner hands over; OnComm tells that a burst of bytes has ended.
class cComm : public QObject {
    Q_OBJECT
public:
    // A burst has ended once more than this many ms passed without new bytes.
    static constexpr qint32 SilenceMsDefault = 100;
    static constexpr int PollIntervalMs = 50;
    static constexpr int ReadBufferSize = 1024;
    static constexpr int CollectBufferSize = 20480;
    static constexpr int HighestPortNumber = 100;

    // NotPermitted: the device is there but refuses this user.
    enum OpenResult {
        Opened = 0,
        OpenFailed = 1,
        AlreadyOpen = 2,
        RateNotInTable = 3,
        NotPermitted = 4
    };

    cComm(SerialLibrary& library, const Clock& clock, QObject* parent = nullptr);
    ~cComm() override;

    void InitObject(Timer* oFrmTimer);
    // Every port that opens, and every port whose device refuses this user:
    // such a port is listed, so that opening it can say why it fails.
    int GetComPortList(QList<int>& outComPortList);
    int OpenComm(qint32 ComPort, qint32 Baudrate, qint32 StopBit, qint32 Parity);
    void CloseComm();
    void SendData(const QByteArray& arrData);
    QByteArray GetData();

    qint32 DataLen() const { return dataLen_; }
    // Every byte read since the last GetData or DiscardInput, those beyond
    // the collect buffer's room included.
    qint64 ReceivedCount() const { return receivedCount_; }
    bool PortOpen() const { return portOpen_; }
    qint32 PortNumber() const { return portNumber_; }
    // As SendData; true when the library took every byte, false when the
    // write failed (device gone, write time-out).
    bool SendDataChecked(const QByteArray& arrData);
    // Drops whatever the library still holds for the port and empties the
    // collect buffer, with no burst left to report: stale bytes cannot then
    // pose as the reply to what is sent next.
    void DiscardInput();
    // Everything collected and everything the library holds now, with no
    // burst left to report: for a client that holds the line and frames
    // replies itself.
    QByteArray TakeInput();
    // Called when bytes may have arrived on the open port (the library's
    // arrival notice), at once rather than at the next poll; kept across
    // reopens. An empty function stops it.
    void SetArrivalNotice(std::function<void()> notice);
    // The rate, in baud, of the port's rate code (as last opened).
    qint32 LineBaudRate() const;
    // Why the last OpenComm that returned OpenFailed failed, as the serial
    // library tells it.
    SerialLibrary::Error OpenError() const;
    // The device that a port number stands for; empty when none.
    QString DeviceName(qint32 port) const;
    // A port behind a device server: listed without opening, never scanned.
    bool IsNetworkPort(qint32 ComPort) const { return library_.isNetwork(ComPort); }
    // What every reply wait on the open port allows on top; 0 while closed.
    qint32 ExtraLatencyMs() const { return portOpen_ ? library_.extraLatencyMs(portNumber_) : 0; }

signals:
    void OnComm();
    void OnSend(const QByteArray& SendBytes);
    // The open port's device went away; the port has been closed.
    void OnLost();
    // An open port was closed (CloseComm, or its device went away).
    void OnClosed();

private:
    bool SetupPort();
    void Poll();
    // Closes a port whose device has gone away and reports it once.
    void CheckLost();

    SerialLibrary& library_;
    const Clock& clock_;

    std::array<char, ReadBufferSize> readBuffer_{};
    quint32 lastRecvTick_ = 0;
    bool idle_ = true;
    qint32 silenceMs_ = SilenceMsDefault;
    std::array<char, CollectBufferSize> collectBuffer_{};
    qint32 dataLen_ = 0;
    qint64 receivedCount_ = 0;
    bool portOpen_ = false;
    qint32 portNumber_ = 1;
    qint16 baudCode_ = 12;
    qint16 parityCode_ = 0;
    qint16 dataBitsCode_ = 3;
    qint16 stopBitsCode_ = 0;
    qint16 hwFlow_ = 0;
    qint16 swFlow_ = 0;
    qint16 dtrState_ = 1;
    qint16 rtsState_ = 1;
    QPointer<Timer> oTimer_;
    std::function<void()> arrivalNotice_;
};

// The write time-out set at open never goes below this.
inline constexpr qint32 MinimumWriteTimeoutMs = 100;
// Write time-outs, in ms, derived from the port's actual baud rate.
qint32 OpenWriteTimeoutMs(int actualBaud);
qint32 SendWriteTimeoutMs(int actualBaud);

}  // namespace tq
