#pragma once

#include <QByteArray>
#include <QObject>

#include "console/linearbiter.h"

namespace tq {

class cAutoComm;
class frmMain;

// The main window's auto-detect command (`Command1`, "自动查找") and its
// handlers of the engine's events: runs a scan over the window's serial port
// object and reply timer, in a turn of the line arbiter, logs every attempt,
// and selects the port and PC baud rate at which a module answered.
//
// During a scan `Timer1` has two listeners, the reply dispatcher and the
// engine. The dispatcher connects when the window loads; an engine connects
// only when a press hands it the timer, so within every tick the
// dispatcher's stop always comes before the engine's restart.
class AutoDetectCommand : public QObject {
    Q_OBJECT
public:
    // The probe: a read of the five registers from 0x0000 at station 00, with
    // its CRC (protocol/requests.h).
    static QByteArray BuildProbe();

    // Creates the window's idle engine; a press of the window's `Command1`
    // starts a scan.
    explicit AutoDetectCommand(frmMain& window);
    ~AutoDetectCommand() override;

    // Press of `Command1`: starts a scan with a new engine.
    void Press();
    // The window's unload: releases whatever engine is still held. Called
    // after the port has been closed and before the port object goes.
    void Unload();

    // `oAC`: the idle engine made at load, the engine of the running scan,
    // or none after a scan.
    cAutoComm* oAC() const { return oAC_; }

private:
    void OnStartDetect(qint32 CurCommPort, qint32 CurBaudrate);
    void OnEndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK);
    void OnRecvData(const QByteArray& outData, bool& isContinue);
    void OnAllOK();
    // The line is the scan's: the engine starts.
    void StartScan();
    // The engine stops listening at once; the object goes at the next pass
    // of the event loop, since a release comes from inside its own event.
    void ReleaseEngine();

    frmMain& window_;
    cAutoComm* oAC_ = nullptr;
    QByteArray probe_;
    LineLease scan_;
};

}  // namespace tq
