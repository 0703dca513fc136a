#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "ctl/scanner.h"

namespace tq::ctl {

// What `scan --json` prints and `--port-file` reads back: each module found,
// with the port, the line settings and the station to reach it at.
//   {"format": "tq7420-scan", "version": 1, "time": "2026-12-31T14:03:07.123+08:00",
//    "modules": [
//     {"port": "COM3", "baud": 19200, "parity": "even", "stop-bits": 1,
//      "station": 12, "id": 777}]}
// Parity is a list name (none, odd, even); the time is when the scan began.
struct ScanDocument {
    static constexpr const char* Format = "tq7420-scan";
    static constexpr int Version = 1;
};

QByteArray WriteScanDocument(const QList<FoundModule>& modules, const QDateTime& time);
// True when the bytes are a JSON object rather than lines of ports, so that
// --port-file reads them as a scan document.
bool LooksLikeScanDocument(const QByteArray& bytes);
// The modules of a scan document; nothing, with the reason, when it is not
// one or a module's entry does not read.
std::optional<QList<FoundModule>> ReadScanDocument(const QByteArray& bytes, QString* error);

}  // namespace tq::ctl
