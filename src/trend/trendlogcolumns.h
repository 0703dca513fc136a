#pragma once

#include <QtGlobal>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tq {

// The times of a log's rows (ms since the epoch) in four bytes a row: an
// offset from the first time of its chunk of rows. A row whose offset does
// not fit (a log stopped for weeks) keeps its whole time aside.
class TrendLogTimes {
public:
    void push_back(qint64 timeMs);
    qint64 operator[](size_t row) const {
        const qint32 offset = offsets_[row];
        if (offset != Aside) [[likely]]
            return bases_[row >> ChunkShift] + offset;
        return asideAt(row);
    }
    size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }
    qint64 front() const { return (*this)[0]; }
    qint64 back() const { return (*this)[size() - 1]; }
    void reserve(size_t rows);
    size_t capacity() const { return offsets_.capacity(); }
    void clear();
    // The first row whose time is at least / more than a time (size() if none).
    size_t lowerBound(qint64 timeMs) const;
    size_t upperBound(qint64 timeMs) const;

private:
    static constexpr int ChunkShift = 12;
    static constexpr qint32 Aside = std::numeric_limits<qint32>::min();
    qint64 asideAt(size_t row) const;

    std::vector<qint64> bases_;  // each chunk's first time
    std::vector<qint32> offsets_;
    std::vector<std::pair<size_t, qint64>> aside_;  // by row
};

// A channel's readings of a log in two bytes a row while they are decimal
// tenths or hundredths of the module's range (what a CSV log holds), with
// codes for no reading (NaN) and a sensor error (+inf); any other value
// turns the channel into plain floats. Every value reads back exactly as
// it was put in.
class TrendLogReadings {
public:
    // What back() hands out: a reading that can be overwritten.
    class Ref {
    public:
        Ref(TrendLogReadings& readings, size_t row) : readings_(readings), row_(row) {}
        Ref& operator=(float value) {
            readings_.set(row_, value);
            return *this;
        }
        operator float() const { return readings_[row_]; }

    private:
        TrendLogReadings& readings_;
        size_t row_;
    };

    void push_back(float value);
    void set(size_t row, float value);
    float operator[](size_t row) const {
        if (scale_ == 0) return floats_[row];
        const qint16 code = codes_[row];
        if (code == NoReadingCode) return std::numeric_limits<float>::quiet_NaN();
        if (code == SensorErrorCode) return std::numeric_limits<float>::infinity();
        // As the reader works a cell out: in double, then to float.
        return static_cast<float>(static_cast<double>(code) / scale_);
    }
    Ref back() { return Ref(*this, size() - 1); }
    size_t size() const { return scale_ == 0 ? floats_.size() : codes_.size(); }
    void reserve(size_t rows);
    size_t capacity() const { return scale_ == 0 ? floats_.capacity() : codes_.capacity(); }
    void clear();

private:
    static constexpr qint16 NoReadingCode = std::numeric_limits<qint16>::min();
    static constexpr qint16 SensorErrorCode = NoReadingCode + 1;
    // The code of a value at a scale, if the code reads back as it.
    static std::optional<qint16> Encode(float value, int scale);
    // Finer codes, or floats, for a value the present codes cannot hold.
    void widenFor(float value);

    int scale_ = 10;  // 10 for tenths, 100 for hundredths, 0 for floats
    std::vector<qint16> codes_;
    std::vector<float> floats_;
};

}  // namespace tq
