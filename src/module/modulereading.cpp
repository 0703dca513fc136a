/*
 * Reads a module's values as a queue of requests sent through a session, and turns the reply words
 * into values that know whether they came. Each read call builds a job whose requests carry
 * pointers into a shared reading, then hands it to next(), which sends one request, decodes its
 * reply, lets the reading's status decide whether to go on, and comes back for the next one. When
 * the queue is empty or the reading ends early, the caller's callback gets the reading by
 * reference and must copy what it wants to keep.
 */
#include "module/modulereading.h"

#include <QPointer>
#include <memory>
#include <vector>

#include "module/modulesession.h"
#include "protocol/decoders.h"
#include "protocol/requests.h"

namespace tq {

namespace {

// The parameter of a group's item, as the module's list names it.
const ModuleParameter& Item(RegisterId id, int index) {
    // Each id and index asked for must be in the list, since there is nothing to return otherwise.
    // Jobs keep the address of the entry, so the list must stay in place while a reading runs.
    for (const ModuleParameter& p : ModuleParameters())
        if (p.id == id && p.index == index) return p;
    Q_UNREACHABLE();
}

// How a job ends: `done` gets the reading, which the job's targets point
// into and its finish keeps alive until then.
template <typename Job, typename Reading, typename Done>
void Finish(Job& job, const std::shared_ptr<Reading>& reading, Done done) {
    job.status = &reading->status;
    job.finish = [reading, done = std::move(done)] { done(*reading); };
}

}  // namespace

// Starts from Missing for the encoding, then marks the value read. A sensor error still counts as
// read and keeps its raw word; it is degrees() and numberText() that hold it back.
ModuleValue ModuleValue::Of(const ModuleParameter& parameter, RawValue raw) {
    ModuleValue value = Missing(parameter);
    value.state = State::Read;
    value.raw = raw;
    value.sensorError = IsSensorError(parameter, raw);
    return value;
}

ModuleValue ModuleValue::Missing(const ModuleParameter& parameter) {
    ModuleValue value;
    value.state = State::NotAnswered;
    value.encoding = Register(parameter.id).encoding;
    return value;
}

std::optional<double> ModuleValue::degrees() const {
    if (!isRead() || sensorError) return std::nullopt;
    switch (encoding) {
        case Encoding::SignedTenths:
            return raw / 10.0;
        case Encoding::SignedHundredths:
            return raw / 100.0;
        default:
            return std::nullopt;
    }
}

QString ModuleValue::numberText() const {
    if (!isRead() || sensorError) return {};
    switch (encoding) {
        case Encoding::SignedTenths:
            return FormatTenths(static_cast<qint32>(raw));
        case Encoding::SignedHundredths:
            return FormatHundredths(static_cast<qint32>(raw));
        case Encoding::UnsignedWord:
            return QString::number(raw);
        default:
            return {};
    }
}

// The first failure is kept while the outcome may still change: an exception on request 2 and
// silence on request 5 end as Unanswered, with the exception as the failure noted.
bool ReadingStatus::take(const TransactionResult& result) {
    if (result.ok()) return true;
    if (!failure) failure = result;
    switch (result.status) {
        case TransactionResult::Status::Exception:
            if (outcome == ReadingOutcome::Answered) outcome = ReadingOutcome::Refused;
            return true;
        case TransactionResult::Status::PortError:
            outcome = ReadingOutcome::PortLost;
            return false;
        // Incomplete lands here too, so a reply too short for its values ends the reading just as
        // silence does.
        default:
            outcome = ReadingOutcome::Unanswered;
            return false;
    }
}

QString ReadingStatus::note() const {
    return failure ? DescribeResult(*failure) : QString();
}

std::array<std::optional<double>, ChannelCount> TemperatureReading::degrees() const {
    std::array<std::optional<double>, ChannelCount> values{};
    for (int c = 0; c < ChannelCount; ++c) values[c] = channels[c].degrees();
    return values;
}

std::array<std::optional<bool>, ChannelCount> SlowReading::enabled() const {
    // The list's code for "on" (listtexts: "off", "on").
    constexpr RawValue On = 1;
    std::array<std::optional<bool>, ChannelCount> on{};
    // A code other than 1 counts as off; an enable that did not come stays empty, so it cannot
    // pass for off.
    for (int c = 0; c < ChannelCount; ++c)
        if (channelEnables[c].isRead()) on[c] = channelEnables[c].raw == On;
    return on;
}

// One reading in progress: its requests, each with the values its reply
// gives, and the next to go.
struct ModuleReader::Job {
    struct Target {
        const ModuleParameter* parameter;
        ModuleValue* value;
        int firstWord;  // of the parameter within the reply's words
    };
    struct Request {
        QByteArray bytes;
        SessionStep step;
        std::vector<Target> targets;
    };

    // A block read from the group's base: item i's words begin at its
    // registers' offset.
    Request& block(quint8 station, RegisterId id) {
        // The reference returned points into the vector, and adding another request may move it,
        // so a block's targets must be added before the next block() or single().
        requests.push_back({ReadBlockRequestBytes(station, id), SessionStep::ReadGroup(id), {}});
        return requests.back();
    }
    static void into(Request& request, RegisterId id, int index, ModuleValue* value) {
        // With two registers per item, item 3 begins at word 6 of the reply.
        request.targets.push_back({&Item(id, index), value, index * Register(id).registersPerItem});
    }
    void single(quint8 station, RegisterId id, int index, ModuleValue* value) {
        const ModuleParameter& p = Item(id, index);
        requests.push_back({ReadRequestBytes(station, id, index), SessionStep::Read(p), {}});
        requests.back().targets.push_back({&p, value, 0});
    }
    // The values of requests `from` to `to` (not included) did not come.
    void miss(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            for (const Target& t : requests[i].targets)
                *t.value = ModuleValue::Missing(*t.parameter);
    }

    // Request `at`'s values from its reply; the result as the reading takes
    // it, a reply too short for its values (which the link's checks do not
    // let through) counting as incomplete.
    TransactionResult decode(size_t at, TransactionResult result) {
        if (!result.ok()) return result;
        const QList<quint16> words = ReplyWords(result.reply);
        for (const Target& t : requests[at].targets) {
            // Values ahead of a short one are already stored by then; next() sees a result that is
            // not ok and marks the whole request missing, so no half-filled request remains.
            const std::optional<RawValue> raw = DecodeWords(*t.parameter, words.mid(t.firstWord));
            if (!raw) {
                result.status = TransactionResult::Status::Incomplete;
                return result;
            }
            *t.value = ModuleValue::Of(*t.parameter, *raw);
        }
        return result;
    }

    std::vector<Request> requests;
    size_t next = 0;
    ReadingStatus* status = nullptr;
    std::function<void()> finish;
};

ModuleReader::ModuleReader(ModuleSession& session, QObject* parent)
    : QObject(parent), session_(session) {}

ModuleReader::~ModuleReader() = default;

// The station is taken once here, so a later setStation() does not touch a reading under way. With
// neither block chosen there is no request, and done is called before this returns, with the
// outcome Answered and the channels unread.
void ModuleReader::readTemperatures(TemperatureBlocks blocks, TemperaturesDone done) {
    auto reading = std::make_shared<TemperatureReading>();
    auto job = std::make_shared<Job>();
    const auto station = static_cast<quint8>(session_.station());
    if (blocks.tenths) {
        Job::Request& tenths = job->block(station, RegisterId::ChannelTemperature);
        // The block starts at CH1 even when only CH5 to CH8 are wanted from it, so c starts at 4
        // and the words before are left unused. No channel gets two targets, which would let the
        // later reply overwrite the earlier.
        for (int c = blocks.hundredths ? HighResChannelCount : 0; c < ChannelCount; ++c)
            Job::into(tenths, RegisterId::ChannelTemperature, c, &reading->channels[c]);
    }
    if (blocks.hundredths) {
        Job::Request& hundredths = job->block(station, RegisterId::HighResTemperature);
        for (int c = 0; c < HighResChannelCount; ++c)
            Job::into(hundredths, RegisterId::HighResTemperature, c, &reading->channels[c]);
    }
    Finish(*job, reading, std::move(done));
    next(job);
}

// Makes 3 + 4 * RelayCount requests, 19 with four relays. The order matters when the module falls
// silent: what came before is kept and the rest is marked missing.
void ModuleReader::readSlow(SlowDone done) {
    auto reading = std::make_shared<SlowReading>();
    auto job = std::make_shared<Job>();
    const auto station = static_cast<quint8>(session_.station());
    job->single(station, RegisterId::DeviceTemperature, 0, &reading->deviceTemperature);
    job->single(station, RegisterId::HardwareId, 0, &reading->hardwareId);
    Job::Request& enables = job->block(station, RegisterId::ChannelEnable);
    for (int c = 0; c < ChannelCount; ++c)
        Job::into(enables, RegisterId::ChannelEnable, c, &reading->channelEnables[c]);
    for (int r = 0; r < RelayCount; ++r) {
        job->single(station, RegisterId::RelayUpperLimit, r, &reading->relays[r].upper);
        job->single(station, RegisterId::RelayLowerLimit, r, &reading->relays[r].lower);
        job->single(station, RegisterId::RelayMode, r, &reading->relayModes[r]);
        job->single(station, RegisterId::RelayInputSource, r, &reading->relaySources[r]);
    }
    Finish(*job, reading, std::move(done));
    next(job);
}

// The relay must be from 0 to RelayCount - 1, as it indexes the array and picks the list entries.
// Values not asked for stay NotRead, which tells them from a limit that did not come.
void ModuleReader::readRelayLimits(int relay, SlowDone done) {
    auto reading = std::make_shared<SlowReading>();
    auto job = std::make_shared<Job>();
    const auto station = static_cast<quint8>(session_.station());
    job->single(station, RegisterId::RelayUpperLimit, relay, &reading->relays[relay].upper);
    job->single(station, RegisterId::RelayLowerLimit, relay, &reading->relays[relay].lower);
    Finish(*job, reading, std::move(done));
    next(job);
}

void ModuleReader::next(const std::shared_ptr<Job>& job) {
    // Looked at before the cancel, so a reading whose last reply has come keeps its outcome even
    // if the session was cancelled meanwhile.
    if (job->next >= job->requests.size()) return job->finish();
    if (session_.isCancelled()) {
        job->status->outcome = ReadingOutcome::Cancelled;
        job->miss(job->next, job->requests.size());
        return job->finish();
    }
    const size_t at = job->next++;
    emit requestStarting(job->requests[at].bytes);
    // The session may outlive this reader: its call-back checks first.
    QPointer<ModuleReader> self(this);
    session_.send(job->requests[at].bytes, job->requests[at].step, true,
                  [this, self, job, at](const TransactionResult& result) {
                      // When the reader is gone the job is dropped and done is not called.
                      if (!self) return;
                      emit transactionEnded(result);
                      const TransactionResult taken = job->decode(at, result);
                      const bool goOn = job->status->take(taken);
                      // A refused request loses only its own values; a result that ends the
                      // reading also marks those of the requests not yet sent.
                      if (!taken.ok()) job->miss(at, goOn ? at + 1 : job->requests.size());
                      if (!goOn) return job->finish();
                      next(job);
                  });
}

}  // namespace tq
