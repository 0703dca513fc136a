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

    // The station byte's two hex digits, computed afresh from the box's text
    // (0 -> "00", 254 -> "FE"). Nothing when the text is not a whole number
    // from 0 to 255: taking the low byte of 256 would address station 00,
    // which every module on the line answers.
    std::optional<QString> StationByte() const;
    // Whether the box holds a whole number at all, in range or not.
    bool HoldsWholeNumber() const;

    QLineEdit* Slaveaddr() const { return slaveaddr_; }

private:
    QLineEdit* slaveaddr_;
};

}  // namespace tq
