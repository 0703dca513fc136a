#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tq::gateway {

// Priorities as syslog's and sd-daemon.h's SD_ERR ... SD_DEBUG.
enum LogPriority { LogError = 3, LogWarning = 4, LogInfo = 6, LogDebug = 7 };

// One event as journald reads it from a service's standard error: the
// priority prefix "<N>" and the text on one line (line ends inside the text
// become spaces, so that no event splits into two with the second one
// unprefixed).
QByteArray JournalLine(int priority, const QString& text);

// The service's log: each event one line, by default on standard error,
// written at once (tests hand in a sink of their own).
class ServiceLog {
public:
    using Sink = std::function<void(const QByteArray& line)>;
    ServiceLog();
    explicit ServiceLog(Sink sink) : sink_(std::move(sink)) {}
    void write(int priority, const QString& text);
    void error(const QString& text) { write(LogError, text); }
    void warning(const QString& text) { write(LogWarning, text); }
    void info(const QString& text) { write(LogInfo, text); }

private:
    Sink sink_;
};

}  // namespace tq::gateway
