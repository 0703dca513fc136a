#pragma once

#include <QString>

#include "link/linesettings.h"
#include "link/serialtransport.h"
#include "link/transactionengine.h"
#include "platform/clock.h"
#include "serial/seriallibrary.h"

namespace tq {

// One line to modules: a port opened at line settings through a serial
// library, with the transaction engine that speaks on it and the reason it
// is down in words a log can show.
class ModuleLink {
public:
    ModuleLink(SerialLibrary& library, Clock& clock, int port, QString label);
    ~ModuleLink();
    ModuleLink(const ModuleLink&) = delete;
    ModuleLink& operator=(const ModuleLink&) = delete;

    // False with "LABEL: REASON" in `error`; reason() then holds REASON in
    // the words of serial/portreason.h where the library knows them.
    bool open(const LineSettings& line, QString* error);
    void close();
    bool isOpen() const { return transport_.isOpen(); }
    // Why the last open failed; once a transaction has failed on the port,
    // why it was lost.
    QString reason() const { return reason_; }
    // Takes the port as lost after a transaction ended with a port error,
    // and says why in reason().
    void noteLost();
    const LineSettings& line() const { return transport_.lineSettings(); }
    const QString& label() const { return label_; }

    TransactionEngine& engine() { return engine_; }
    const TransactionEngine& engine() const { return engine_; }

private:
    SerialLibrary& library_;
    int port_;
    Clock& clock_;
    QString label_;
    QString reason_;
    SerialTransport transport_;
    TransactionEngine engine_;
};

}  // namespace tq
