#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QtGlobal>

#include "gateway/gatewaystate.h"
#include "gateway/metricspage.h"

namespace tq::gateway {

// The version of the document's shape: raised when a field changes its
// meaning or leaves, not when one is added.
inline constexpr int StatusDocumentVersion = 1;
// How often the page asks for the document again.
inline constexpr int StatusRefreshS = 5;

// Everything the status page shows, as GET /api/state serves it:
//   version            StatusDocumentVersion
//   generated          when the document was made (ISO 8601, UTC)
//   loopback           whether the address it is served on is loopback only
//   gateway            id, version, started, uptime_s, last_reload {at, ok}
//   lines[]            name, port, up, since, reason (null while up),
//                      round_s (the last round; null before one), errors_last_hour
//   modules[]          line, name, station, model, hardware_id (null until
//                      read), up, reading_age_s (null before a reading),
//                      channels[8] {channel, state ("ok", "off", "error",
//                      "unread"), celsius (null unless ok)}, device_celsius,
//                      relays[4] {relay, upper, lower}
//   mqtt               null without [mqtt]; else broker, connected,
//                      queue_rows, dropped_total
//   modbus_tcp         null without [modbus_tcp]; else address, connections,
//                      limit, requests_total, writes
//   listeners[]        name, address, connections, limit, refused_total
// Times are wall times of this machine; ages and durations are seconds.
QJsonObject StatusDocument(const GatewayState& state, quint32 nowTick, qint64 nowMs,
                           const ServiceFacts& facts, bool loopback);
QByteArray StatusJson(const QJsonObject& document);

// The page: the same facts as the document, rendered as tables that need
// neither JavaScript nor any file from elsewhere; its own script asks for
// the document every StatusRefreshS seconds and renders it the same way
// (without JavaScript, the page reloads itself as often).
QByteArray StatusPage(const QJsonObject& document);

}  // namespace tq::gateway
