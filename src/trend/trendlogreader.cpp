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

    TrendLogReader::Result parse(QByteArrayView bytes) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
        const QByteArray header = TemperatureCsvHeader().toUtf8();
        qsizetype at = 0;
        qint64 line = 0;
        qint64 rows = 0;
        while (at < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', at);
            if (end < 0) end = bytes.size();
            QByteArrayView text = bytes.sliced(at, end - at);
            at = end + 1;
            ++line;
            if (text.endsWith('\r')) text.chop(1);
            if (line % LinesPerProgress == 0) {
                if (cancel_ && cancel_->load()) return fault(Kind::Cancelled, line);
                if (progress_)
                    progress_(static_cast<int>(std::min<qsizetype>(at, bytes.size()) * 1000 /
                                               bytes.size()));
            }
            if (text.size() > TrendLogReader::MaxLineLength) return fault(Kind::LineTooLong, line);
            if (line == 1) {
                if (text != QByteArrayView(header)) return fault(Kind::NotALog, 1);
                continue;
            }
            if (text.isEmpty() || text == QByteArrayView(header)) continue;
            if (++rows > TrendLogReader::MaxRows) return fault(Kind::TooManyRows, line);
            if (auto f = row(text, line)) return *f;
        }
        if (line == 0) return fault(Kind::NotALog, 1);
        if (rows == 0) return fault(Kind::NoRows, line);
        for (TrendLogSeries& s : log_.series) s.prepare();
        if (progress_) progress_(1000);
        return std::move(log_);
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
        s.timesMs.push_back(*time);
        for (int c = 0; c < ChannelCount; ++c) {
            s.values[static_cast<size_t>(c)].push_back(cells[static_cast<size_t>(c)]);
            s.hundredths[static_cast<size_t>(c)] =
                s.hundredths[static_cast<size_t>(c)] || hundredths[static_cast<size_t>(c)];
        }
        return std::nullopt;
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
            log_.series.push_back(std::move(s));
            last_ = static_cast<int>(log_.series.size() - 1);
        }
        lastPort_ = port.text.toByteArray();
        lastStation_ = station;
        return log_.series[static_cast<size_t>(last_)];
    }

    const std::atomic<bool>* cancel_;
    const TrendLogReader::Progress& progress_;
    std::array<Field, FieldCount + 1> fields_;
    LocalOffsets offsets_;
    TrendLog log_;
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
    // Mapped, not read: a week's file is not copied into memory. Either way
    // no more than its size when it was opened, were it to grow meanwhile.
    const qint64 size = file.size();
    QByteArray copy;
    QByteArrayView bytes;
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    } else {
        copy = file.read(size);
        bytes = copy;
    }
    Result result = Parse(bytes, cancel, progress);
    if (auto* log = std::get_if<TrendLog>(&result)) log->path = path;
    return result;
}

TrendLogReader::Result TrendLogReader::Parse(QByteArrayView bytes, const std::atomic<bool>* cancel,
                                             const Progress& progress) {
    return Parser(cancel, progress).parse(bytes);
}

}  // namespace tq
