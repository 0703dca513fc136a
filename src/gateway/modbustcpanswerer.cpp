/*
 * Answers a Modbus request PDU with one PDU handed to `done`, and counts the outcome by function.
 * answer() decodes the request, finds the unit's line and station in units_, and then replies from
 * the line's polled words or passes the request to forward() or write(). Those two queue work on
 * the LinePoller and finish in callbacks that first check, through a QPointer, that this object
 * still exists. configure() has to run first: with units_ empty, every well-formed request earns
 * 0B.
 */
#include "gateway/modbustcpanswerer.h"

#include <QPointer>
#include <memory>

#include "gateway/gatewaypoller.h"
#include "gateway/linepoller.h"
#include "module/moduleparameters.h"
#include "protocol/registermap.h"

namespace tq::gateway {

namespace {

// Codes other than the four share one label, so the keys in counts_.requests stay few whatever
// functions clients send.
QString FunctionLabel(quint8 function) {
    switch (function) {
        case FnReadHolding:
        case FnReadInput:
        case FnWriteSingle:
            return QStringLiteral("0%1").arg(function);
        case FnWriteMultiple:
            return QStringLiteral("16");
        default:
            return QStringLiteral("other");
    }
}

// "exception_0B": the code as the standard writes it.
QString ExceptionLabel(ModbusException code) {
    // Code 11 becomes "b", then "0b", then "0B"; the upper case applies to the digits alone, not
    // to the prefix.
    return QStringLiteral("exception_") +
           QString::number(int(code), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// Why a request did not reach the line's queue, as Modbus says it.
ModbusException RefusalOf(LinePoller::Queued queued) {
    switch (queued) {
        case LinePoller::Queued::Full:
            return ModbusException::ServerDeviceBusy;
        case LinePoller::Queued::NoModule:
            return ModbusException::GatewayTargetFailedToRespond;
        default:
            return ModbusException::GatewayPathUnavailable;
    }
}

// A transaction that brought no answer of the module, as Modbus says it:
// the line lost or closing, or the module silent (or garbled) past its tries.
ModbusException FailureOf(const TransactionResult& result) {
    // An exception from the module is not for this function: both callers deal with
    // Status::Exception before they come here.
    return result.status == TransactionResult::Status::PortError
               ? ModbusException::GatewayPathUnavailable
               : ModbusException::GatewayTargetFailedToRespond;
}

// One register of a write: the parameter it sets, or a fixed-key command.
struct WriteItem {
    // Either `parameter` or `command` is set, not both; `raw` has a meaning only with `parameter`.
    std::optional<ModuleParameter> parameter;
    RawValue raw = 0;
    std::optional<FixedCommand> command;
};

}  // namespace

ModbusTcpAnswerer::ModbusTcpAnswerer(Clock& clock, GatewayPoller& poller, QObject* parent)
    : QObject(parent), clock_(clock), poller_(poller) {}

ModbusTcpAnswerer::~ModbusTcpAnswerer() = default;

// Replaces the units and writes as a whole, so a module gone from the configuration is no longer
// reached. counts_ is left alone and runs on across a reload.
void ModbusTcpAnswerer::configure(const GatewayConfig& config) {
    units_.clear();
    // A module without a unit gets no entry. If two name the same unit the later one stands, as
    // QHash::insert replaces. The line is kept by name and looked up at each request.
    for (const LineConfig& line : config.lines)
        for (const ModuleConfig& module : line.modules)
            if (module.unit)
                units_.insert(*module.unit, Place{line.name, module.station, module.model});
    writes_ = config.modbusTcp ? config.modbusTcp->writes : QStringList();
    cachedReads_ = !config.modbusTcp || config.modbusTcp->cachedReads;
}

void ModbusTcpAnswerer::count(quint8 function, const QString& outcome) {
    ++counts_.requests[{FunctionLabel(function), outcome}];
}

void ModbusTcpAnswerer::answer(quint8 unit, const QByteArray& pdu, Answered done) {
    const quint8 function = pdu.isEmpty() ? 0 : quint8(pdu.at(0));
    // Captures `done` by reference, so it may be used only within this call and before `done` is
    // moved on.
    const auto refuse = [&](ModbusException code) {
        count(function, ExceptionLabel(code));
        done(ExceptionPdu(function, code));
    };
    const DecodedRequest decoded = DecodeRegisterRequest(pdu);
    if (!decoded.request) return refuse(decoded.exception);
    const RegisterRequest& request = *decoded.request;
    const auto place = units_.constFind(unit);
    if (place == units_.constEnd()) return refuse(ModbusException::GatewayTargetFailedToRespond);
    const LinePoller* line = poller_.line(place->line);
    if (!line || !line->isUp()) return refuse(ModbusException::GatewayPathUnavailable);
    const ModuleState* module = line->module(place->station);
    if (!module || !module->up) return refuse(ModbusException::GatewayTargetFailedToRespond);

    if (function == FnWriteSingle || function == FnWriteMultiple)
        return write(*place, request, std::move(done));
    // 04 is the reading's alone; 03 from the reading only while it is fresh.
    const bool input = function == FnReadInput;
    // With cached reads off, an 03 skips the reading and goes to the module, while an 04 still
    // comes here. The last argument asks for freshness: a stale reading answers an 04 but sends an
    // 03 on to the line.
    if (input || cachedReads_) {
        if (const auto words =
                line->polledWords(place->station, request.address, request.count, !input)) {
            ++counts_.cacheHits;
            count(function, QStringLiteral("cached"));
            return done(ReadAnswerPdu(function, *words));
        }
    }
    // No words for an 04 means either a polled register without a reading to give, which earns 0B,
    // or one that is not polled, which earns 02.
    if (input)
        return refuse(line->polls(place->station, request.address, request.count)
                          ? ModbusException::GatewayTargetFailedToRespond
                          : ModbusException::IllegalDataAddress);
    forward(*place, function, pdu, std::move(done));
}

void ModbusTcpAnswerer::forward(const Place& place, quint8 function, const QByteArray& pdu,
                                Answered done) {
    // Not checked for null: answer() has just found this line up. The same holds in write().
    LinePoller* line = poller_.line(place.line);
    const quint32 asked = clock_.tickCount();
    QPointer<ModbusTcpAnswerer> self(this);
    // The module's station takes the place of the unit. With unit 20 set to station 3, the PDU 03
    // 00 10 00 02 goes out as 03 03 00 10 00 02.
    const QByteArray request = QByteArray(1, char(place.station)) + pdu;
    // `done` is copied into the callback, not moved, because a refusal to queue is answered with
    // it below.
    const auto queued = line->forward(
        place.station, request, [this, self, function, asked, done](const TransactionResult& r) {
            if (!self) return;
            // An exception reply is framed like any other, so one cut serves both: of the 5 bytes
            // 03 83 02 and CRC, 2 remain, 83 02. The time observed includes the wait in the queue;
            // failures without a reply are not observed.
            if (r.ok() || r.status == TransactionResult::Status::Exception) {
                counts_.lineSeconds.observe(elapsedTicks(asked, clock_.tickCount()) / 1000.0);
                count(function,
                      r.ok() ? QStringLiteral("line") : QStringLiteral("module_exception"));
                // The module's reply without its station and CRC.
                return done(r.reply.mid(1, r.reply.size() - 3));
            }
            const ModbusException code = FailureOf(r);
            count(function, ExceptionLabel(code));
            done(ExceptionPdu(function, code));
        });
    if (queued != LinePoller::Queued::Yes) {
        const ModbusException code = RefusalOf(queued);
        count(function, ExceptionLabel(code));
        done(ExceptionPdu(function, code));
    }
}

// Works in three steps: check all registers, check the queue's room, then queue one write for
// each. Nothing here takes back registers already written when another one fails.
void ModbusTcpAnswerer::write(const Place& place, const RegisterRequest& request, Answered done) {
    const auto refuse = [&](ModbusException code) {
        count(request.function, ExceptionLabel(code));
        done(ExceptionPdu(request.function, code));
    };
    // Every register checked before any is written: a refused write never
    // reaches the line.
    std::vector<WriteItem> items;
    for (int i = 0; i < request.count; ++i) {
        const quint16 address = quint16(request.address + i);
        const quint16 word = request.values.at(i);
        WriteItem item;
        if (address == RegisterAddress(RegisterId::Restart) ||
            address == RegisterAddress(RegisterId::CommReset)) {
            const bool restart = address == RegisterAddress(RegisterId::Restart);
            // Permission comes before the value: a command not listed in writes earns 01 even with
            // the right key, and a listed one with a wrong key earns 03.
            if (!writes_.contains(restart ? QStringLiteral("restart")
                                          : QStringLiteral("reset-comm")))
                return refuse(ModbusException::IllegalFunction);
            if (word != (restart ? RestartKey : CommResetKey))
                return refuse(ModbusException::IllegalDataValue);
            item.command = restart ? FixedCommand::Restart : FixedCommand::ResetComm;
        } else {
            item.parameter = ParameterAt(address);
            // Serial settings are refused even when writes names them.
            if (!item.parameter || !item.parameter->writable || IsSerialSetting(*item.parameter) ||
                !writes_.contains(item.parameter->name))
                return refuse(ModbusException::IllegalFunction);
            QString why;
            // A module configured without a model is checked as model -1. `why` is dropped, as a
            // Modbus exception carries a code and no text.
            const auto raw = ValueOfWord(*item.parameter, word, place.model.value_or(-1), &why);
            if (!raw) return refuse(ModbusException::IllegalDataValue);
            item.raw = *raw;
        }
        items.push_back(item);
    }
    LinePoller* line = poller_.line(place.line);
    // Room for all or none: five registers with room for four earn 06, and nothing is queued.
    if (line->queueRoom() < int(items.size())) return refuse(ModbusException::ServerDeviceBusy);

    // Written one after another in the line's turn; answered when the last
    // has ended, with the first failure if one failed.
    struct Pending {
        size_t left = 0;
        std::optional<ModbusException> failed;
    };
    auto pending = std::make_shared<Pending>();
    // Set to the full count before anything is queued, because `ended` can run inside the loop
    // below and would otherwise answer too early.
    pending->left = items.size();
    QPointer<ModbusTcpAnswerer> self(this);
    // Runs once for each item, possibly long after write() has returned, so it holds `request` and
    // `done` by value and shares `pending` between its copies.
    const auto ended = [this, self, pending, request, done](const LinePoller::WriteOutcome& o) {
        if (!self) return;
        // Only the first failure is kept: if the second of three writes ends with exception 03 and
        // the third with a mismatch, the client gets 03.
        if (!o.ok && !pending->failed) {
            if (o.mismatch)
                pending->failed = ModbusException::ServerDeviceFailure;
            else if (o.failure.status == TransactionResult::Status::Exception)
                pending->failed = ModbusException(o.failure.exceptionCode);
            else
                pending->failed = FailureOf(o.failure);
        }
        if (--pending->left > 0) return;
        if (pending->failed) {
            count(request.function, ExceptionLabel(*pending->failed));
            return done(ExceptionPdu(request.function, *pending->failed));
        }
        count(request.function, QStringLiteral("line"));
        done(WriteAnswerPdu(request));
    };
    for (const WriteItem& item : items) {
        const LinePoller::Queued queued =
            item.command ? line->runCommand(place.station, *item.command, ended)
                         : line->writeParameter(place.station, *item.parameter, item.raw, ended);
        // An item that was not queued is ended by hand, or `left` would never reach zero and the
        // client would get no answer. The port error becomes 0A through FailureOf(), which relies
        // on a fresh WriteOutcome being neither ok nor a mismatch.
        if (queued != LinePoller::Queued::Yes) {
            LinePoller::WriteOutcome refused;
            refused.failure.status = TransactionResult::Status::PortError;
            ended(refused);
        }
    }
}

}  // namespace tq::gateway
