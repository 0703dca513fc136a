#pragma once

#include <QObject>

class QWidget;

namespace tq {

struct PanelContext;

// The channel temperatures: one read per channel and one for all eight, in the group box
// "四路实时温度".
class ChannelTemperaturePanel : public QObject {
    Q_OBJECT
public:
    ChannelTemperaturePanel(QWidget& window, const PanelContext& context);

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    const PanelContext& context_;
};

}  // namespace tq
