#pragma once

#include <QString>

namespace tq::test {

// A [[line]] table of a gateway configuration: stations first..last, each
// named NAME-mN, at 9600 baud with a request's time-out and retries;
// `settings` (TOML lines) stand after the baud.
inline QString GatewayLineTable(const QString& name, const QString& port, int first, int last,
                                int timeoutMs, int retries, const QString& settings = {}) {
    QString text =
        QStringLiteral("[[line]]\nname = \"%1\"\nport = \"%2\"\nbaud = 9600\n").arg(name, port) +
        settings + QStringLiteral("timeout = \"%1ms\"\nretries = %2\n").arg(timeoutMs).arg(retries);
    for (int s = first; s <= last; ++s)
        text +=
            QStringLiteral("[[line.module]]\nstation = %1\nname = \"%2-m%1\"\n").arg(s).arg(name);
    return text;
}

}  // namespace tq::test
