/*
 * Turns the callback-style calls of a module session into blocking ones. A call hands the session
 * a callback, then WaitUntilDone runs the event loop until that callback has stored the result and
 * called done(). The exit code and failure text are read from the session afterwards, so ask for
 * them before starting the next call.
 */
#include "ctl/moduleclient.h"

#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"

namespace tq::ctl {

int ExitCodeOf(const TransactionResult& result) {
    switch (result.status) {
        case TransactionResult::Status::Ok:
            return ExitDone;
        case TransactionResult::Status::Exception:
            return ExitException;
        case TransactionResult::Status::PortError:
            return ExitPortError;
        // A status without a case of its own counts as no reply, so a new one lands here unless it
        // is given a case.
        default:
            return ExitNoReply;
    }
}

ModuleClient::ModuleClient(ModuleLink& link, int station, TransactionOptions options)
    : link_(link), session_(link.engine(), station, options) {}

std::optional<QMap<QString, RawValue>> ModuleClient::read(
    const QList<ModuleParameter>& parameters) {
    std::optional<QMap<QString, RawValue>> values;
    WaitUntilDone([&](const std::function<void()>& done) {
        // The result is captured by reference, which holds because WaitUntilDone does not return
        // before done() has been called.
        session_.read(parameters, [&values, done](const auto& v) {
            values = v;
            done();
        });
    });
    return values;
}

namespace {

// A call of the session that ends in a yes or no, waited for.
bool Waited(const std::function<void(ModuleSession::Done)>& call) {
    bool ok = false;
    WaitUntilDone([&](const std::function<void()>& done) {
        call([&ok, done](bool result) {
            ok = result;
            done();
        });
    });
    return ok;
}

}  // namespace

bool ModuleClient::write(const ModuleParameter& p, RawValue raw, bool verify) {
    return Waited([&](ModuleSession::Done done) { session_.write(p, raw, verify, done); });
}

bool ModuleClient::restart() {
    return Waited([&](ModuleSession::Done done) { session_.restart(done); });
}

bool ModuleClient::resetComm() {
    return Waited([&](ModuleSession::Done done) { session_.resetComm(done); });
}

int ModuleClient::exitCode() const {
    // Tested first because a read-back that differs is told by the session apart from failure(),
    // whose status alone would not yield ExitDifference.
    if (session_.mismatch()) return ExitDifference;
    return ExitCodeOf(session_.failure());
}

QString ModuleClient::failureText(int model) const {
    return session_.failureText(model, link_.label());
}

}  // namespace tq::ctl
