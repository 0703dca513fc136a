/*
 * Checks the arguments of provision and the template they name, and gathers both into one
 * ProvisionOptions. The checks run in order and the first that fails ends the reading with
 * nothing. The template is read before the model and the new line settings are settled, because it
 * supplies both: the model where --model is absent, the line settings in any case.
 */
#include "ctl/provisionoptions.h"

#include "ctl/commands.h"
#include "ctl/exitcodes.h"
#include "ctl/scanoptions.h"
#include "ctl/toolcontext.h"
#include "module/configplan.h"
#include "protocol/numbertext.h"

namespace tq::ctl {

std::optional<ProvisionOptions> ReadProvisionOptions(ToolContext& ctx) {
    const auto usage = [&ctx](const QString& message) -> std::optional<ProvisionOptions> {
        ctx.fail(ExitUsage, message);
        return std::nullopt;
    };
    // The first positional word is the command itself, so the template's name is what follows it.
    const QStringList words = ctx.args().positional.mid(1);
    if (words.size() != 1) return usage(QStringLiteral("provision needs one TEMPLATE.json"));
    if (!ctx.args().has(QStringLiteral("csv")))
        return usage(QStringLiteral("provision needs --csv RECORD.csv"));
    ProvisionOptions options;
    options.recordPath = ctx.args().value(QStringLiteral("csv"));
    if (options.recordPath.isEmpty()) return usage(QStringLiteral("--csv needs a file name"));
    // No usage() here: that would replace the exit code for a template that does not read.
    auto dump = ReadDumpFile(ctx, words.first());
    if (!dump) return std::nullopt;
    options.templ = std::move(*dump);
    const ConfigDump& templ = options.templ;
    // A negative model is an unknown one, so only two known models can disagree. With --force the
    // disagreement stands and --model wins below.
    if (ctx.model >= 0 && templ.model >= 0 && ctx.model != templ.model &&
        !ctx.args().has(QStringLiteral("force")))
        return usage(QStringLiteral("the template is of model %1, --model says %2; "
                                    "--force uses it anyway")
                         .arg(ModelLetter(templ.model), ModelLetter(ctx.model)));
    options.model = ctx.model >= 0 ? ctx.model : templ.model;
    if (ctx.args().has(QStringLiteral("at"))) {
        const auto at = ToolContext::LineSettingsOf(ctx.args().value(QStringLiteral("at")));
        if (!at) return usage(QStringLiteral("--at must read like \"9600 8N1\""));
        options.factory = *at;
    }
    // A parameter the template leaves out counts as having the fallback code.
    const auto code = [&templ](const char* name, int fallback) {
        const auto v = templ.value(QLatin1String(name));
        return v ? static_cast<int>(*v) : fallback;
    };
    if (ctx.args().has(QStringLiteral("first-station"))) {
        const QString t = ctx.args().value(QStringLiteral("first-station"));
        const auto n = WholeNumberIn(t, 1, 254);
        if (!n) return usage(QStringLiteral("--first-station must be 1..254"));
        options.firstStation = static_cast<int>(*n);
    }
    // Without --find, elsewhere stays empty.
    if (ctx.args().has(QStringLiteral("find"))) {
        const auto settings = LineSettingsToTry(ctx);
        if (!settings) return std::nullopt;
        options.elsewhere = *settings;
    }
    options.templateStation = code("station", FactoryStation);
    const auto newLine =
        LineOfModuleCodes(code("baud", 5), code("parity", 0), code("stop-bits", 0));
    if (!newLine)
        return usage(
            QStringLiteral("the template's line settings are not ones the PC side "
                           "can use"));
    options.newLine = *newLine;
    return options;
}

}  // namespace tq::ctl
