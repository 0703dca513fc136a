#pragma once

#include <QObject>
#include <functional>

#include "console/replycodes.h"
#include "protocol/registermap.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tq {

struct PanelContext;

// The module's own settings and identity: station address, baud rate, stop
// bits, parity, hardware ID, device temperature, remote restart and the reset
// of the communication parameters. Its group boxes sit in the left column of
// the main window, the device temperature below the relay panel, and its two
// buttons at the top.
class ModuleSettingsPanel : public QObject {
    Q_OBJECT
public:
    ModuleSettingsPanel(QWidget& window, const PanelContext& context);

    QComboBox* bt() const { return bt_; }
    QLineEdit* fhGPRSaddr() const { return fhGPRSaddr_; }

    // An auto-detect scan starts: the baud list goes to its first entry and
    // the station-address box is cleared.
    void ClearForScan();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    // A read: the code, the target cleared, the request sent.
    void Read(qint32 code, const std::function<void()>& clearTarget, RegisterId registerId);
    // A set of a list's position to its register.
    void SetList(QComboBox* list, RegisterId registerId);
    void SetStationAddress();
    void Restart();
    void ResetCommunication();
    // "43000" and "56000" cannot be chosen: the PC side has no such rate.
    void GuardBaudSelection();

    const PanelContext& context_;
    QLineEdit* randomId_ = nullptr;
    QLineEdit* fhGPRSaddr_ = nullptr;
    QLineEdit* deviceTemp_ = nullptr;
    QComboBox* bt_ = nullptr;
    QComboBox* usartStop_ = nullptr;
    QComboBox* usartPs_ = nullptr;
};

}  // namespace tq
