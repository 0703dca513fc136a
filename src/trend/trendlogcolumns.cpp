/*
 * Packs a log's times and readings into small integers, and falls back to a wider form when a
 * value does not fit. Each time is stored as an offset from the first time of its chunk of 4096
 * rows, with a side list for the rest. Readings start as codes in tenths and move to hundredths or
 * plain floats when a value would not read back bit for bit. Such a move converts the whole
 * column, as one scale applies to all its rows.
 */
#include "trend/trendlogcolumns.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tq {

void TrendLogTimes::push_back(qint64 timeMs) {
    const size_t row = offsets_.size();
    if ((row & ((size_t{1} << ChunkShift) - 1)) == 0) bases_.push_back(timeMs);
    const qint64 offset = timeMs - bases_.back();
    // An offset equal to the marker goes aside too, or it would be taken for one. The limit is
    // 2^31 ms, nearly 25 days either way.
    if (offset > std::numeric_limits<qint32>::max() || offset <= Aside) {
        offsets_.push_back(Aside);
        aside_.emplace_back(row, timeMs);
    } else {
        offsets_.push_back(static_cast<qint32>(offset));
    }
}

// Rows are only ever appended, so aside_ is sorted by row. Call this only for a row marked Aside,
// which has an entry: the result is not checked against end().
qint64 TrendLogTimes::asideAt(size_t row) const {
    const auto it = std::lower_bound(aside_.begin(), aside_.end(), row,
                                     [](const auto& entry, size_t r) { return entry.first < r; });
    return it->second;
}

void TrendLogTimes::reserve(size_t rows) {
    offsets_.reserve(rows);
    bases_.reserve((rows >> ChunkShift) + 1);
}

void TrendLogTimes::clear() {
    bases_.clear();
    offsets_.clear();
    aside_.clear();
}

// Needs times in ascending order.
size_t TrendLogTimes::lowerBound(qint64 timeMs) const {
    size_t low = 0, high = size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if ((*this)[middle] < timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

size_t TrendLogTimes::upperBound(qint64 timeMs) const {
    size_t low = 0, high = size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if ((*this)[middle] <= timeMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::optional<qint16> TrendLogReadings::Encode(float value, int scale) {
    if (std::isnan(value)) {
        // Only the NaN that stands for no reading has a code.
        if (std::bit_cast<quint32>(value) !=
            std::bit_cast<quint32>(std::numeric_limits<float>::quiet_NaN()))
            return std::nullopt;
        return NoReadingCode;
    }
    // Minus infinity has no code and is refused by the next check.
    if (value == std::numeric_limits<float>::infinity()) return SensorErrorCode;
    if (!std::isfinite(value)) return std::nullopt;
    const double scaled = std::round(static_cast<double>(value) * scale);
    if (scaled <= SensorErrorCode || scaled > std::numeric_limits<qint16>::max())
        return std::nullopt;
    const auto code = static_cast<qint16>(scaled);
    const auto back = static_cast<float>(static_cast<double>(code) / scale);
    // At scale 10, 23.45 rounds to code 235, which reads back as 23.5 and is refused; at 100, 2345
    // matches. Comparing bits also refuses -0.0, as code 0 reads back as +0.0.
    if (std::bit_cast<quint32>(back) != std::bit_cast<quint32>(value)) return std::nullopt;
    return code;
}

void TrendLogReadings::push_back(float value) {
    if (scale_ != 0) {
        if (const auto code = Encode(value, scale_)) {
            codes_.push_back(*code);
            return;
        }
        widenFor(value);
        if (scale_ != 0) {
            // Still coded after widening means hundredths, which widenFor chose only after this
            // value encoded at 100.
            codes_.push_back(*Encode(value, scale_));
            return;
        }
    }
    floats_.push_back(value);
}

void TrendLogReadings::set(size_t row, float value) {
    if (scale_ != 0) {
        if (const auto code = Encode(value, scale_)) {
            codes_[row] = *code;
            return;
        }
        widenFor(value);
        if (scale_ != 0) {
            codes_[row] = *Encode(value, scale_);
            return;
        }
    }
    floats_[row] = value;
}

void TrendLogReadings::widenFor(float value) {
    // Tenths become hundredths if every reading so far fits them.
    if (scale_ == 10 && Encode(value, 100)) {
        // Codes grow tenfold: 3276 becomes 32760, but 3277 would overflow qint16. The two special
        // codes stay as they are.
        const bool fits = std::all_of(codes_.begin(), codes_.end(), [](qint16 code) {
            return code <= SensorErrorCode || (code >= -3276 && code <= 3276);
        });
        if (fits) {
            for (qint16& code : codes_)
                if (code > SensorErrorCode) code = static_cast<qint16>(code * 10);
            scale_ = 100;
            return;
        }
    }
    std::vector<float> floats;
    floats.reserve(codes_.capacity());
    // Decoding goes through operator[], so scale_ must keep its old value until the loop is done.
    for (size_t row = 0; row < codes_.size(); ++row) floats.push_back((*this)[row]);
    floats_ = std::move(floats);
    codes_ = {};
    scale_ = 0;
}

void TrendLogReadings::reserve(size_t rows) {
    if (scale_ == 0)
        floats_.reserve(rows);
    else
        codes_.reserve(rows);
}

void TrendLogReadings::clear() {
    codes_.clear();
    floats_.clear();
    scale_ = 10;
}

}  // namespace tq
