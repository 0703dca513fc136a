/*
 * Reads the temperatures of stations on several lines round by round and hands the rows to a sink.
 * The owner adds the lines, starts them once, calls round() as often as needed and then asks for
 * the summary and the exit code. In a round the lines work side by side, while the stations of one
 * line are read one after another through callbacks. A line that is down yields rows that say so,
 * and the counters run on over all rounds.
 */
#include "ctl/logrounds.h"

#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "module/modulesession.h"
#include "protocol/decoders.h"
#include "protocol/registermap.h"

namespace tq::ctl {

// One station's reading of a round: the blocks that hold the logged channels.
class StationReader {
public:
    StationReader(TransactionEngine& engine, int station, const LogReading& reading,
                  TemperatureBlocks blocks)
        : session_(engine, station, reading.transactions),
          reader_(session_),
          channels_(reading.channels),
          blocks_(blocks) {}

    int station() const { return session_.station(); }

    // `row` with the logged channels' values and the first failure's note.
    void read(TemperatureRow row, std::function<void(TemperatureRow, ReadingOutcome)> done) {
        // The answer comes later on the event loop, so the row and `done` move into the callback,
        // and this reader must live until it has run. `mutable` lets the row be moved out again.
        reader_.readTemperatures(blocks_, [this, row = std::move(row), done = std::move(done)](
                                              const TemperatureReading& reading) mutable {
            // A block can hold channels that are not logged; those are left unset in the row.
            for (int c : channels_) row.channels[c] = reading.channels[c];
            row.note = reading.status.note();
            done(std::move(row), reading.status.outcome);
        });
    }

private:
    // Declared before reader_, which is built on it: members are constructed in the order of
    // declaration.
    ModuleSession session_;
    ModuleReader reader_;
    QList<int> channels_;
    TemperatureBlocks blocks_;
};

// A port with its stations, in the order they are read. Both are held by pointer, so their
// addresses stay valid for callbacks while the vectors grow.
struct LogRounds::Line {
    std::unique_ptr<ReconnectingLine> line;
    std::vector<std::unique_ptr<StationReader>> readers;
};

LogRounds::LogRounds(LogReading reading, Clock& clock, QTextStream& err, RowSink sink)
    : reading_(std::move(reading)), clock_(clock), err_(err), sink_(std::move(sink)) {
    const QList<int>& channels = reading_.channels;
    const bool hires = reading_.hires;
    // Picks the blocks a round has to read. Without hires the tenths serve all channels; with it
    // they are needed just for channels from HighResChannelCount up, and the hundredths for those
    // below. A mixed selection reads both.
    blocks_.tenths = std::any_of(channels.begin(), channels.end(),
                                 [&](int c) { return !hires || c >= HighResChannelCount; });
    blocks_.hundredths = hires && std::any_of(channels.begin(), channels.end(),
                                              [](int c) { return c < HighResChannelCount; });
}

// Defined here, where Line is a complete type, as deleting the lines requires.
LogRounds::~LogRounds() = default;

// The link is kept by reference and must outlive this object. The readers take the blocks chosen
// in the constructor.
void LogRounds::addLine(ModuleLink& link, const LineSettings& at, const QList<int>& stations) {
    auto line = std::make_unique<Line>();
    line->line = std::make_unique<ReconnectingLine>(link, at, clock_);
    for (int station : stations)
        line->readers.push_back(
            std::make_unique<StationReader>(link.engine(), station, reading_, blocks_));
    ReconnectingLine* reconnecting = line->line.get();
    // With the line itself as context, the connection ends when the line is destroyed.
    QObject::connect(reconnecting, &ReconnectingLine::lost, reconnecting,
                     [this, &link](const QString& reason) {
                         err_ << "tq7420ctl: " << link.label() << ": port lost: " << reason
                              << "; trying again after 1 s, then at most every "
                              << ReconnectingLine::LongestRetryMs / 1000 << " s\n";
                         err_.flush();
                     });
    QObject::connect(reconnecting, &ReconnectingLine::reconnected, reconnecting,
                     [this, &link](qint64 afterMs) {
                         err_ << "tq7420ctl: " << link.label() << ": reconnected after "
                              << QString::number(afterMs / 1000.0, 'f', 1) << " s\n";
                         err_.flush();
                     });
    lines_.push_back(std::move(line));
}

void LogRounds::start() {
    for (auto& line : lines_) line->line->start();
}

// A row without values: the note carries the reason, and the time is that of the round, so the gap
// shows in the log.
TemperatureRow LogRounds::lostRow(Line& line, int station, const QString& time) const {
    TemperatureRow row;
    row.time = time;
    row.port = line.line->link().label();
    row.station = station;
    row.note = QStringLiteral("port lost: ") + line.line->reason();
    return row;
}

// Reads the station at `index`, then calls itself for the next. The rows are shared because they
// must survive from one callback to the next.
void LogRounds::readStation(Line& line, size_t index, const QString& time,
                            std::shared_ptr<Rows> rows, std::function<void(Rows)> done) {
    // Past the last station, and at once for a line without any, the rows go to `done`.
    if (index >= line.readers.size()) return done(std::move(*rows));
    StationReader& reader = *line.readers[index];
    // Tested anew for each station. If the port is lost at the second of three, the third is not
    // asked and the round has one read row and two lost ones.
    if (!line.line->isUp()) {
        rows->push_back(lostRow(line, reader.station(), time));
        ++unanswered_;
        return readStation(line, index + 1, time, std::move(rows), std::move(done));
    }
    TemperatureRow row;
    row.time = time;
    row.port = line.line->link().label();
    row.station = reader.station();
    reader.read(std::move(row), [this, &line, index, time, rows, done = std::move(done)](
                                    TemperatureRow read, ReadingOutcome outcome) mutable {
        if (outcome == ReadingOutcome::PortLost) {
            // Comes before lostRow, which takes its reason from the line, and makes isUp() false
            // for the stations still to come.
            line.line->lose();
            read = lostRow(line, read.station, time);
        }
        // Every row counts as answered or unanswered. A refusal counts as unanswered and in
        // refused_ too, which exitCode() uses to tell it from silence.
        ++(outcome == ReadingOutcome::Answered ? answered_ : unanswered_);
        if (outcome == ReadingOutcome::Refused) ++refused_;
        rows->push_back(std::move(read));
        readStation(line, index + 1, time, std::move(rows), std::move(done));
    });
}

void LogRounds::readLine(Line& line, const QString& time, std::function<void(Rows)> done) {
    // Asked just while the line is up, so the mark waits for a round that can read. It is taken
    // before the reading starts, and a loss during the round does not change it.
    const bool back = line.line->isUp() && line.line->takeReconnected();
    readStation(line, 0, time, std::make_shared<Rows>(), [back, done = std::move(done)](Rows rows) {
        // All the line's rows of this round get the mark, in front of a note they already have.
        if (back)
            for (TemperatureRow& row : rows)
                row.note = row.note.isEmpty() ? QStringLiteral("reconnected")
                                              : QStringLiteral("reconnected; ") + row.note;
        done(std::move(rows));
    });
}

void LogRounds::round() {
    ++rounds_;
    // Taken once, so all rows of a round carry the same time, however long the reading takes.
    const QString time = rowTime_.now();
    // Rows are printed in the lines' order, each line's as soon as those
    // before it are.
    std::vector<std::optional<Rows>> rows(lines_.size());
    size_t printed = 0;
    // If the second of three lines ends first, nothing is printed; when the first ends, both are,
    // and `printed` stands at 2 until the third is done.
    const auto printReady = [&] {
        for (; printed < rows.size() && rows[printed]; ++printed)
            for (const TemperatureRow& row : *rows[printed]) sink_(row);
    };
    QList<Started> starts;
    for (size_t i = 0; i < lines_.size(); ++i)
        starts << [&, i](const std::function<void()>& done) {
            readLine(*lines_[i], time, [&, i, done](Rows read) {
                rows[i] = std::move(read);
                printReady();
                done();
            });
        };
    WaitUntilAllDone(starts);
}

// Outages are added up line by line: two ports down for the same 10 s count as 2 outages and 20 s.
void LogRounds::summarize() {
    int outages = 0;
    qint64 outageMs = 0;
    for (const auto& line : lines_) {
        outages += line->line->outages();
        outageMs += line->line->outageMs();
    }
    err_ << "tq7420ctl: log: " << rounds_ << (rounds_ == 1 ? " round; " : " rounds; ") << answered_
         << " answered, " << unanswered_ << " unanswered; " << outages
         << (outages == 1 ? " outage, " : " outages, ")
         << QString::number(outageMs / 1000.0, 'f', 1) << " s in all\n";
    err_.flush();
}

// The order decides: no port ever up is a port error, then a single answer in the whole log is
// enough for success. Without any answer, a refusal outranks silence, since it shows that a module
// was there.
int LogRounds::exitCode() const {
    const bool everUp = std::any_of(lines_.begin(), lines_.end(),
                                    [](const auto& line) { return line->line->everUp(); });
    if (!everUp) return ExitPortError;
    if (answered_ > 0) return ExitDone;
    return refused_ > 0 ? ExitException : ExitNoReply;
}

}  // namespace tq::ctl
