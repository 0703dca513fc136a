#pragma once

#include <QObject>

class QWidget;

namespace tq {

struct PanelContext;

// The four relay outputs: manual switching, mode, input source and limits, in the group box
// "继电器输出设置".
class RelayPanel : public QObject {
    Q_OBJECT
public:
    RelayPanel(QWidget& window, const PanelContext& context);

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    const PanelContext& context_;
};

}  // namespace tq
