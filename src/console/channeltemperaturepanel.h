#pragma once

#include <QObject>
#include <array>

#include "console/replycodes.h"
#include "protocol/registermap.h"

class QByteArray;
class QCheckBox;
class QLineEdit;
class QWidget;

namespace tq {

struct PanelContext;

// The channel temperatures: one read per channel and one for all eight, in the group box
// "四路实时温度". The hidden box "0.01度" switches channels 1 to 4 and the read of all to the
// high-resolution registers.
class ChannelTemperaturePanel : public QObject {
    Q_OBJECT
public:
    ChannelTemperaturePanel(QWidget& window, const PanelContext& context);

private:
    void BuildControls(QWidget& window);
    void RegisterDecodes();

    // The reply code of a channel's read (0..7).
    static qint32 ChannelReply(int channel);
    // Only channels 1 to 4 have high-resolution registers.
    bool HighResolutionFor(int channel) const;

    void ReadChannel(int channel);
    void ReadAll();
    void DecodeChannel(int channel, const QByteArray& frame);
    void DecodeAll(const QByteArray& frame);

    const PanelContext& context_;
    std::array<QLineEdit*, ChannelCount> boxes_{};
    QCheckBox* tempHigh_ = nullptr;
};

}  // namespace tq
