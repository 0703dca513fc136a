#include "sim/quitonsignal.h"

#include <QCoreApplication>

#include "platform/terminationsignal.h"

namespace tq::sim {

void QuitOnTerminationSignals() {
    TerminationSignal& signal = TerminationSignal::instance();
    signal.install();
    QObject::connect(&signal, &TerminationSignal::requested, QCoreApplication::instance(),
                     [] { QCoreApplication::quit(); });
}

}  // namespace tq::sim
