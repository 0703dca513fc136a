#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "gateway/gatewaystate.h"
#include "gateway/listeningface.h"

namespace tq::gateway {

// What the service adds to the modules' state on its page.
struct ServiceFacts {
    QString version;            // of the build, for tq7420_gateway_build_info
    bool lastReloadOk = true;   // tq7420_config_last_reload_successful
    qint64 lastReloadAtMs = 0;  // wall time of the last (re)load attempt
    qint64 startedAtMs = 0;     // wall time the service started
    struct Mqtt {
        bool connected = false;
        qint64 queueRows = 0;
        quint64 droppedTotal = 0;
        bool queueOk = true;       // the queue takes readings
        quint64 queueDamaged = 0;  // damaged queue files moved aside
        QString broker;            // the configured URL, for the status page
    };
    std::optional<Mqtt> mqtt;  // set when [mqtt] is configured
    struct ModbusTcp {
        QString address;  // as bound
        int connections = 0;
        int limit = 0;
        QStringList writes;
        ModbusTcpCounts counts;
    };
    std::optional<ModbusTcp> modbusTcp;  // set when [modbus_tcp] is configured
    std::vector<FaceFacts> faces;        // the listening faces: HTTP, Modbus TCP
};

// The Prometheus text exposition (version 0.0.4) of the whole gateway:
// every series labelled gateway="<id>", line="<name>" and, for a module's,
// station and module; a temperature absent while its sensor is in error or
// stale at `nowTick`, and every series of a channel that does not exist
// (ModuleState::channelShown) absent.
//
// A writer keeps each series' name and labels as text from one page to the
// next, so that a scrape formats only the values: the text of a line's or a
// module's series is made when it first appears (or its labels change) and
// dropped with the line or module.
class MetricsPageWriter {
public:
    MetricsPageWriter();
    ~MetricsPageWriter();
    MetricsPageWriter(const MetricsPageWriter&) = delete;
    MetricsPageWriter& operator=(const MetricsPageWriter&) = delete;

    QByteArray page(const GatewayState& state, quint32 nowTick, const ServiceFacts& facts);

private:
    struct Texts;
    std::unique_ptr<Texts> texts_;
};

// One page with a writer of its own: every series' text made afresh.
QByteArray MetricsPage(const GatewayState& state, quint32 nowTick, const ServiceFacts& facts);

// /healthz: healthy while every line is up and, once it has finished a
// round, some module of it answers; else the names of the lines down and of
// those where nothing answers (a noisy line, a cable cut behind the adapter).
struct Health {
    bool healthy = true;
    QStringList downLines;
    QStringList silentLines;
    // "ok\n", or "lines down: bus1, bus3\n" and "lines not answering: bus2\n".
    QByteArray body() const;
};
Health HealthOf(const GatewayState& state);

}  // namespace tq::gateway
