/*
 * Holds what one run of a command works with, from the checked options to the open links.
 * checkCommonOptions must come first: it fills the public fields that openTheLink and the commands
 * read. choosePorts then turns --port and --port-file into a PortChoice, and openLink or makeLink
 * builds a serial library and a link for one of its ports. The context owns both, and callers get
 * only pointers or references that must not outlive it. Errors go through fail(), which keeps the
 * exit code for a caller that sees just false or nothing.
 */
#include "ctl/toolcontext.h"

#include <QRegularExpression>
#include <algorithm>

#include "ctl/exitcodes.h"
#include "ctl/scandocument.h"
#include "ctl/textlanguage.h"
#include "platform/filereading.h"
#include "protocol/hextext.h"
#include "protocol/numbertext.h"
#include "serial/compositeseriallibrary.h"
#include "serial/global.h"

namespace tq::ctl {

namespace {

// A port a line, at most a hundred ports: a file beyond this is not a port list.
constexpr qint64 kPortFileMaxBytes = 64 * 1024;

// The bounds are ints, so a number within them fits the narrower type.
std::optional<int> WholeIn(const QString& text, int min, int max) {
    const auto n = WholeNumberIn(text, min, max);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

ToolContext::ToolContext(Arguments args, QTextStream& out, QTextStream& err)
    : args_(std::move(args)), out_(out), err_(err) {}

ToolContext::~ToolContext() {
    // Links go first, since each works on a library through a reference.
    links_.clear();
    libraries_.clear();
}

int ToolContext::fail(int code, const QString& message) {
    err_ << "tq7420ctl: " << message << "\n";
    err_.flush();
    lastExit = code;
    return code;
}

// The range only bounds the number; the table behind BaudCodeOf decides whether the rate exists.
// The result is the rate itself, not its code.
std::optional<qint32> ToolContext::BaudOf(const QString& text) {
    const auto baud = WholeIn(text, 1, 10000000);
    if (!baud || Global::BaudCodeOf(*baud) < 0) return std::nullopt;
    return *baud;
}

// Gives the number LineSettings holds: 0 none, 1 odd, 2 even. Case and outer blanks do not matter,
// so " E " gives 2.
std::optional<int> ToolContext::ParityOf(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("none") || t == QLatin1String("n")) return 0;
    if (t == QLatin1String("odd") || t == QLatin1String("o")) return 1;
    if (t == QLatin1String("even") || t == QLatin1String("e")) return 2;
    return std::nullopt;
}

std::optional<int> ToolContext::StopBitsOf(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("1")) return 1;
    if (t == QLatin1String("2")) return 2;
    return std::nullopt;
}

std::optional<LineSettings> ToolContext::LineSettingsOf(const QString& text) {
    // The 8 is optional and the stop bit follows the parity letter directly: "19200 8E1" and
    // "19200,E1" both give 19200, even, 1. Without a separator before the 8 it counts as part of
    // the rate, so "96008N1" asks for 96008.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+)[ ,]*8?([NOEnoe])([12])\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto baud = BaudOf(m.captured(1));
    const auto parity = ParityOf(m.captured(2));
    if (!baud || !parity) return std::nullopt;
    return LineSettings{*baud, *parity, m.captured(3).toInt()};
}

// Stops at the first bad value; fields set before it keep their new values, which is harmless only
// because RunTool then runs no command. An option that is not given leaves its field at the
// default.
bool ToolContext::checkCommonOptions() {
    const auto usage = [&](const QString& why) {
        fail(ExitUsage, why);
        return false;
    };
    if (args_.has(QStringLiteral("baud"))) {
        const auto baud = BaudOf(args_.value(QStringLiteral("baud")));
        if (!baud)
            return usage(
                QStringLiteral("--baud must be a rate the PC side has (300..921600, "
                               "not 43000 or 56000)"));
        line.baud = *baud;
    }
    if (args_.has(QStringLiteral("parity"))) {
        const auto parity = ParityOf(args_.value(QStringLiteral("parity")));
        if (!parity) return usage(QStringLiteral("--parity must be none, odd or even"));
        line.parity = *parity;
    }
    if (args_.has(QStringLiteral("stop"))) {
        const auto stop = StopBitsOf(args_.value(QStringLiteral("stop")));
        if (!stop) return usage(QStringLiteral("--stop must be 1 or 2"));
        line.stopBits = *stop;
    }
    if (args_.has(QStringLiteral("station"))) {
        const auto s = WholeIn(args_.value(QStringLiteral("station")), 0, 255);
        if (!s) return usage(QStringLiteral("--station must be 0..255"));
        station = *s;
    }
    if (args_.has(QStringLiteral("timeout"))) {
        const auto t = WholeIn(args_.value(QStringLiteral("timeout")), 1, 60000);
        if (!t) return usage(QStringLiteral("--timeout must be 1..60000 milliseconds"));
        transactions.firstByteTimeoutMs = *t;
    }
    // Set before the option is looked at, so the tool's default replaces whatever
    // TransactionOptions starts with. The number counts attempts after the first: --retries 0
    // sends a request once.
    transactions.retries = 1;
    if (args_.has(QStringLiteral("retries"))) {
        const auto r = WholeIn(args_.value(QStringLiteral("retries")), 0, 100);
        if (!r) return usage(QStringLiteral("--retries must be 0..100"));
        transactions.retries = *r;
    }
    QString why;
    // Runs even for output that has no language, so a wrong TQ7420_LANG stops each command with a
    // usage error unless --lang is given, which is looked at first.
    const auto chosen =
        TextLanguageOf(TextLanguageSourcesHere(args_.value(QStringLiteral("lang"))), &why);
    if (!chosen) return usage(why);
    language = *chosen;
    if (args_.has(QStringLiteral("model"))) {
        const auto m = ModelOfLetter(args_.value(QStringLiteral("model")));
        if (!m) return usage(QStringLiteral("--model must be R, P or K"));
        model = *m;
    }
    return true;
}

// Collects the ports in a fixed order, --port first and then the files as given, and resolves them
// together. `several` false allows one port at most; `fallback` decides whether none at all means
// every mapped port or an error.
std::optional<PortChoice> ToolContext::choosePorts(bool several, bool fallback) {
    QList<PortLine> words;
    for (const QString& word : args_.all(QStringLiteral("port")))
        words << PortLine{word, std::nullopt, {}};
    // A second call starts afresh; otherwise the modules of the scan documents would be there
    // twice.
    scanned_.clear();
    for (const QString& file : args_.all(QStringLiteral("port-file"))) {
        FileProblem problem;
        const std::optional<QByteArray> bytes = ReadBoundedFile(file, kPortFileMaxBytes, &problem);
        if (!bytes) {
            fail(ExitUsage, QStringLiteral("cannot read --port-file %1").arg(problem.text()));
            return std::nullopt;
        }
        // The content decides, not the file name: a scan document gives ports and modules, other
        // text is read as a port list.
        if (LooksLikeScanDocument(*bytes)) {
            if (!takeScanDocument(file, *bytes, words)) return std::nullopt;
            continue;
        }
        QString why;
        const auto lines = ParsePortFile(QString::fromUtf8(*bytes), &why);
        if (!lines) {
            fail(ExitUsage, QStringLiteral("--port-file %1, %2").arg(file, why));
            return std::nullopt;
        }
        words << *lines;
    }
    if (words.isEmpty()) {
        if (fallback) {
            PortChoice every = PortChoice::everyMappedPort();
            warnOfPortMap(every.map);
            return every;
        }
        fail(ExitUsage, QStringLiteral("--port is needed (COMn or a device path)"));
        return std::nullopt;
    }
    // Counts words, not devices: the same --port given twice is refused too.
    if (!several && words.size() > 1) {
        fail(ExitUsage,
             QStringLiteral("this command works on one port; %1 given").arg(words.size()));
        return std::nullopt;
    }
    QString error;
    // All words are resolved in one call, so one that fails leaves no ports to work with.
    auto choice = PortChoice::resolve(words, &error);
    if (choice) warnOfPortMap(choice->map);
    if (!choice) {
        // The entry that was left out, before the word that named it.
        warnOfPortMap(PortChoice::everyMappedPort().map);
        fail(ExitUsage, error);
    }
    return choice;
}

// Adds each port of the document once but keeps all its modules: three stations found on COM3 give
// one more word and three entries in scanned_. A port that --port or an earlier file has named is
// not added again.
bool ToolContext::takeScanDocument(const QString& file, const QByteArray& bytes,
                                   QList<PortLine>& words) {
    QString error;
    const auto modules = ReadScanDocument(bytes, &error);
    if (!modules) {
        fail(ExitUsage, QStringLiteral("--port-file %1: %2").arg(file, error));
        return false;
    }
    // An empty scan must be an error: with no word added, a command with `fallback` would go on to
    // every mapped port.
    if (modules->isEmpty()) {
        fail(ExitUsage, QStringLiteral("--port-file %1: the scan found no module").arg(file));
        return false;
    }
    for (const FoundModule& m : *modules) {
        const bool named = std::any_of(words.begin(), words.end(),
                                       [&m](const PortLine& w) { return w.word == m.port; });
        if (!named) words << PortLine{m.port, std::nullopt, {}};
    }
    scanned_ << *modules;
    return true;
}

// Speaks once per context, for the first map it is given, since choosePorts may come here more
// than once.
void ToolContext::warnOfPortMap(const PortMap& map) {
    if (warnedOfPortMap_) return;
    warnedOfPortMap_ = true;
    const QString source = qEnvironmentVariableIsSet(PortMap::EnvironmentVariable)
                               ? QLatin1String(PortMap::EnvironmentVariable)
                               : QStringLiteral("the console's port settings");
    for (const QString& warning : map.warnings())
        err_ << "tq7420ctl: warning: " << source << ": " << warning << "\n";
    err_.flush();
}

// The reference stays good while more links are made, because the vector moves only the pointers.
// `which` must be an index into the devices and labels of `ports`.
ModuleLink& ToolContext::makeLink(const PortChoice& ports, int which) {
    // The link's port is number 1 of a map of its own: any number of ports
    // can be open at once, whatever numbers the console's map leaves free.
    constexpr int kPort = 1;
    PortMap own;
    own.setDevice(kPort, ports.devices.at(which));
    // The library comes first because the link takes a reference to it. The two vectors grow and
    // shrink in pairs, which openLink relies on.
    libraries_.push_back(std::make_unique<CompositeSerialLibrary>(own, clock_));
    links_.push_back(
        std::make_unique<ModuleLink>(*libraries_.back(), clock_, kPort, ports.labels.at(which)));
    // Connected before the link is opened, so the wait for quiet after opening is traced as well.
    if (args_.has(QStringLiteral("trace"))) trace(*links_.back());
    return *links_.back();
}

void ToolContext::trace(ModuleLink& link) {
    TransactionEngine& engine = link.engine();
    const QString label = link.label();
    // Holds a copy of the label and the context's stream, so it must not be called after the
    // context is gone; the connections end with the engine, which the context owns. Each line is
    // flushed so the trace keeps its place among other messages.
    const auto say = [this, label](const QString& text) {
        err_ << "tq7420ctl: trace: " << label << ": " << text << "\n";
        err_.flush();
    };
    QObject::connect(&engine, &TransactionEngine::sending, &engine,
                     [say](const QByteArray& frame) { say("> " + BytesToHexText(frame)); });
    QObject::connect(
        &engine, &TransactionEngine::finished, &engine, [say](const TransactionResult& r) {
            // Three cases: no bytes gives only the reason, a good reply only its bytes, and a
            // reply that came but was not accepted both, as the bytes help to explain the reason.
            say(r.reply.isEmpty() ? QStringLiteral("< (%1)").arg(DescribeResult(r))
                : r.ok()
                    ? "< " + BytesToHexText(r.reply)
                    : QStringLiteral("< %1 (%2)").arg(BytesToHexText(r.reply), DescribeResult(r)));
        });
    using Owed = TransactionEngine::Owed;
    QObject::connect(&engine, &TransactionEngine::settling, &engine, [say](int ms, Owed why) {
        say(QStringLiteral("waiting for %1 ms of quiet: %2")
                .arg(ms)
                .arg(why == Owed::Opened
                         ? QStringLiteral("the port has just opened, and a request of a program "
                                          "before may still be answered")
                         : QStringLiteral("the last request went without its answer, which may "
                                          "still come")));
    });
    QObject::connect(
        &engine, &TransactionEngine::dropped, &engine, [say](const QByteArray& bytes, Owed why) {
            say((why == Owed::Opened ? QStringLiteral("dropped as a reply from before: ")
                                     : QStringLiteral("dropped as a late reply: ")) +
                BytesToHexText(bytes));
        });
}

ModuleLink* ToolContext::openLink(const PortChoice& ports, int which, const LineSettings& at,
                                  bool quiet) {
    ModuleLink* link = &makeLink(ports, which);
    QString error;
    if (!link->open(at, &error)) {
        if (!quiet) fail(ExitPortError, error);
        // The pair just made is the last one, so this removes it and leaves links opened earlier
        // alone. With `quiet`, lastExit stays as it was.
        links_.pop_back();
        libraries_.pop_back();
        return nullptr;
    }
    return link;
}

void ToolContext::haltLines() {
    for (const auto& link : links_) link->engine().halt();
}

ModuleLink* ToolContext::openTheLink() {
    // Refuses both no port and more than one, so index 0 below is there.
    const auto ports = choosePorts(false, false);
    if (!ports) return nullptr;
    return openLink(*ports, 0, line);
}

}  // namespace tq::ctl
