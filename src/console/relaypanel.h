#pragma once

#include <QObject>
#include <QtGlobal>
#include <optional>

#include "console/replycodes.h"
#include "protocol/registermap.h"

class QByteArray;
class QComboBox;
class QLineEdit;
class QString;
class QWidget;

namespace tq {

struct PanelContext;

// The four relay outputs: manual switching, mode, input source and limits, in the group box
// "继电器输出设置". Every button acts on the relay chosen in `DACch`.
class RelayPanel : public QObject {
    Q_OBJECT
public:
    RelayPanel(QWidget& window, const PanelContext& context);

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    // The relay index 0..3, or the message "请先选择通道" and nothing.
    std::optional<int> SelectedRelayOrRefuse() const;

    void Switch(quint16 state);
    void ReadList(qint32 code, QComboBox* target, RegisterId registerId);
    void SetList(QComboBox* list, RegisterId registerId);
    void ReadLimit(qint32 code, QLineEdit* target, RegisterId registerId);
    void SetUpperLimit();
    void SetLowerLimit();
    // The write of an already checked number; a value the register cannot hold is refused.
    void WriteLimit(const QString& station, int relay, const QString& text, RegisterId registerId);
    void RefuseText() const;

    const PanelContext& context_;
    QComboBox* dacCh_ = nullptr;
    QComboBox* relayMode_ = nullptr;
    QComboBox* inputSource_ = nullptr;
    QLineEdit* upperLimit_ = nullptr;
    QLineEdit* lowerLimit_ = nullptr;
};

}  // namespace tq
