#pragma once

#include <QList>
#include <QString>

#include "module/temperaturecsv.h"
#include "platform/language.h"

namespace tq::ctl {

// A log row as its text line, without the line end: "TIME PORT STATION
// ch1=23.5 ch2=错误 ch3=- (note)", the logged channels only, a sensor error
// in `language`.
QString LogTextLine(const TemperatureRow& row, const QList<int>& channels, Language language);

// A log row as one JSON object on one line (JSON lines), without the line
// end. Every key is always present: "time", "port", "station", each logged
// channel "chN" (a number in °C, or null when it did not come or is a sensor
// error), "errors" ("ch3": "sensor") and "note" ("" when none):
//   {"time": "…", "port": "COM3", "station": 1, "ch1": 23.5, "ch2": null,
//    "errors": {"ch2": "sensor"}, "note": ""}
QString LogJsonLine(const TemperatureRow& row, const QList<int>& channels);

}  // namespace tq::ctl
