#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/registermap.h"
#include "trend/trendlogcolumns.h"

namespace tq {

// The rows of one port and station of a temperature log, as read from its
// CSV file: times and the eight channels' readings, in time order.
struct TrendLogSeries {
    // A reading that did not come (an empty cell) and a sensor error.
    static constexpr float NoReading = std::numeric_limits<float>::quiet_NaN();
    static constexpr float SensorError = std::numeric_limits<float>::infinity();
    static bool IsReading(float value) { return value == value && value != SensorError; }

    QString port;
    int station = 0;
    // Held compactly: a file of millions of rows is read whole.
    TrendLogTimes timesMs;  // ms since the epoch
    std::array<TrendLogReadings, ChannelCount> values;
    // A channel read in hundredths somewhere in the file ("23.45").
    std::array<bool, ChannelCount> hundredths{};
    // The notes of a log that tell of the line, each where a run of rows
    // with it begins (a silent station's every row says "no reply": one
    // mark for the run), in time order.
    enum class NoteKind { PortLost, Reconnected, NoReply };
    struct Note {
        qint64 timeMs = 0;
        NoteKind kind = NoteKind::NoReply;
    };
    std::vector<Note> notes;
    // The kinds a row's note holds ("port lost: …", "reconnected", "no
    // reply", joined with "; "), as bits of 1 << NoteKind.
    static int NoteKindsOf(QByteArrayView note);

    // Rows further apart than this are not joined by a line: the log was
    // stopped in between.
    qint64 gapMs = 0;

    qsizetype rows() const { return static_cast<qsizetype>(timesMs.size()); }
    // Some row holds a value or a sensor error: the station answered at
    // least once (a bus log lists a station that never did, row after row).
    bool answered() const;
    std::pair<qint64, qint64> timeSpan() const;
    // The row at or just before a time (the first row before them all).
    qsizetype rowAt(qint64 timeMs) const;

    // Channel `channel` between two times as the plot draws it at `columns`
    // pixel columns: in each column at most its lowest and its highest
    // reading, in time order, so that a spike never disappears; runs broken
    // where a reading is missing or rows are more than gapMs apart. A row
    // on either side of the range is taken too, so that lines reach the edges.
    QList<QList<QPointF>> lines(int channel, qint64 fromMs, qint64 toMs, int columns) const;
    // Once the rows are in: sorts them by time (a file appended to after the
    // clock was set back), works out gapMs from their usual spacing and sums
    // up every block of BlockRows rows, so that a zoomed-out view need not
    // visit every row.
    void prepare();

    static constexpr qsizetype BlockRows = 32;
    struct Block {
        float low = 0;
        float high = 0;
        quint8 lowAt = 0;  // rows into the block
        quint8 highAt = 0;
        bool unbroken = false;  // every row a reading, no stop of the log inside
    };
    std::array<std::vector<Block>, ChannelCount> blocks;

private:
    void sortByTime();
    void findGap();
};

// A whole log file: its series in the order the file first names them.
struct TrendLog {
    QString path;
    std::vector<TrendLogSeries> series;
    qint64 rows() const;
};

}  // namespace tq
