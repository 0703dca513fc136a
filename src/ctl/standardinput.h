#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tq::ctl {

// A dump is a few kilobytes; standard input beyond this is not one.
inline constexpr qint64 MaxStandardInputBytes = 1024 * 1024;

// Everything on standard input up to its end, at most `maxBytes`; nothing,
// with the reason, when it does not read or holds more.
std::optional<QByteArray> ReadStandardInput(qint64 maxBytes, QString* error);

}  // namespace tq::ctl
