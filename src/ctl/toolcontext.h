#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

#include "ctl/arguments.h"
#include "ctl/moduleclient.h"
#include "ctl/portchoice.h"
#include "ctl/scanner.h"
#include "link/linesettings.h"
#include "link/modulelink.h"
#include "module/moduleparameters.h"
#include "platform/language.h"
#include "platform/systemclock.h"
#include "serial/qtseriallibrary.h"

namespace tq::ctl {

// What every command shares: its words, the common options as checked
// values, the streams, the clock, and the line once opened.
class ToolContext {
public:
    ToolContext(Arguments args, QTextStream& out, QTextStream& err);
    ~ToolContext();

    // Checks the common options; false after a message on stderr.
    bool checkCommonOptions();

    const Arguments& args() const { return args_; }
    QTextStream& out() { return out_; }
    QTextStream& err() { return err_; }
    Clock& clock() { return clock_; }

    LineSettings line;  // --baud, --parity, --stop
    int station = 1;
    int model = -1;
    TransactionOptions transactions;
    // The language of the text output (textlanguage.h); JSON and CSV have none.
    Language language = Language::Chinese;
    // The code of the last fail().
    int lastExit = 0;

    // A value as the text output shows it, in the tool's language.
    QString valueText(const ModuleParameter& parameter, RawValue raw, int model) const {
        return DisplayText(parameter, raw, model, language);
    }

    // Prints "tq7420ctl: message" on stderr and returns the code.
    int fail(int code, const QString& message);

    // The ports of --port and --port-file; with `fallback` every mapped
    // port when none is given. Nothing after a message.
    std::optional<PortChoice> choosePorts(bool several, bool fallback);
    // The modules of the scan documents among the --port-file files (each
    // with its port, line settings and station), in the files' order.
    const QList<FoundModule>& scannedModules() const { return scanned_; }
    // Opens port `which` at `at`; nothing after a message (exit 5), or
    // without one when `quiet`.
    ModuleLink* openLink(const PortChoice& ports, int which, const LineSettings& at,
                         bool quiet = false);
    // Port `which` as a link not yet opened, on a serial library of its own.
    ModuleLink& makeLink(const PortChoice& ports, int which);
    // The one port of --port at --baud/--parity/--stop.
    ModuleLink* openTheLink();
    // With --trace: each request of the link, how it ended, and what the
    // line drops, said on stderr.
    void trace(ModuleLink& link);
    // Ends the transaction in flight on every link and sends nothing more:
    // a command that only reads ends at once on Ctrl+C or SIGTERM.
    void haltLines();

    // Parses "9600", "odd", "2"; nothing for a value the PC side lacks.
    static std::optional<qint32> BaudOf(const QString& text);
    static std::optional<int> ParityOf(const QString& text);
    static std::optional<int> StopBitsOf(const QString& text);
    // "19200 8E1" or "19200,E,1" forms of --at; nothing when it does not read.
    static std::optional<LineSettings> LineSettingsOf(const QString& text);

private:
    // The ports of a scan document among the --port-file files; false after a message.
    bool takeScanDocument(const QString& file, const QByteArray& bytes, QList<PortLine>& words);

    Arguments args_;
    QTextStream& out_;
    QTextStream& err_;
    SystemClock clock_;
    void warnOfPortMap(const PortMap& map);

    // One library per link, each destroyed after its link.
    std::vector<std::unique_ptr<SerialLibrary>> libraries_;
    std::vector<std::unique_ptr<ModuleLink>> links_;
    QList<FoundModule> scanned_;
    bool warnedOfPortMap_ = false;
};

}  // namespace tq::ctl
