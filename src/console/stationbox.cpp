/*
 * Builds the group box for the station address and turns its text into two hex digits afresh on
 * each call, keeping no parsed copy that could go stale.
 */
#include "console/stationbox.h"

#include <QLineEdit>

#include "console/fonts.h"
#include "platform/language.h"
#include "protocol/numbertext.h"
#include "protocol/requests.h"

namespace tq {

StationBox::StationBox(QWidget* parent) : QGroupBox(parent) {
    setFont(SongTi(10.5));
    slaveaddr_ = new QLineEdit(QStringLiteral("0"), this);
    slaveaddr_->setObjectName(QStringLiteral("Slaveaddr"));
    slaveaddr_->setFont(WindowFont());
    slaveaddr_->setGeometry(7, 21, 49, 25);
    slaveaddr_->setAlignment(Qt::AlignCenter);
    KeepTranslated(this, [this] {
        setTitle(tr("地址"));
        slaveaddr_->setToolTip(tr("需要配置的设备的站地址"));
    });
}

std::optional<QString> StationBox::StationByte() const {
    const std::optional<quint8> station = ByteOfWholeNumber(slaveaddr_->text());
    if (!station) return std::nullopt;
    return TwoDigitHex(*station);
}

// Tells apart the two reasons for an empty StationByte: "300" gives true here, "abc" gives false.
bool StationBox::HoldsWholeNumber() const {
    return ReadsAsWholeNumber(slaveaddr_->text());
}

}  // namespace tq
