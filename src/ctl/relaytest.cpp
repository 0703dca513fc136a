// relay-test: proves each relay against what it is wired to, and puts it back.
#include <QDateTime>

#include "ctl/answerreader.h"
#include "ctl/commands.h"
#include "ctl/commissioningrecord.h"
#include "ctl/eventloopwaits.h"
#include "ctl/exitcodes.h"
#include "ctl/interrupts.h"
#include "ctl/toolcontext.h"
#include "module/commissioningrecords.h"
#include "module/relaytester.h"
#include "protocol/stationlist.h"
#include "report/translationfile.h"

namespace tq::ctl {

namespace {

using RelayOutcome = RelayCheck::Outcome;
using RelayStep = RelayCheck::Step;

// The relay counts from 0 and the parameter names from 1: relay 0 with field "mode" reads
// relay1.mode. The field must name an existing parameter, since the lookup is used unchecked. A
// value that was not read shows as "-".
QString ValueText(const ToolContext& ctx, int relay, const char* field,
                  const std::optional<RawValue>& raw) {
    if (!raw) return QStringLiteral("-");
    const auto p = ParameterNamed(QStringLiteral("relay%1.%2").arg(relay + 1).arg(field));
    return ctx.valueText(*p, *raw, ctx.model);
}

// NotAsked leaves the switch and shares the return below it.
QString RelayStepText(RelayStep step) {
    switch (step) {
        case RelayStep::Yes:
            return QStringLiteral("yes");
        case RelayStep::No:
            return QStringLiteral("no");
        case RelayStep::Skipped:
            return QStringLiteral("skipped");
        case RelayStep::NotWitnessed:
            return QStringLiteral("not witnessed");
        case RelayStep::NotAsked:
            break;
    }
    return QStringLiteral("not asked");
}

// Only an interrupted check shows its note here; RelayLine uses the same note to say why a relay
// was not put back.
QString RelayOutcomeText(const RelayCheck& c) {
    switch (c.outcome) {
        case RelayOutcome::Passed:
            return QStringLiteral("passed");
        case RelayOutcome::Failed:
            return QStringLiteral("failed");
        case RelayOutcome::Skipped:
            return QStringLiteral("skipped, not passed");
        case RelayOutcome::NotWitnessed:
            return QStringLiteral("not witnessed");
        case RelayOutcome::Interrupted:
            return QStringLiteral("interrupted (%1), not passed").arg(c.note);
        case RelayOutcome::NotTested:
            break;
    }
    return QStringLiteral("not tested");
}

// The relay's line on standard output.
QString RelayLine(const RelayCheck& c, const ToolContext& ctx) {
    const QString head = QStringLiteral("relay %1: ").arg(c.relay + 1);
    if (c.outcome == RelayOutcome::NotTested) return head + QStringLiteral("not tested");
    QString line = head + QStringLiteral("mode %1, source %2; ")
                              .arg(ValueText(ctx, c.relay, "mode", c.mode),
                                   ValueText(ctx, c.relay, "source", c.source));
    // Without a witness there is no yes or no to print, so the line says what was switched
    // instead: on and off, or on alone when the off step does not carry the same mark.
    if (c.on == RelayStep::NotWitnessed)
        line += c.off == RelayStep::NotWitnessed ? QStringLiteral("switched on and off: ")
                                                 : QStringLiteral("switched on: ");
    else
        line += QStringLiteral("on: %1, off: %2: ").arg(RelayStepText(c.on), RelayStepText(c.off));
    line += RelayOutcomeText(c);
    // A relay that was never touched has nothing to put back, so the line says nothing about it.
    if (c.touched)
        line += c.restored ? QStringLiteral("; put back")
                           : QStringLiteral("; NOT put back: %1").arg(c.note);
    return line;
}

// What to type to put a relay back by hand.
QString PutBackByHand(const RelayCheck& c, const ToolContext& ctx) {
    // Raw numbers go into the command so that it does not depend on the language of the value
    // texts. For relay index 2 with raw mode 1 and source 0 it reads relay3.mode '#1'
    // relay3.source '#0'. The quotes keep a shell from taking # as the start of a comment.
    return QStringLiteral(
               "relay %1 was not put back to mode %2, source %3 (tq7420ctl set "
               "relay%1.mode '#%4' relay%1.source '#%5')")
        .arg(c.relay + 1)
        .arg(ValueText(ctx, c.relay, "mode", c.mode), ValueText(ctx, c.relay, "source", c.source))
        .arg(c.mode.value_or(0))
        .arg(c.source.value_or(0));
}

// Case and surrounding blanks do not matter. Anything else, an empty line included, gives nothing,
// and the caller decides whether to ask again or to stop.
std::optional<RelayAnswer> AnswerOf(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("y") || t == QLatin1String("yes")) return RelayAnswer::Yes;
    if (t == QLatin1String("n") || t == QLatin1String("no")) return RelayAnswer::No;
    if (t == QLatin1String("s") || t == QLatin1String("skip")) return RelayAnswer::Skip;
    return std::nullopt;
}

}  // namespace

// The tester runs inside WaitUntilDone's event loop: its asking signal prints a question and
// requests a line, and the line comes back through AnswerReader as an answer. Results go to
// standard output, while questions and the summary go to standard error. Records are written and
// the exit code chosen only after the loop has ended.
int RunRelayTest(ToolContext& ctx) {
    const Arguments& args = ctx.args();
    if (args.positional.size() > 1)
        return ctx.fail(ExitUsage, QStringLiteral("relay-test takes no arguments; --relays "
                                                  "LIST chooses the relays"));
    RelayTester::Request request;
    request.relays = {0, 1, 2, 3};
    if (args.has(QStringLiteral("relays"))) {
        // The option counts relays from 1 and the request from 0, so "1,3" becomes 0 and 2.
        const auto list = StationListOf(args.value(QStringLiteral("relays")), nullptr, RelayCount);
        if (!list)
            return ctx.fail(ExitUsage, QStringLiteral("--relays must list relays 1..4, e.g. 1-4 "
                                                      "or 1,3"));
        request.relays.clear();
        for (int n : *list) request.relays << n - 1;
    }
    request.witnessed = !args.has(QStringLiteral("unwitnessed"));
    if (!RequireOneModule(ctx, QStringLiteral("relay-test"))) return ctx.lastExit;
    CommissioningRecord record(ctx);
    // The record is opened before the link, so that a record that cannot be used ends the command
    // before a relay is switched.
    if (!record.open(RelayTestRecordPath(RecordsFolder(ctx)), RelayTestRecordHeader()))
        return ctx.lastExit;

    RelayTester* running = nullptr;
    // The face's own interruptions, told from a failed request's.
    bool stopped = false;
    // Callable at any time: while no tester is running it only notes the stop.
    const auto stop = [&](const QString& why) {
        stopped = true;
        if (running) running->interrupt(why);
    };
    // Set up before the link opens, so that Ctrl+C during the opening is noticed too.
    StopOnInterrupt interrupts([&] { stop(QStringLiteral("interrupted")); });
    ModuleLink* link = ctx.openTheLink();
    if (!link) return ctx.lastExit;
    ModuleClient client(*link, ctx.station, ctx.transactions);
    const int model = ctx.model;
    const QString where = link->label();
    // The model and the label are copied into the callback, which therefore does not depend on ctx
    // or the link when a failure is described.
    request.describeFailure = [model, where](const ModuleSession& s) {
        return s.failureText(model, where);
    };
    // The link is closed first, then opened at the same line settings as before. The error text is
    // dropped and only success or failure goes back to the tester.
    request.reconnect = [&ctx, link] {
        link->close();
        QString error;
        return link->open(ctx.line, &error);
    };
    // The questions in the tool's language: the window's translation says them in English.
    if (ctx.language == Language::English) ShowTextsIn(Language::English);
    RelayTester tester(client.session(), ctx.clock());
    running = &tester;
    AnswerReader answers;
    const bool terminal = AnswerReader::InputIsTerminal();
    // A line is requested only once its question is out. The flush is needed because the question
    // ends without a line end.
    QObject::connect(&tester, &RelayTester::asking, &tester, [&](int relay, RelayPhase phase) {
        ctx.err() << RelayQuestionText(relay, phase) << " [y/n/skip] ";
        ctx.err().flush();
        answers.requestLine();
    });
    QObject::connect(&answers, &AnswerReader::line, &tester, [&](const QString& text) {
        // Piped input is not echoed by a terminal, so the answer is written out to keep the log of
        // questions readable.
        if (!terminal) ctx.err() << text << "\n";
        if (const auto answer = AnswerOf(text)) return tester.answer(*answer);
        // A person at a terminal may try again. With piped input the test stops instead, since a
        // further line may be meant for the next question.
        if (terminal) {
            ctx.err() << "answer y, n or skip: ";
            ctx.err().flush();
            return answers.requestLine();
        }
        stop(QStringLiteral("an answer that is not y, n or skip: '%1'").arg(text));
    });
    QObject::connect(&answers, &AnswerReader::ended, &tester, [&] {
        ctx.err() << "\n";
        stop(QStringLiteral("the answers ended"));
    });
    QObject::connect(&tester, &RelayTester::restoring, &tester, [&](int relay) {
        ctx.err() << "putting relay " << relay + 1 << " back (for up to "
                  << RelayTester::RestoreWithinMs / 1000 << " s)\n";
        ctx.err().flush();
    });
    QObject::connect(&tester, &RelayTester::relayEnded, &tester, [&](const RelayCheck& c) {
        ctx.out() << RelayLine(c, ctx) << "\n";
        ctx.out().flush();
    });
    RelayTestRun run;
    // The result is copied into run before done() ends the loop, because the reference is only
    // good during the callback.
    WaitUntilDone([&](const std::function<void()>& done) {
        tester.start(request, [&run, done](const RelayTestRun& r) {
            run = r;
            done();
        });
        // An interrupt that came before the tester existed found running null. It is passed on
        // here, once there is a run to end.
        if (StopOnInterrupt::requested()) stop(QStringLiteral("interrupted"));
    });
    // From here on a late interrupt no longer reaches the tester, whose run is over.
    running = nullptr;
    // Relays the run did not get to are listed here, so that the output accounts for them too.
    for (const RelayCheck& c : run.relays)
        if (c.outcome == RelayOutcome::NotTested) ctx.out() << RelayLine(c, ctx) << "\n";
    ctx.out().flush();

    for (const RelayTestRecord& r : RecordsOf(run, QDateTime::currentDateTime()))
        record.append(RelayTestRecordLine(r));
    // The outcome of writing the record is kept until the summary and the messages are out, and
    // then comes before the test's own exit code.
    const int recorded = record.close();

    QMap<RelayOutcome, int> tally;
    bool allOff = true;
    for (const RelayCheck& c : run.relays) {
        ++tally[c.outcome];
        // A relay that was touched must have been switched off; one that was not touched does not
        // count against the claim. One touched relay without its off step is enough to make the
        // summary say that a switch may still be on.
        allOff = allOff && (!c.touched || c.switchedOff);
    }
    ctx.err() << "relay test: " << tally.value(RelayOutcome::Passed) << " passed, "
              << tally.value(RelayOutcome::Failed) << " failed, "
              << tally.value(RelayOutcome::Skipped) << " skipped, "
              << tally.value(RelayOutcome::NotWitnessed) << " not witnessed, "
              << tally.value(RelayOutcome::Interrupted) << " interrupted, "
              << tally.value(RelayOutcome::NotTested) << " not tested; "
              << (allOff ? "the switches tested are left off" : "a switch may still be on")
              << ", their state before the test is unknown (the module cannot report it); "
                 "record: "
              << record.path() << "\n";
    ctx.err().flush();

    // The most urgent finding decides the code: a relay not put back, then a failed request, then
    // a relay that did not pass.
    int code = ExitDone;
    if (!run.allRestored()) {
        // Each relay left changed gets its own message, with the command that puts it back.
        for (const RelayCheck& c : run.relays)
            if (!c.restored) code = ctx.fail(ExitDifference, PutBackByHand(c, ctx));
    } else if (!run.interruption.isEmpty() && !stopped) {
        // Reached only when stop() was not called, so the interruption came from the module or the
        // line and the client's exit code fits. After Ctrl+C or a bad answer the next branch
        // reports the relays that did not pass.
        code = ctx.fail(client.exitCode(), run.interruption);
    } else if (!run.allPassed()) {
        code = ctx.fail(ExitDifference, request.witnessed
                                            ? QStringLiteral("not every relay passed")
                                            : QStringLiteral("switched without witnesses: not "
                                                             "witnessed, never passed"));
    }
    if (recorded != ExitDone) return recorded;
    return code;
}

}  // namespace tq::ctl
