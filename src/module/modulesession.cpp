/*
 * Carries out reads, writes and commands for one station, each broken into requests that go
 * through send() to the engine, the next one started from the callback of the last. send() is the
 * one gate: it turns requests away after a cancel, except within a write, and records a failure
 * and its step, which failureText() later puts into words. A write may include reads of its own,
 * before it or to check it. Calls share the session's failure and write state, so one should end
 * before another is started.
 */
#include "module/modulesession.h"

#include "protocol/decoders.h"
#include "protocol/requests.h"

namespace tq {

namespace {

bool ReadsAsBlock(RegisterId id) {
    return Register(id).blockRegisters > 0 && (Register(id).functions & AllowsRead);
}

// Whether a parameter is read with the rest of its group in one block read.
bool ReadInBlock(const ModuleParameter& p, const QList<ModuleParameter>& parameters) {
    // The count includes p itself, so one channel temperature alone is read singly while two or
    // more share a block. The answer depends on the list given, so a read must keep passing the
    // same one.
    int sameGroup = 0;
    for (const ModuleParameter& q : parameters) sameGroup += q.id == p.id ? 1 : 0;
    // The single input-type read reaches only 0x00DC, whatever the channel.
    return ReadsAsBlock(p.id) && (sameGroup > 1 || p.id == RegisterId::InputType);
}

}  // namespace

// One read in progress: the parameters, the next one, what has been read.
struct ModuleSession::ReadJob {
    QList<ModuleParameter> parameters;
    qsizetype next = 0;
    Values values;
    QMap<int, QList<quint16>> blocks;  // words of each block group, read once
    ReadDone done;
};

ModuleSession::ModuleSession(TransactionEngine& engine, int station, TransactionOptions options,
                             QObject* parent)
    : QObject(parent), engine_(engine), station_(station), options_(options) {}

ModuleSession::~ModuleSession() = default;

void ModuleSession::send(const QByteArray& request, const SessionStep& step, bool retry,
                         SendDone done) {
    // Cleared for each request; afterWrite() sets it only once the read-back has ended, so the
    // read-back's own request does not wipe it.
    readBackFailed_ = false;
    TransactionResult result;
    result.status = TransactionResult::Status::PortError;
    // writing_ lets through the requests of a write begun before the cancel, so that its read-back
    // still goes. An empty request ends here as well, as a PortError. In both cases done runs
    // before send() returns and no signal is emitted.
    if ((cancelled_ && !writing_) || request.isEmpty()) {
        failure_ = result;
        failedStep_ = step;
        done(result);
        return;
    }
    TransactionOptions options = options_;
    // A lost reply does not prove that the command was lost, so a repeat could carry it out twice.
    if (!retry) options.retries = 0;
    emit requestStarting(step);
    // The engine may outlive this session: its call-back checks first.
    QPointer<ModuleSession> self(this);
    engine_.start(request, options,
                  [self, step, done = std::move(done)](const TransactionResult& r) {
                      if (!self) return;
                      if (r.status == TransactionResult::Status::Ok ||
                          r.status == TransactionResult::Status::Exception)
                          emit self->replied(r.reply);
                      if (!r.ok()) {
                          self->failure_ = r;
                          self->failedStep_ = step;
                      }
                      done(r);
                  });
}

void ModuleSession::readWords(RegisterId id, int index, bool block, const SessionStep& step,
                              std::function<void(std::optional<QList<quint16>>)> done) {
    const QByteArray request = block ? ReadBlockRequestBytes(stationByte(), id)
                                     : ReadRequestBytes(stationByte(), id, index);
    send(request, step, true, [done = std::move(done)](const TransactionResult& r) {
        if (!r.ok()) {
            done(std::nullopt);
            return;
        }
        done(ReplyWords(r.reply));
    });
}

// A block group counts once: two channel temperatures and one relay limit make two requests.
int ModuleSession::PlannedReadRequests(const QList<ModuleParameter>& parameters) {
    int requests = 0;
    QList<RegisterId> blocks;
    for (const ModuleParameter& p : parameters) {
        if (!p.readable) continue;
        if (!ReadInBlock(p, parameters)) {
            ++requests;
        } else if (!blocks.contains(p.id)) {
            blocks << p.id;
            ++requests;
        }
    }
    return requests;
}

// Parameters that cannot be read are left out, so their names are absent from the values; if none
// remain, done gets an empty map at once.
void ModuleSession::read(const QList<ModuleParameter>& parameters, ReadDone done) {
    mismatch_.reset();
    auto job = std::make_shared<ReadJob>();
    for (const ModuleParameter& p : parameters)
        if (p.readable) job->parameters << p;
    job->done = std::move(done);
    nextRead(job);
}

void ModuleSession::nextRead(const std::shared_ptr<ReadJob>& job) {
    // Parameters whose words are at hand are decoded without a request.
    while (job->next < job->parameters.size()) {
        const ModuleParameter& p = job->parameters.at(job->next);
        const bool block = ReadInBlock(p, job->parameters);
        const int key = static_cast<int>(p.id);
        const auto decode = [this, job, p](const QList<quint16>& words) {
            const std::optional<RawValue> raw = DecodeWords(p, words);
            if (!raw) {
                // The link saw a good reply, so send() recorded no failure; words too few for the
                // value are set down as one here.
                failure_ = TransactionResult{};
                failure_.status = TransactionResult::Status::Incomplete;
                failedStep_ = SessionStep::Read(p);
                return false;
            }
            job->values.insert(p.name, *raw);
            ++job->next;
            return true;
        };
        // A block holds item after item from the group's base, also where the
        // single access shares one register (input types).
        const int first = p.index * Register(p.id).registersPerItem;
        if (block && job->blocks.contains(key)) {
            if (!decode(job->blocks.value(key).mid(first))) return job->done(std::nullopt);
            continue;
        }
        const SessionStep step = block ? SessionStep::ReadGroup(p.id) : SessionStep::Read(p);
        readWords(p.id, p.index, block, step,
                  [this, job, block, key, first, decode](std::optional<QList<quint16>> words) {
                      if (!words) return job->done(std::nullopt);
                      if (block) job->blocks.insert(key, *words);
                      if (!decode(block ? words->mid(first) : *words))
                          return job->done(std::nullopt);
                      nextRead(job);
                  });
        return;
    }
    job->done(job->values);
}

void ModuleSession::forgetLastWrite() {
    // A later failure is told as its own, not as an earlier write's read-back.
    mismatch_.reset();
    readBackFailed_ = false;
}

// raw must be in the sign-extended form that decoding gives, because the read-back is compared
// with it: -5.5 in tenths is -55, and 65481, the same word unsigned, would count as a mismatch.
void ModuleSession::write(const ModuleParameter& p, RawValue raw, bool verify, Done given) {
    forgetLastWrite();
    if (cancelled_) {
        failedStep_ = SessionStep::Write(p);
        return given(false);
    }
    writing_ = true;
    Done done = [this, given = std::move(given)](bool ok) {
        // Cleared before the caller is told: if the caller starts another write from there, that
        // one sets the flag again, and clearing it afterwards would leave the new write open to a
        // cancel halfway.
        writing_ = false;
        given(ok);
    };
    const SessionStep step = SessionStep::Write(p);
    if (p.id == RegisterId::InputType) {
        // The single write reaches only 0x00DC: read all eight, change one,
        // write all eight back.
        readWords(RegisterId::InputType, 0, true, SessionStep::ReadBeforeWrite(p),
                  [this, p, raw, verify, step,
                   done = std::move(done)](std::optional<QList<quint16>> words) {
                      if (!words || words->size() < ChannelCount) return done(false);
                      QList<quint16> values = words->mid(0, ChannelCount);
                      // Index 2 changes only the third word; the other seven go back as just read.
                      // The index must be below ChannelCount.
                      values[p.index] = static_cast<quint16>(raw);
                      send(WriteBlockRequestBytes(stationByte(), RegisterId::InputType, values),
                           step, true, [this, p, raw, verify, done](const TransactionResult& r) {
                               afterWrite(p, raw, verify, r.ok(), done);
                           });
                  });
        return;
    }
    // Every single write goes to the station named, the channel offset too.
    send(WriteSingleRequestBytes(stationByte(), p.id, p.index, RegisterWord(p, raw)), step, true,
         [this, p, raw, verify, done = std::move(done)](const TransactionResult& r) {
             afterWrite(p, raw, verify, r.ok(), done);
         });
}

void ModuleSession::afterWrite(const ModuleParameter& p, RawValue raw, bool verify, bool ok,
                               Done done) {
    if (!ok) return done(false);
    // Without a read-back, the module's reply to the write is the only proof there is.
    if (!verify || !p.readable) return done(true);
    read({p}, [this, p, raw, done](const std::optional<Values>& back) {
        if (!back) {
            readBackFailed_ = true;
            mismatchParameter_ = p;
            return done(false);
        }
        // The requests themselves succeeded, so failure() does not tell of this; the two values
        // kept here are what failureText() reports.
        if (back->value(p.name) != raw) {
            mismatch_ = back->value(p.name);
            mismatchParameter_ = p;
            written_ = raw;
            return done(false);
        }
        done(true);
    });
}

// Success means that the command was answered, not that the module is running again.
void ModuleSession::restart(Done done) {
    forgetLastWrite();
    send(WriteSingleRequestBytes(stationByte(), RegisterId::Restart, 0, RestartKey),
         SessionStep::Restart(), false,
         [done = std::move(done)](const TransactionResult& r) { done(r.ok()); });
}

void ModuleSession::resetComm(Done done) {
    forgetLastWrite();
    send(WriteSingleRequestBytes(stationByte(), RegisterId::CommReset, 0, CommResetKey),
         SessionStep::CommReset(), false,
         [done = std::move(done)](const TransactionResult& r) { done(r.ok()); });
}

// A mismatch comes first because no request failed. Cancelled is tested before failure_, since a
// request turned away leaves a PortError there that would mislead. The station named is the
// current one, so this belongs before any setStation().
QString ModuleSession::failureText(int model, const QString& where) const {
    if (mismatch_ && mismatchParameter_)
        return QStringLiteral("%1: wrote %2, read back %3")
            .arg(mismatchParameter_->name, DisplayText(*mismatchParameter_, written_, model),
                 DisplayText(*mismatchParameter_, *mismatch_, model));
    const QString why = cancelled_ ? QStringLiteral("cancelled") : DescribeResult(failure_);
    const QString text = QStringLiteral("%1 on %2 at station %3: %4")
                             .arg(StepText(failedStep_), where)
                             .arg(station_)
                             .arg(why);
    if (readBackFailed_ && mismatchParameter_)
        return QStringLiteral("%1: written, read-back failed: %2")
            .arg(mismatchParameter_->name, text);
    return text;
}

}  // namespace tq
