#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "console/replycodes.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace tq {

struct PanelContext;

// The channel configuration: channel selection, model, input type, channel enable and offset, for
// one channel or all eight.
class ChannelConfigPanel : public QObject {
    Q_OBJECT
public:
    ChannelConfigPanel(QWidget& window, const PanelContext& context);

    // The model chosen in 型号选择, -1 for none.
    int ChosenModel() const;

    // The device type code of a position of the input-type list under the model chosen now; a
    // position the model lacks gives 0. With no model chosen outData is left as it was.
    void ListIndex_to_type(quint8 intype, quint8& outData) const;
    // The position of the input-type list that a device type code stands for under the model
    // chosen now, or -1 when the model has none. With no model chosen outData is left as it was.
    void type_to_ListIndex(quint8 intype, int& outData) const;

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    // The model list's selected position: 0 TQ7420R, 1 TQ7420P, 2 TQ7420K, -1 for none.
    int SelectedModel() const;
    void FillInputTypes();
    // The input types' texts in the current language, in place.
    void RetranslateInputTypes();

    // The selected channel 0..7, or a message and nothing.
    std::optional<int> ChannelOrRefuse() const;
    // The selected input type's device type code, or a message and nothing.
    std::optional<quint8> TypeCodeOrRefuse(const QString& message) const;
    // The offset box's text when it reads as a number, or a message and nothing.
    std::optional<QString> OffsetTextOrRefuse() const;

    void ReadInputType();
    void SetInputType();
    void SetAllInputTypes();
    void ReadChannelEnable();
    void SetChannelEnable();
    void SetAllChannelEnables();
    void ReadOffset();
    void SetOffset();
    void SetAllOffsets();

    const PanelContext& context_;
    QComboBox* chx_ = nullptr;
    QComboBox* model_ = nullptr;
    QComboBox* inType_ = nullptr;
    QComboBox* chEn_ = nullptr;
    QLineEdit* tmUserRevise_ = nullptr;
    // The model box's prompt as last shown, to tell it from typed text.
    QString lastModelPrompt_;
};

}  // namespace tq
