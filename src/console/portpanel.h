#pragma once

#include <QGroupBox>
#include <QList>

class QComboBox;
class QPushButton;

namespace tq {

class cComm;
class MessageSink;
class SettingsStore;

// The port panel "通迅口" (`StopBits`): the PC's port and line settings, and
// the buttons that open and close the port. Remembers the chosen port and
// PC baud rate in the settings store.
class PortPanel : public QGroupBox {
    Q_OBJECT
public:
    PortPanel(cComm& oComm, SettingsStore& settings, MessageSink& messages,
              QWidget* parent = nullptr);

    // The load's share of the panel: default line settings, port list and the
    // stored choices.
    void Load();
    void SetButtonState();

    QComboBox* ComboPort() const { return comboPort_; }
    QComboBox* Combt() const { return combt_; }
    QComboBox* StopBit() const { return stopBit_; }
    QComboBox* Parity() const { return parity_; }
    QPushButton* Command1() const { return command1_; }

    // What the auto-detect scan asks of the panel.
    void SetAutoDetectEnabled(bool enabled);
    // Selects the entry "COMn" when the list has it; otherwise nothing changes.
    void SelectPortEntry(qint32 port);
    // Selects the first PC baud rate whose text reads as `rate`.
    void SelectRate(qint32 rate);

    // What the window tells the features above it.
    QString ChosenPortText() const;  // "COM3"
    qint32 ChosenRate() const;       // the PC's baud rate
    // The port can be closed from here (it was opened here, not by a scan).
    bool ClosableHere() const;
    bool PortChoiceEnabled() const;
    // Shows these ports as the list, keeping the chosen one when it is still
    // there; false when there are none.
    bool ShowPorts(const QList<int>& ports);

signals:
    // The port was opened or closed from this panel.
    void PortStateChanged();
    // A button or the port list was enabled or disabled, or a tooltip changed.
    void ButtonStatesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenPort();
    void ClosePort();
    // The open port's device went away: back to the closed state, said once.
    void PortLost();
    void SetLineListsEnabled(bool enabled);

    cComm& oComm_;
    SettingsStore& settings_;
    MessageSink& messages_;
    QComboBox* comboPort_;
    QComboBox* combt_;
    QComboBox* stopBit_;
    QComboBox* parity_;
    QPushButton* cmdClosePort_;
    QPushButton* cmdOpenPort_;
    QPushButton* command1_;
};

// A stored whole number, or the fallback when the value is absent or is not
// a whole number that fits in 32 bits.
int StoredWholeNumber(const SettingsStore& settings, const QString& key, int fallback);

}  // namespace tq
