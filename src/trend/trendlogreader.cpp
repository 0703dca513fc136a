#include "trend/trendlogreader.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <array>
#include <cmath>

#include "module/temperaturecsv.h"
#include "platform/filereading.h"

namespace tq {

namespace {

using Kind = TrendLogFault::Kind;

// Fields of a row: time, port, station, ch1..ch8, note.
constexpr int FieldCount = 3 + ChannelCount + 1;
constexpr int FirstCell = 3;
constexpr int NoteField = FieldCount - 1;
// Progress is told, and a cancel looked for, every so many lines.
constexpr qint64 LinesPerProgress = 1 << 16;
// What a file is read in at a time.
constexpr qint64 PieceBytes = 4 * 1024 * 1024;
// What a cell holds at most: a reading of the module's range in hundredths.
constexpr double LargestReading = 1e6;
constexpr int MostDecimals = 3;

const QByteArray SensorErrorCell = QByteArrayLiteral("\xE9\x94\x99\xE8\xAF\xAF");  // 错误

struct Field {
    QByteArrayView text;
    bool quoted = false;
};

// Splits a line at commas outside quotes; false for a quote that does not end.
// Stops at FieldCount + 1 fields: one too many is enough to refuse the line.
bool SplitFields(QByteArrayView line, std::array<Field, FieldCount + 1>& fields, int& count) {
    count = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (count <= FieldCount) {
        Field& field = fields[static_cast<size_t>(count++)];
        if (i < n && line[i] == '"') {
            const qsizetype start = ++i;
            for (;;) {
                if (i >= n) return false;
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            field = {line.sliced(start, i - start), true};
            ++i;  // the closing quote
            if (i < n && line[i] != ',') return false;
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != ',') ++i;
            field = {line.sliced(start, i - start), false};
        }
        if (i >= n) return true;
        ++i;  // the comma
    }
    return true;
}

QString FieldText(const Field& field) {
    QString text = QString::fromUtf8(field.text);
    if (field.quoted) text.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text;
}

bool Digits(QByteArrayView text, qsizetype at, int count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

qint64 DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<qint64>(era) * 146097 + doe - 719468;
}

// Local time's offset from UTC, asked of the system once per local hour.
class LocalOffsets {
public:
    qint64 offsetMs(int y, int m, int d, int hour) {
        const qint64 key = DaysFromCivil(y, m, d) * 24 + hour;
        if (key != key_) {
            key_ = key;
            offsetMs_ =
                static_cast<qint64>(
                    QDateTime(QDate(y, m, d), QTime(hour, 0), Qt::LocalTime).offsetFromUtc()) *
                1000;
        }
        return offsetMs_;
    }

private:
    qint64 key_ = std::numeric_limits<qint64>::min();
    qint64 offsetMs_ = 0;
};

// "2026-12-31T14:03:07.123", with "Z" or "+08:00" after it or nothing
// (local time); a space for the T and fewer or no decimals are read too.
std::optional<qint64> ParseTime(QByteArrayView text, LocalOffsets& offsets) {
    int y, mo, d, h, mi, s;
    if (!Digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != ' ') ||
        !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' ||
        !Digits(text, 17, 2, s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > QDate(y, mo, 1).daysInMonth() || h > 23 || mi > 59 ||
        s > 59)
        return std::nullopt;
    qsizetype i = 19;
    qint64 ms = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        int scale = 100;
        const qsizetype start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ms += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start || i - start > 9) return std::nullopt;
    }
    const qint64 local = (DaysFromCivil(y, mo, d) * 86'400 + h * 3'600 + mi * 60 + s) * 1'000 + ms;
    if (i == text.size()) return local - offsets.offsetMs(y, mo, d, h);
    if (text[i] == 'Z' && i + 1 == text.size()) return local;
    int oh, om;
    if ((text[i] == '+' || text[i] == '-') && i + 6 == text.size() && Digits(text, i + 1, 2, oh) &&
        text[i + 3] == ':' && Digits(text, i + 4, 2, om) && oh <= 14 && om <= 59) {
        const qint64 offset = (oh * 60 + om) * 60'000;
        return text[i] == '+' ? local - offset : local + offset;
    }
    return std::nullopt;
}

std::optional<int> ParseStation(QByteArrayView text) {
    int station = 0;
    if (text.isEmpty() || text.size() > 3 ||
        !Digits(text, 0, static_cast<int>(text.size()), station) || station > 255)
        return std::nullopt;
    return station;
}

// A cell: a reading ("-1.5", "23.45"), empty, or 错误. Sets `hundredths`
// for a reading with two decimals or more.
std::optional<float> ParseCell(QByteArrayView text, bool& hundredths) {
    if (text.isEmpty()) return TrendLogSeries::NoReading;
    if (text == QByteArrayView(SensorErrorCell)) return TrendLogSeries::SensorError;
    qsizetype i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    qint64 mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || digits >= 12) return std::nullopt;
        mantissa = mantissa * 10 + (c - '0');
        ++digits;
        if (decimals >= 0) ++decimals;
    }
    if (digits == 0 || decimals == 0 || decimals > MostDecimals) return std::nullopt;
    double value = static_cast<double>(mantissa) / std::pow(10.0, std::max(decimals, 0));
    if (value > LargestReading) return std::nullopt;
    if (decimals >= 2) hundredths = true;
    return static_cast<float>(negative ? -value : value);
}

// Notes like "ch3 sensor error", joined with "; ": the sensor errors they tell of.
void MarkSensorErrors(QByteArrayView note, std::array<float, ChannelCount>& cells) {
    static const QByteArrayView Words(" sensor error");
    for (qsizetype at = note.indexOf(Words); at >= 0; at = note.indexOf(Words, at + 1)) {
        const qsizetype end = at + Words.size();
        const bool ends = end == note.size() || note[end] == ';';
        const bool begins = at >= 3 && (at == 3 || note[at - 4] == ' ' || note[at - 4] == ';');
        if (!ends || !begins || note[at - 3] != 'c' || note[at - 2] != 'h') continue;
        const int channel = note[at - 1] - '1';
        if (channel >= 0 && channel < ChannelCount &&
            !TrendLogSeries::IsReading(cells[static_cast<size_t>(channel)]))
            cells[static_cast<size_t>(channel)] = TrendLogSeries::SensorError;
    }
}

class Parser {
public:
    Parser(const std::atomic<bool>* cancel, const TrendLogReader::Progress& progress)
        : cancel_(cancel), progress_(progress) {}

    // The file's size, for the progress and for room for its rows.
    void expect(qint64 totalBytes) { totalBytes_ = totalBytes; }

    // The next whole lines of the file (each with its line end, the last
    // one of the file perhaps without); a fault ends the reading.
    std::optional<TrendLogFault> feed(QByteArrayView bytes) {
        if (!started_) {
            started_ = true;
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
        }
        qsizetype at = 0;
        while (at < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', at);
            if (end < 0) end = bytes.size();
            QByteArrayView text = bytes.sliced(at, end - at);
            at = end + 1;
            fed_ += text.size() + 1;
            lineBytes_ = text.size() + 1;
            ++line_;
            if (text.endsWith('\r')) text.chop(1);
            if (line_ % LinesPerProgress == 0) {
                if (cancel_ && cancel_->load()) return fault(Kind::Cancelled, line_);
                if (progress_ && totalBytes_ > 0)
                    progress_(static_cast<int>(std::min(fed_, totalBytes_) * 1000 / totalBytes_));
            }
            if (text.size() > TrendLogReader::MaxLineLength) return fault(Kind::LineTooLong, line_);
            if (line_ == 1) {
                if (text != QByteArrayView(header_)) return fault(Kind::NotALog, 1);
                continue;
            }
            if (text.isEmpty() || text == QByteArrayView(header_)) continue;
            if (++rows_ > TrendLogReader::MaxRows) return fault(Kind::TooManyRows, line_);
            if (auto f = row(text, line_)) return *f;
        }
        return std::nullopt;
    }

    // The line being read is longer than any line of a log.
    TrendLogFault tooLong() const { return fault(Kind::LineTooLong, line_ + 1); }

    TrendLogReader::Result finish() {
        if (line_ == 0) return fault(Kind::NotALog, 1);
        if (rows_ == 0) return fault(Kind::NoRows, line_);
        for (TrendLogSeries& s : log_.series) s.prepare();
        if (progress_) progress_(1000);
        return std::move(log_);
    }

    TrendLogReader::Result parse(QByteArrayView bytes) {
        expect(bytes.size());
        if (auto f = feed(bytes)) return *f;
        return finish();
    }

private:
    static TrendLogFault fault(Kind kind, qint64 line, const QString& detail = {}) {
        return TrendLogFault{kind, line, detail};
    }

    std::optional<TrendLogFault> row(QByteArrayView text, qint64 line) {
        int count = 0;
        if (!SplitFields(text, fields_, count)) return fault(Kind::BadQuotes, line);
        if (count != FieldCount) return fault(Kind::FieldCount, line, QString::number(count));
        const std::optional<qint64> time = ParseTime(fields_[0].text, offsets_);
        if (!time) return fault(Kind::BadTime, line, FieldText(fields_[0]));
        const std::optional<int> station = ParseStation(fields_[2].text);
        if (!station) return fault(Kind::BadStation, line, FieldText(fields_[2]));
        std::array<float, ChannelCount> cells{};
        std::array<bool, ChannelCount> hundredths{};
        for (int c = 0; c < ChannelCount; ++c) {
            const Field& cell = fields_[static_cast<size_t>(FirstCell + c)];
            const std::optional<float> value =
                ParseCell(cell.text, hundredths[static_cast<size_t>(c)]);
            if (!value)
                return fault(Kind::BadTemperature, line,
                             QStringLiteral("ch%1 \"%2\"").arg(c + 1).arg(FieldText(cell)));
            cells[static_cast<size_t>(c)] = *value;
        }
        MarkSensorErrors(fields_[NoteField].text, cells);
        TrendLogSeries& s = seriesFor(fields_[1], *station);
        // A note's mark where a run of rows with it begins.
        const int kinds = TrendLogSeries::NoteKindsOf(fields_[NoteField].text);
        int& before = noteKinds_[static_cast<size_t>(last_)];
        for (int k = 0; k < 3; ++k)
            if ((kinds & (1 << k)) && !(before & (1 << k)))
                s.notes.push_back({*time, static_cast<TrendLogSeries::NoteKind>(k)});
        before = kinds;
        // Grown by an eighth, not doubled: a vector that doubles holds up to
        // twice its rows, and three times while it is copied.
        if (s.timesMs.size() == s.timesMs.capacity())
            Reserve(s, static_cast<qint64>(s.timesMs.size() + s.timesMs.size() / 8 + 4096));
        s.timesMs.push_back(*time);
        for (int c = 0; c < ChannelCount; ++c) {
            s.values[static_cast<size_t>(c)].push_back(cells[static_cast<size_t>(c)]);
            s.hundredths[static_cast<size_t>(c)] =
                s.hundredths[static_cast<size_t>(c)] || hundredths[static_cast<size_t>(c)];
        }
        return std::nullopt;
    }

    static void Reserve(TrendLogSeries& s, qint64 rows) {
        const auto room = static_cast<size_t>(rows);
        s.timesMs.reserve(room);
        for (auto& values : s.values) values.reserve(room);
    }

    // The series of a port and station; the last one asked for is kept at hand.
    TrendLogSeries& seriesFor(const Field& port, int station) {
        if (last_ >= 0 && lastStation_ == station && lastPort_ == port.text)
            return log_.series[static_cast<size_t>(last_)];
        const QString name = FieldText(port);
        last_ = -1;
        for (size_t i = 0; i < log_.series.size(); ++i)
            if (log_.series[i].station == station && log_.series[i].port == name)
                last_ = static_cast<int>(i);
        if (last_ < 0) {
            TrendLogSeries s;
            s.port = name;
            s.station = station;
            // The first series (most logs have one) gets room for as many
            // rows as the file's size holds of lines like its first.
            if (log_.series.empty() && totalBytes_ > 0 && lineBytes_ > 0)
                Reserve(s,
                        std::min<qint64>(totalBytes_ / lineBytes_ + 16, TrendLogReader::MaxRows));
            log_.series.push_back(std::move(s));
            noteKinds_.push_back(0);
            last_ = static_cast<int>(log_.series.size() - 1);
        }
        lastPort_ = port.text.toByteArray();
        lastStation_ = station;
        return log_.series[static_cast<size_t>(last_)];
    }

    const std::atomic<bool>* cancel_;
    const TrendLogReader::Progress& progress_;
    const QByteArray header_ = TemperatureCsvHeader().toUtf8();
    bool started_ = false;
    qint64 line_ = 0;
    qint64 rows_ = 0;
    qint64 fed_ = 0;        // bytes of the lines read so far
    qint64 lineBytes_ = 0;  // of the line being read
    qint64 totalBytes_ = 0;
    std::array<Field, FieldCount + 1> fields_;
    LocalOffsets offsets_;
    TrendLog log_;
    std::vector<int> noteKinds_;  // each series' last row's note kinds
    int last_ = -1;
    QByteArray lastPort_;
    int lastStation_ = -1;
};

}  // namespace

TrendLogReader::Result TrendLogReader::Read(const QString& path, const std::atomic<bool>* cancel,
                                            const Progress& progress) {
    QFile file;
    if (auto problem = OpenBoundedFile(path, MaxFileBytes, file))
        return TrendLogFault(std::move(*problem));
    // Read in pieces, each parsed and let go: a file of weeks is never held
    // whole (a mapped file stays resident as it is read). No more than its
    // size when it was opened, were it to grow meanwhile.
    const qint64 size = file.size();
    Parser parser(cancel, progress);
    parser.expect(size);
    QByteArray piece;
    QByteArray carried;  // a line cut by the end of the last piece
    qint64 left = size;
    while (left > 0) {
        piece = file.read(std::min<qint64>(left, PieceBytes));
        if (piece.isEmpty()) break;
        left -= piece.size();
        const qsizetype lastEnd = left > 0 ? piece.lastIndexOf('\n') : piece.size() - 1;
        if (lastEnd < 0) {
            carried += piece;
            if (carried.size() > MaxLineLength + 2) return parser.tooLong();
            continue;
        }
        QByteArrayView whole(piece.constData(), lastEnd + 1);
        if (!carried.isEmpty()) {
            carried += whole;
            if (auto f = parser.feed(carried)) return *f;
            carried.clear();
        } else if (auto f = parser.feed(whole)) {
            return *f;
        }
        carried = piece.sliced(lastEnd + 1);
    }
    if (!carried.isEmpty())
        if (auto f = parser.feed(carried)) return *f;
    Result result = parser.finish();
    if (auto* log = std::get_if<TrendLog>(&result)) log->path = path;
    return result;
}

TrendLogReader::Result TrendLogReader::Parse(QByteArrayView bytes, const std::atomic<bool>* cancel,
                                             const Progress& progress) {
    return Parser(cancel, progress).parse(bytes);
}

}  // namespace tq
