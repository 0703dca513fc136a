#pragma once

#include <signal.h>

#include <QFile>
#include <QString>

#include "support/childprocess.h"

#ifndef TQ7420_GATEWAY_PATH
#error "TQ7420_GATEWAY_PATH must name the built gateway"
#endif

namespace tq::test {

// The gateway as a child process on a configuration of the test's own, in its
// folder that also holds its state directory (path("state")). Started again
// after a kill, it finds the same file and folder, as a service restarted by
// systemd would; what a run logs is added to what the runs before logged.
class GatewayProcess : public ChildProcess {
public:
    GatewayProcess() : ChildProcess(5000) {}

    bool start(const QString& config, QString* why) {
        if (!writeConfig(config)) {
            *why = QStringLiteral("no configuration file");
            return false;
        }
        how_.appendOutput = true;
        return launch(QStringLiteral(TQ7420_GATEWAY_PATH),
                      {QStringLiteral("--config"), configPath()}, why, how_);
    }
    // For the next start: its open files, as systemd's LimitNOFILE= would
    // set them, and a variable of its environment.
    void setFileLimit(rlim_t files) { how_.fileLimit = files; }
    void setEnvironmentValue(const QString& name, const QString& value) {
        how_.environment.insert(name, value);
    }
    // Starts it once more on the configuration already written.
    bool startAgain(QString* why) { return relaunch(why); }
    // Writes `config` over its file and sends SIGHUP, as systemctl reload does.
    bool reload(const QString& config) { return writeConfig(config) && signal(SIGHUP); }
    // What it has logged: its standard error.
    QString log() const { return err(); }

private:
    Launch how_;
    QString configPath() const { return path(QStringLiteral("gateway.toml")); }
    bool writeConfig(const QString& config) const {
        QFile file(configPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(config.toUtf8()) >= 0;
    }
};

}  // namespace tq::test
