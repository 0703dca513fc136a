#pragma once

#include <QObject>

class QWidget;

namespace tq {

struct PanelContext;

// The channel configuration: channel selection, model, input type, channel enable and offset, for
// one channel or all eight.
class ChannelConfigPanel : public QObject {
    Q_OBJECT
public:
    ChannelConfigPanel(QWidget& window, const PanelContext& context);

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    const PanelContext& context_;
};

}  // namespace tq
