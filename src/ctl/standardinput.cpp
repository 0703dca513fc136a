#include "ctl/standardinput.h"

#include <QFile>
#include <cstdio>

namespace tq::ctl {

std::optional<QByteArray> ReadStandardInput(qint64 maxBytes, QString* error) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("standard input does not read");
        return std::nullopt;
    }
    // One byte more than allowed tells a long input from one that just fits.
    const QByteArray bytes = in.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        if (error) *error = QStringLiteral("standard input holds more than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tq::ctl
