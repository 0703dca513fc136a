#pragma once

#include <QGroupBox>
#include <QString>
#include <optional>

class QLineEdit;

namespace tq {

// The group box "地址" with the station address box `Slaveaddr`: the station
// that every request is addressed to.
class StationBox : public QGroupBox {
    Q_OBJECT
public:
    explicit StationBox(QWidget* parent = nullptr);

    // The station byte's two hex digits, computed afresh from the box's text:
    // the low byte of the whole number (0 -> "00", 254 -> "FE", 300 -> "2C",
    // -1 -> "FF"). Nothing when the text is not a whole number.
    std::optional<QString> StationByte() const;

    QLineEdit* Slaveaddr() const { return slaveaddr_; }

private:
    QLineEdit* slaveaddr_;
};

}  // namespace tq
