/*
 * Joins a simulated module to a line: bytes received on line_ go into engine_, whose replies leave
 * through line_, and module and engine both report through log(). The callbacks capture this and
 * use the members as they are when called, so the order of setting up and tearing down matters.
 */
#include "sim/demomodule.h"

#include <QRandomGenerator>
#include <QTime>
#include <cstdio>

#include "sim/demoline.h"
#include "sim/module.h"
#include "sim/slaveengine.h"

namespace tq {

DemoModule::DemoModule(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

DemoModule::~DemoModule() {
    stop();
}

void DemoModule::setLogSink(LogSink sink) {
    sink_ = std::move(sink);
}

bool DemoModule::start(QString* error) {
    // A second start replaces the running module; if the new line then fails to open, the object
    // stays stopped.
    stop();
    auto line = std::make_unique<sim::DemoLine>(clock_);
    if (!line->open(error)) return false;
    sim::ModuleSetup setup;
    // The bound is exclusive, so the ID is 0 to 65535 and the cast loses nothing.
    setup.hardwareId = static_cast<quint16>(QRandomGenerator::global()->bounded(65536));
    module_ = std::make_unique<sim::Module>(clock_, setup);
    module_->setEventSink([this](const QString& text) { log(text); });
    line_ = std::move(line);
    engine_ = std::make_unique<sim::SlaveEngine>(
        *module_, clock_, [this](const QByteArray& bytes) { line_->write(bytes); });
    engine_->setLogSink([this](const QString& text) { log(text); });
    line_->setReceiver([this](const QByteArray& bytes) { engine_->receive(bytes); });
    log(QStringLiteral("demo module %1, hardware ID %2, %3 at %4")
            .arg(sim::ModelName(module_->model()))
            .arg(module_->hardwareId())
            .arg(sim::DescribeSerial(module_->lineSettings()), line_->path()));
    return true;
}

// The line goes first because its receiver calls into engine_; the engine goes before the module
// it was built on.
void DemoModule::stop() {
    line_.reset();
    engine_.reset();
    module_.reset();
}

bool DemoModule::isRunning() const {
    return line_ && line_->isOpen();
}

QString DemoModule::portPath() const {
    return line_ ? line_->path() : QString();
}

void DemoModule::log(const QString& line) const {
    if (sink_) {
        sink_(line);
        return;
    }
    const QString stamped =
        QStringLiteral("tq7420-sim %1 %2\n")
            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")), line);
    std::fputs(stamped.toLocal8Bit().constData(), stderr);
}

}  // namespace tq
