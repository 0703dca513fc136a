#include "ctl/scanner.h"

#include "ctl/moduleclient.h"
#include "protocol/hextext.h"
#include "protocol/listtexts.h"
#include "protocol/requests.h"
#include "serial/global.h"

namespace tq::ctl {

QStringList BaudTextsOnPc() {
    QStringList texts;
    for (const QString& text : BaudTexts())
        if (Global::BaudCodeOf(text.toInt()) >= 0) texts << text;
    return texts;
}

std::optional<FoundModule> Scanner::probe(const LineSettings& line, int station) {
    portOpened_ = true;
    if (!link_.isOpen() || !(link_.line() == line)) {
        QString error;
        if (!link_.open(line, &error)) {
            portOpened_ = false;
            return std::nullopt;
        }
    }
    ModuleClient client(link_, station, options_);
    if (station == 0) {
        const TransactionResult probe = client.send(ProbeRequest(), QStringLiteral("probe"));
        if (!probe.ok()) return std::nullopt;
    }
    const auto values = client.read(
        {*ParameterNamed(QStringLiteral("station")), *ParameterNamed(QStringLiteral("id"))});
    if (!values) return std::nullopt;
    FoundModule found;
    found.port = link_.label();
    found.line = line;
    found.station = static_cast<int>(values->value(QStringLiteral("station")));
    found.hardwareId = static_cast<quint16>(values->value(QStringLiteral("id")));
    return found;
}

}  // namespace tq::ctl
