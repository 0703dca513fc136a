#include "ctl/moduleclient.h"

#include "ctl/exitcodes.h"
#include "protocol/decoders.h"
#include "protocol/hextext.h"
#include "protocol/requests.h"

namespace tq::ctl {

namespace {

bool ReadsAsBlock(RegisterId id) {
    return Register(id).blockRegisters > 0 && (Register(id).functions & AllowsRead);
}

QList<quint16> WordsOf(const QByteArray& reply) {
    QList<quint16> words;
    for (int p = 3; p + 1 < reply.size() - 2; p += 2)
        if (const auto w = UnsignedWordAt(reply, p)) words << *w;
    return words;
}

}  // namespace

int ExitCodeOf(const TransactionResult& result) {
    switch (result.status) {
        case TransactionResult::Status::Ok:
            return ExitDone;
        case TransactionResult::Status::Exception:
            return ExitException;
        case TransactionResult::Status::PortError:
            return ExitPortError;
        default:
            return ExitNoReply;
    }
}

ModuleClient::ModuleClient(ModuleLink& link, int station, TransactionOptions options)
    : link_(link), station_(station), options_(options) {}

QString ModuleClient::stationText() const {
    return TwoDigitHex(station_);
}

TransactionResult ModuleClient::send(const QString& requestText, const QString& step, bool retry) {
    TransactionOptions options = options_;
    if (!retry) options.retries = 0;
    const std::optional<QByteArray> bytes = HexTextToBytes(requestText, QStringLiteral(" "));
    TransactionResult result;
    if (!bytes) {
        result.status = TransactionResult::Status::PortError;
    } else {
        result = link_.transact(*bytes, options);
    }
    if (!result.ok()) {
        failure_ = result;
        failedStep_ = step;
    }
    return result;
}

std::optional<QList<quint16>> ModuleClient::readWords(RegisterId id, int index, bool block,
                                                      const QString& step) {
    const QString request =
        block ? ReadBlockRequest(stationText(), id) : ReadRequest(stationText(), id, index);
    const TransactionResult result = send(request, step);
    if (!result.ok()) return std::nullopt;
    return WordsOf(result.reply);
}

std::optional<QMap<QString, RawValue>> ModuleClient::read(
    const QList<ModuleParameter>& parameters) {
    mismatch_.reset();
    QMap<QString, RawValue> values;
    // Words of each block group, read once.
    QMap<int, QList<quint16>> blocks;
    for (const ModuleParameter& p : parameters) {
        if (!p.readable) continue;
        int sameGroup = 0;
        for (const ModuleParameter& q : parameters) sameGroup += q.id == p.id ? 1 : 0;
        // The single input-type read reaches only 0x00DC, whatever the channel.
        const bool block = ReadsAsBlock(p.id) && (sameGroup > 1 || p.id == RegisterId::InputType);
        QList<quint16> words;
        if (block) {
            const int key = static_cast<int>(p.id);
            if (!blocks.contains(key)) {
                const auto read =
                    readWords(p.id, 0, true, QStringLiteral("read of %1").arg(Register(p.id).name));
                if (!read) return std::nullopt;
                blocks.insert(key, *read);
            }
            // A block holds item after item from the group's base, also where the
            // single access shares one register (input types).
            const int first = p.index * Register(p.id).registersPerItem;
            words = blocks.value(key).mid(first);
        } else {
            const auto read =
                readWords(p.id, p.index, false, QStringLiteral("read of %1").arg(p.name));
            if (!read) return std::nullopt;
            words = *read;
        }
        const std::optional<RawValue> raw = DecodeWords(p, words);
        if (!raw) {
            failure_ = TransactionResult{};
            failure_.status = TransactionResult::Status::Incomplete;
            failedStep_ = QStringLiteral("read of %1").arg(p.name);
            return std::nullopt;
        }
        values.insert(p.name, *raw);
    }
    return values;
}

bool ModuleClient::write(const ModuleParameter& p, RawValue raw, bool verify) {
    mismatch_.reset();
    const QString step = QStringLiteral("write of %1").arg(p.name);
    TransactionResult result;
    if (p.id == RegisterId::InputType) {
        // The single write reaches only 0x00DC: read all eight, change one,
        // write all eight back.
        const auto words =
            readWords(RegisterId::InputType, 0, true, QStringLiteral("read of input types"));
        if (!words) return false;
        QList<quint16> values = words->mid(0, ChannelCount);
        if (values.size() < ChannelCount) return false;
        values[p.index] = static_cast<quint16>(raw);
        result = send(WriteBlockRequest(stationText(), RegisterId::InputType, values), step);
    } else {
        // Every single write goes to the station named, the channel offset too.
        result = send(WriteSingleRequest(stationText(), p.id, p.index, RegisterWord(p, raw)), step);
    }
    if (!result.ok()) return false;
    if (!verify || !p.readable) return true;
    const auto back = read({p});
    if (!back) return false;
    if (back->value(p.name) != raw) {
        mismatch_ = back->value(p.name);
        mismatchParameter_ = p;
        written_ = raw;
        return false;
    }
    return true;
}

bool ModuleClient::restart() {
    return send(WriteSingleRequest(stationText(), RegisterId::Restart, 0, RestartKey),
                QStringLiteral("restart"), false)
        .ok();
}

bool ModuleClient::resetComm() {
    return send(WriteSingleRequest(stationText(), RegisterId::CommReset, 0, CommResetKey),
                QStringLiteral("communication reset"), false)
        .ok();
}

int ModuleClient::exitCode() const {
    if (mismatch_) return ExitDifference;
    return ExitCodeOf(failure_);
}

QString ModuleClient::failureText(int model) const {
    if (mismatch_ && mismatchParameter_)
        return QStringLiteral("%1: wrote %2, read back %3")
            .arg(mismatchParameter_->name, DisplayText(*mismatchParameter_, written_, model),
                 DisplayText(*mismatchParameter_, *mismatch_, model));
    return QStringLiteral("%1 on %2 at station %3: %4")
        .arg(failedStep_, link_.label())
        .arg(station_)
        .arg(DescribeResult(failure_));
}

}  // namespace tq::ctl
