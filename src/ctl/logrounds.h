#pragma once

#include <QList>
#include <QString>
#include <QTextStream>
#include <memory>
#include <vector>

#include "ctl/rowtime.h"
#include "link/reconnectingline.h"
#include "link/transactionengine.h"
#include "module/modulereading.h"
#include "module/temperaturecsv.h"

namespace tq::ctl {

class StationReader;

// What a log reads, besides its lines: the channels, whether in
// hundredths, and the options of each transaction.
struct LogReading {
    QList<int> channels;  // indices 0..7
    bool hires = false;
    TransactionOptions transactions;
};

// The rounds of a log over its lines: every line at once, the stations of a
// line in turn, one transaction at a time on it. Each round gives one row per
// station of each line, printed in the lines' order: a silent station's row
// notes why and costs its time-out alone; a lost line's rows note
// "port lost: REASON" while it is tried again (ReconnectingLine), and its
// first rows back note "reconnected". Counts what it did for the summary.
class LogRounds {
public:
    // Where each row goes (text, CSV, JSON lines), in the lines' order.
    using RowSink = std::function<void(const TemperatureRow& row)>;

    LogRounds(LogReading reading, Clock& clock, QTextStream& err, RowSink sink);
    ~LogRounds();

    // A line and its stations; start() opens them all.
    void addLine(ModuleLink& link, const LineSettings& line, const QList<int>& stations);
    void start();
    // One round, back when every row of it is printed.
    void round();

    // "N rounds; A answered, U unanswered; O outages, S s in all", on `err`.
    void summarize();
    // 5 when no port ever opened, 0 when some reading was answered, else 3
    // when a module refused with an exception reply, else 2.
    int exitCode() const;

private:
    struct Line;
    using Rows = std::vector<TemperatureRow>;
    void readLine(Line& line, const QString& time, std::function<void(Rows)> done);
    void readStation(Line& line, size_t index, const QString& time, std::shared_ptr<Rows> rows,
                     std::function<void(Rows)> done);
    TemperatureRow lostRow(Line& line, int station, const QString& time) const;

    LogReading reading_;
    TemperatureBlocks blocks_;
    Clock& clock_;
    QTextStream& err_;
    RowSink sink_;
    RowTime rowTime_;
    std::vector<std::unique_ptr<Line>> lines_;
    qint64 rounds_ = 0;
    qint64 answered_ = 0;
    qint64 unanswered_ = 0;
    qint64 refused_ = 0;  // unanswered with an exception reply
};

}  // namespace tq::ctl
