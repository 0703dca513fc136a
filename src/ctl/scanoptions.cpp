#include "ctl/scanoptions.h"

#include "ctl/exitcodes.h"
#include "ctl/scanner.h"
#include "ctl/toolcontext.h"
#include "link/linetiming.h"

namespace tq::ctl {

namespace {

// A scan waits only as long as each reply needs at its rate: the line time
// of probe and reply, and this much for the module and the adapter.
constexpr int kScanAllowanceMs = 50;
constexpr int kProbeLength = 8;
constexpr int kProbeReplyLength = 15;

std::optional<QList<qint32>> BaudList(ToolContext& ctx) {
    QList<qint32> bauds;
    if (!ctx.args().has(QStringLiteral("bauds"))) {
        for (const QString& text : BaudTextsOnPc()) bauds << text.toInt();
        return bauds;
    }
    for (const QString& piece : ctx.args().value(QStringLiteral("bauds")).split(QLatin1Char(','))) {
        const auto baud = ToolContext::BaudOf(piece);
        if (!baud || !BaudTextsOnPc().contains(QString::number(*baud))) {
            ctx.fail(ExitUsage, QStringLiteral("--bauds: '%1' is not a module rate the PC has (%2)")
                                    .arg(piece, BaudTextsOnPc().join(QLatin1Char(','))));
            return std::nullopt;
        }
        bauds << *baud;
    }
    return bauds;
}

std::optional<QList<int>> ParityList(ToolContext& ctx) {
    if (!ctx.args().has(QStringLiteral("parities"))) return QList<int>{0, 2, 1};
    QList<int> parities;
    for (const QString& piece :
         ctx.args().value(QStringLiteral("parities")).split(QLatin1Char(','))) {
        const auto parity = ToolContext::ParityOf(piece);
        if (!parity) {
            ctx.fail(ExitUsage,
                     QStringLiteral("--parities: '%1' is not none, odd or even").arg(piece));
            return std::nullopt;
        }
        parities << *parity;
    }
    return parities;
}

}  // namespace

std::optional<QList<LineSettings>> LineSettingsToTry(ToolContext& ctx) {
    const auto bauds = BaudList(ctx);
    if (!bauds) return std::nullopt;
    const auto parities = ParityList(ctx);
    if (!parities) return std::nullopt;
    QList<LineSettings> settings;
    for (qint32 baud : *bauds)
        for (int parity : *parities) settings.append({baud, parity, ctx.line.stopBits});
    return settings;
}

TransactionOptions ProbeOptions(const ToolContext& ctx, qint32 baud) {
    TransactionOptions options = ctx.transactions;
    if (!ctx.args().has(QStringLiteral("retries"))) options.retries = 0;
    if (options.firstByteTimeoutMs == 0)
        options.firstByteTimeoutMs =
            LineTiming::FirstByteTimeoutMs(kProbeLength, kProbeReplyLength, baud) -
            LineTiming::ReplyAllowanceMs + kScanAllowanceMs;
    return options;
}

}  // namespace tq::ctl
