#include "ctl/scanner.h"

#include "ctl/eventloopwaits.h"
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

bool Scanner::openAt(const LineSettings& line) {
    portOpened_ = true;
    if (link_.isOpen() && link_.line() == line) return true;
    QString error;
    portOpened_ = link_.open(line, &error);
    return portOpened_;
}

std::optional<FoundModule> Scanner::probe(const LineSettings& line, int station) {
    std::optional<FoundModule> module;
    WaitUntilDone([&](const std::function<void()>& done) {
        startProbe(line, station, [&module, done](const std::optional<FoundModule>& m) {
            module = m;
            done();
        });
    });
    return module;
}

void Scanner::startProbe(const LineSettings& line, int station, Found found) {
    collided_ = false;
    if (!openAt(line)) return found(std::nullopt);
    session_ = std::make_unique<ModuleSession>(link_.engine(), station, options_);
    ModuleSession* session = session_.get();
    const auto readId = [this, session, line, found] {
        session->read(
            {*ParameterNamed(QStringLiteral("station")), *ParameterNamed(QStringLiteral("id"))},
            [this, line, found](const std::optional<ModuleSession::Values>& values) {
                if (!values) return found(std::nullopt);
                FoundModule module;
                module.port = link_.label();
                module.line = line;
                module.station = static_cast<int>(values->value(QStringLiteral("station")));
                module.hardwareId = static_cast<quint16>(values->value(QStringLiteral("id")));
                found(module);
            });
    };
    if (station != 0) return readId();
    session->send(ProbeRequestBytes(), SessionStep::Probe(), true,
                  [this, readId, found](const TransactionResult& r) {
                      using Status = TransactionResult::Status;
                      collided_ = r.status == Status::BadCrc || r.status == Status::Incomplete ||
                                  r.status == Status::WrongReply;
                      if (!r.ok()) return found(std::nullopt);
                      readId();
                  });
}

}  // namespace tq::ctl
