#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "link/linesettings.h"
#include "link/modulelink.h"
#include "platform/clock.h"

namespace tq {

// A line of a long run that comes back by itself: a port that does not open,
// or is lost under a transaction, is tried again after 1 s, then after twice
// as long each time up to 30 s, on a timer of the clock, while the other
// lines go on. Each outage is told once when it begins and once when it ends.
class ReconnectingLine : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 30000;

    ReconnectingLine(ModuleLink& link, LineSettings line, Clock& clock, QObject* parent = nullptr);
    ~ReconnectingLine() override;

    // Opens the port; when it does not open, an outage begins.
    void start();
    // A transaction ended with a port error: the port is closed and an
    // outage begins.
    void lose();

    bool isUp() const { return up_; }
    bool everUp() const { return everUp_; }
    ModuleLink& link() { return link_; }
    const LineSettings& lineSettings() const { return line_; }
    // Why the port is down, in the words of serial/portreason.h.
    QString reason() const { return link_.reason(); }
    // True once after the port came back.
    bool takeReconnected();
    int outages() const { return outages_; }
    // Every outage's length, the current one's up to now.
    qint64 outageMs() const;

signals:
    void lost(const QString& reason);
    void reconnected(qint64 afterMs);

private:
    void beginOutage();
    void retry();

    ModuleLink& link_;
    LineSettings line_;
    Clock& clock_;
    std::unique_ptr<Timer> retryTimer_;
    bool up_ = false;
    bool everUp_ = false;
    bool reconnected_ = false;
    int nextRetryMs_ = FirstRetryMs;
    int outages_ = 0;
    qint64 pastOutagesMs_ = 0;
    quint32 downSince_ = 0;
};

}  // namespace tq
