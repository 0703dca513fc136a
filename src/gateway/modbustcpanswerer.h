#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "gateway/gatewayconfig.h"
#include "gateway/gatewaystate.h"
#include "platform/clock.h"
#include "protocol/registerpdu.h"

namespace tq::gateway {

class GatewayPoller;

// Answers another master's register requests to the unit identifiers of
// the gateway's modules (ModuleConfig::unit):
//   - 03 and 04 of registers the gateway polls, from its latest reading at
//     once while that is younger than the module's interval and time-outs
//     (04 from the reading alone, whatever its age); other 03 reads go to
//     the module as asked, in the line's turn, and its reply or exception
//     comes back; a 04 of a register not polled earns 02;
//   - 06 and 16 of the parameters allowed by [modbus_tcp] writes, each
//     value checked as the tool checks it and written to the module's own
//     station, read back, and answered with the echo; anything else earns
//     01 (not allowed) or 03 (a value refused) and never reaches the line;
//   - a module marked down or a unit that names none earns 0B, a line down
//     0A, a full queue 06, a function other than these four 01, a read of
//     more registers than Modbus allows 03.
class ModbusTcpAnswerer : public QObject {
    Q_OBJECT
public:
    using Answered = std::function<void(const QByteArray& pdu)>;

    ModbusTcpAnswerer(Clock& clock, GatewayPoller& poller, QObject* parent = nullptr);
    ~ModbusTcpAnswerer() override;

    // The units, the writes allowed and whether reads are answered from
    // the readings, from the running configuration.
    void configure(const GatewayConfig& config);
    // `done` gets the answer's PDU, at once or after the line's turn; it is
    // not called once this answerer is gone.
    void answer(quint8 unit, const QByteArray& pdu, Answered done);

    const ModbusTcpCounts& counts() const { return counts_; }
    const QStringList& writes() const { return writes_; }

private:
    struct Place {
        QString line;
        int station = 0;
        std::optional<int> model;
    };
    void forward(const Place& place, quint8 function, const QByteArray& pdu, Answered done);
    void write(const Place& place, const RegisterRequest& request, Answered done);
    void count(quint8 function, const QString& outcome);

    Clock& clock_;
    GatewayPoller& poller_;
    QHash<int, Place> units_;
    QStringList writes_;
    bool cachedReads_ = true;
    ModbusTcpCounts counts_;
};

}  // namespace tq::gateway
