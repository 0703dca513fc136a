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
    // To its end, however the producer cuts it into writes: a pipe's read
    // gives what is there so far. One byte more than allowed tells a long
    // input from one that just fits.
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const QByteArray piece = in.read(maxBytes + 1 - bytes.size());
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (bytes.size() > maxBytes) {
        if (error) *error = QStringLiteral("standard input holds more than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tq::ctl
