/*
 * Sends a list of parameter changes to the module through a PlanWriter and turns what came of it
 * into console text and an exit code. RunWritePlan blocks in WaitUntilDone until the writer hands
 * over its Outcome. A complete outcome returns at once; any other is reported through ctx.fail
 * and, for a plan or a stop, itemised on stderr by TellWhatWasWritten. Progress goes to stdout, so
 * the two streams stay apart.
 */
#include "ctl/writeplan.h"

#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "module/planwriter.h"

namespace tq::ctl {

namespace {

QString Names(const QList<ParameterChange>& changes) {
    QStringList names;
    for (const ParameterChange& c : changes) names << c.parameter.name;
    return names.join(QStringLiteral(", "));
}

void TellWhatWasWritten(ToolContext& ctx, const PlanWriter::Outcome& outcome, bool verify,
                        bool refused) {
    const QString done =
        verify ? QStringLiteral("written and read back") : QStringLiteral("written");
    ctx.err() << "  " << done << " (" << outcome.written.size() << ")";
    if (!outcome.written.isEmpty()) ctx.err() << ": " << Names(outcome.written);
    ctx.err() << "\n";
    // An exception reply is the module's no; anything else may have reached it.
    if (outcome.unconfirmed)
        ctx.err() << (refused ? "  refused by the module (1): " : "  sent, not confirmed (1): ")
                  << outcome.unconfirmed->parameter.name << "\n";
    ctx.err() << "  not written (" << outcome.notWritten.size() << ")";
    if (!outcome.notWritten.isEmpty()) ctx.err() << ": " << Names(outcome.notWritten);
    ctx.err() << "\n";
    ctx.err().flush();
}

}  // namespace

int InterruptedBeforeWriting(ToolContext& ctx) {
    return ctx.fail(ExitIncomplete,
                    QStringLiteral("interrupted before any write: nothing written"));
}

int RunWritePlan(ToolContext& ctx, ModuleClient& client, const QList<ParameterChange>& writes,
                 bool verify, int model) {
    PlanWriter writer(client.session(), verify);
    writer.setProgress([&](const ParameterChange& c) {
        ctx.out() << c.parameter.name << " = " << ctx.valueText(c.parameter, c.file, model) << "\n";
        ctx.out().flush();
    });
    // Declared after the writer its lambda refers to, so it is destroyed first and cannot call
    // into a writer that is gone.
    StopOnInterrupt interrupts([&writer] { writer.stop(); });
    // An interrupt recorded before the handler above was in place still has to stop the plan.
    if (StopOnInterrupt::requested()) writer.stop();
    PlanWriter::Outcome outcome;
    WaitUntilDone([&](const std::function<void()>& done) {
        // The outcome is copied before done() ends the wait, because everything after the wait
        // reads only that copy.
        writer.start(writes, [&outcome, done](const PlanWriter::Outcome& o) {
            outcome = o;
            done();
        });
    });
    if (outcome.complete()) return ExitDone;
    int code = ExitIncomplete;
    if (outcome.unconfirmed) {
        code = ctx.fail(client.exitCode(), client.failureText(model));
    } else {
        // The returned code is not needed here: `code` already holds ExitIncomplete.
        ctx.fail(ExitIncomplete,
                 QStringLiteral("interrupted: the write in flight was finished, nothing after it "
                                "was sent"));
    }
    // A single write's failure says it all; a plan's also what became of the rest.
    const bool refused = client.failure().status == TransactionResult::Status::Exception &&
                         !client.session().readBackFailed() && !client.mismatch();
    if (writes.size() > 1 || outcome.stopped) TellWhatWasWritten(ctx, outcome, verify, refused);
    ctx.lastExit = code;
    return code;
}

}  // namespace tq::ctl
