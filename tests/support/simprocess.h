#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "support/childprocess.h"

#ifndef TQ7420_SIM_PATH
#error "TQ7420_SIM_PATH must name the built simulator"
#endif

namespace tq::test {

// tq7420-sim as a child process, its line linked in its own folder.
class SimProcess : public ChildProcess {
public:
    SimProcess() : link_(path(QStringLiteral("line"))) {}
    // On a link path of its own choosing: a second simulator taking over the
    // line of one that has stopped.
    explicit SimProcess(const QString& link) : link_(link) {}

    // Starts it with `--link` to its link path (unless `extra` names a
    // `--device` or `--listen`) and waits until it has said where its line is.
    bool start(const QStringList& extra = {}, QString* why = nullptr) {
        QString ignored;
        if (!why) why = &ignored;
        const bool device = extra.contains(QStringLiteral("--device")) ||
                            extra.contains(QStringLiteral("--listen"));
        if (!launch(QStringLiteral(TQ7420_SIM_PATH),
                    device ? extra : QStringList{QStringLiteral("--link"), link_} + extra, why))
            return false;
        const QString printed =
            device ? QStringLiteral("line at") : QStringLiteral("line at ") + link_;
        if (waitUntil([&] { return log().contains(printed); }, StartMs, 10)) return true;
        *why = QStringLiteral("the simulator did not link its line:\n") + log();
        return false;
    }

    // What it has printed so far, standard output then standard error.
    QString log() const { return out() + err(); }
    // Requests the module has heard, or refused as not understood.
    int requestsHeard() const {
        const QString printed = log();
        return static_cast<int>(printed.count(QLatin1String(" RX ")) +
                                printed.count(QLatin1String("not understood")));
    }
    const QString& link() const { return link_; }
    // Where the line is, as the simulator printed it: the link, the device,
    // or "tcp://HOST:PORT" under --listen.
    QString lineAddress() const {
        static const QRegularExpression at(QStringLiteral("line at (\\S+)"));
        return at.match(log()).captured(1);
    }

private:
    QString link_;
};

}  // namespace tq::test
