/*
 * Sorts the ends of transactions into the outcomes the metrics count, and derives answers from the
 * plain state records when they are asked. Nothing derived is stored: a caller passes the present
 * tick to learn whether a reading is fresh or what the last hour held. The hour count and the
 * histogram work in arrays of fixed size, so they do not grow with running time.
 */
#include "gateway/gatewaystate.h"

#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"

namespace tq::gateway {

const char* OutcomeLabel(TransactionOutcome outcome) {
    switch (outcome) {
        case TransactionOutcome::Ok:
            return "ok";
        case TransactionOutcome::Timeout:
            return "timeout";
        case TransactionOutcome::Crc:
            return "crc";
        case TransactionOutcome::Exception:
            return "exception";
        case TransactionOutcome::Mismatch:
            return "mismatch";
        case TransactionOutcome::PortError:
            return "port_error";
        case TransactionOutcome::LineBusy:
            return "line_busy";
    }
    return "port_error";
}

TransactionOutcome OutcomeOf(TransactionResult::Status status) {
    using S = TransactionResult::Status;
    switch (status) {
        case S::Ok:
            return TransactionOutcome::Ok;
        case S::Exception:
            return TransactionOutcome::Exception;
        // A reply that stopped short or never began: the module did not
        // answer in time.
        case S::NoReply:
        case S::Incomplete:
        // Cut off by a stop: it had no answer in its time.
        case S::Cancelled:
            return TransactionOutcome::Timeout;
        case S::LineBusy:
            return TransactionOutcome::LineBusy;
        case S::BadCrc:
            return TransactionOutcome::Crc;
        case S::WrongReply:
            return TransactionOutcome::Mismatch;
        case S::PortError:
            return TransactionOutcome::PortError;
    }
    // Reached by a value outside the enumeration, which then counts as a port error.
    return TransactionOutcome::PortError;
}

QString ModelText(const std::optional<int>& model) {
    if (model && *model >= 0 && *model < ModelCount) return ModelName(*model);
    return QStringLiteral("TQ7420");
}

bool ModuleState::isFresh(quint32 nowTick) const {
    // Exactly three intervals still pass: at 1000 ms a reading 3000 ticks old is fresh, one of
    // 3001 is not. Before the first answered reading the result is false.
    return readAtMs.has_value() && elapsedTicks(readAtTick, nowTick) <= 3u * quint32(intervalMs);
}

bool ModuleState::channelShown(int c) const {
    return channelListed[size_t(c)] && channelEnabled[size_t(c)].value_or(true);
}

QString ModuleState::channelName(int c) const {
    const QString& given = channelNames[size_t(c)];
    return given.isEmpty() ? QStringLiteral("CH%1").arg(c + 1) : given;
}

QString ModuleState::relayModeName(int r) const {
    const auto& code = relayMode[size_t(r)];
    // A code without a text in the list shows as its number; empty means not read yet.
    return code ? ListName(RegisterId::RelayMode, *code, -1).value_or(QString::number(*code))
                : QString();
}

QString ModuleState::relaySourceName(int r) const {
    const auto& code = relaySource[size_t(r)];
    return code ? ListName(RegisterId::RelayInputSource, *code, -1).value_or(QString::number(*code))
                : QString();
}

void ModuleState::takeConfig(const ModuleConfig& config) {
    name = config.name;
    model = config.model;
    hires = config.hires;
    channelListed = config.channels;
    channelNames = config.channelNames;
}

// At tick 3725000 the minute is 62, the bucket 62 % 60 = 2 and its start 3720000. If the bucket
// still holds minute 2 (start 120000), its count is an hour old and is cleared before adding.
void HourCount::add(quint32 nowTick, quint32 n) {
    const quint32 minute = nowTick / MinuteMs;
    const size_t bucket = minute % Minutes;
    const quint32 start = minute * MinuteMs;
    if (startOf_[bucket] != start) {
        startOf_[bucket] = start;
        counts_[bucket] = 0;
    }
    counts_[bucket] += n;
}

quint64 HourCount::total(quint32 nowTick) const {
    quint64 sum = 0;
    for (int b = 0; b < Minutes; ++b)
        if (counts_[size_t(b)] != 0 &&
            elapsedTicks(startOf_[size_t(b)], nowTick) < quint32(Minutes) * MinuteMs)
            sum += counts_[size_t(b)];
    return sum;
}

quint64 ModbusTcpCounts::total() const {
    quint64 sum = 0;
    for (const auto& [labels, count] : requests) sum += count;
    return sum;
}

void RoundHistogram::observe(double seconds) {
    // Buckets are cumulative: 0.3 s adds to the bounds from 0.5 up. A time above 60 shows in count
    // and sum alone.
    for (size_t i = 0; i < Bounds.size(); ++i)
        if (seconds <= Bounds[i]) ++buckets[i];
    ++count;
    sum += seconds;
}

}  // namespace tq::gateway
