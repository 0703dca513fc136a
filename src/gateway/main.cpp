// tq7420-gateway: every module on every line polled, as a service.
#include <QCoreApplication>
#include <QTextStream>

#include "gateway/gatewayservice.h"
#include "gateway/linelibraries.h"
#include "gateway/servicecommandline.h"
#include "gateway/servicelog.h"
#include "gateway/servicesignals.h"
#include "gateway/systemdnotifier.h"
#include "platform/appinfo.h"
#include "platform/systemclock.h"

using namespace tq::gateway;

int main(int argc, char* argv[]) {
    // Qt's own poll loop rather than GLib's: each line wakes the loop twice a
    // transaction, and GLib's every turn walks all its sources and wakes
    // itself once more whenever a watch changes. One already chosen by
    // QT_NO_GLIB is left as it is.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tq7420-gateway"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const ServiceCommandLine line = ParseServiceCommandLine(QCoreApplication::arguments().mid(1));
    if (!line.error.isEmpty()) {
        err << "tq7420-gateway: " << line.error << "\nTry tq7420-gateway --help.\n";
        return ExitInvalid;
    }
    switch (line.mode) {
        case ServiceCommandLine::Mode::Help:
            out << ServiceHelp();
            return ExitClean;
        case ServiceCommandLine::Mode::Version:
            out << "tq7420-gateway " << tq::ProgramVersion() << "\n";
            return ExitClean;
        case ServiceCommandLine::Mode::CheckConfig:
            return CheckConfig(line.configPath, out, err);
        case ServiceCommandLine::Mode::Run:
            break;
    }

    tq::SystemClock clock;
    SystemdNotifier notifier;
    ServiceLog log;
    ServiceSignals serviceSignals;
    if (!serviceSignals.install()) log.warning(QStringLiteral("cannot catch SIGHUP and SIGTERM"));
    GatewayService service(
        clock, [&clock](const LineConfig& l) { return LineLibraryFor(l, clock); }, notifier, log);
    QObject::connect(&serviceSignals, &ServiceSignals::reloadRequested, &service,
                     &GatewayService::reload);
    QObject::connect(&serviceSignals, &ServiceSignals::stopRequested, &service,
                     &GatewayService::stop);
    QObject::connect(&service, &GatewayService::finished, &app, &QCoreApplication::exit);
    if (const std::optional<int> failed = service.start(line.configPath, line.trace)) {
        notifier.notify("STOPPING=1");
        return *failed;
    }
    return QCoreApplication::exec();
}
