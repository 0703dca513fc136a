#pragma once

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#ifndef TQ7420_GATEWAY_PATH
#error "TQ7420_GATEWAY_PATH must name the built gateway"
#endif

namespace tq::test {

// The gateway as a child process on a configuration of the test's own, in a
// temporary folder that also holds its state directory (path("state")) and
// its log. Started again after a kill, it finds the same file and folder, as
// a service restarted by systemd would.
class GatewayProcess {
public:
    GatewayProcess() = default;
    ~GatewayProcess() { stop(); }
    GatewayProcess(const GatewayProcess&) = delete;
    GatewayProcess& operator=(const GatewayProcess&) = delete;

    bool start(const QString& config, QString* why) {
        QFile file(configPath());
        if (!file.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("no configuration file");
            return false;
        }
        file.write(config.toUtf8());
        file.close();
        return startAgain(why);
    }
    // Starts it once more on the configuration already written.
    bool startAgain(QString* why) {
        process_.setProgram(QStringLiteral(TQ7420_GATEWAY_PATH));
        process_.setArguments({QStringLiteral("--config"), configPath()});
        // Appended: a restart keeps what the earlier run logged.
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("gateway.log")),
                                       QIODevice::Append);
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("gateway.err")),
                                      QIODevice::Append);
        process_.start();
        if (!process_.waitForStarted(5000)) {
            *why = QStringLiteral("the gateway did not start: ") + process_.errorString();
            return false;
        }
        return true;
    }
    // SIGTERM, the service's clean stop; SIGKILL when that takes too long.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) kill();
    }
    // SIGKILL to this child only: no clean point, no goodbye to the broker.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Writes `config` over its file and sends SIGHUP, as systemctl reload does.
    bool reload(const QString& config) {
        QFile file(configPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        file.write(config.toUtf8());
        file.close();
        return isRunning() && ::kill(pid_t(process_.processId()), SIGHUP) == 0;
    }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 pid() const { return process_.processId(); }
    // Whether its last run ended by itself with exit code 0.
    bool endedCleanly() const {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString log() const {
        QFile file(dir_.filePath(QStringLiteral("gateway.err")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString configPath() const { return dir_.filePath(QStringLiteral("gateway.toml")); }

    QTemporaryDir dir_;
    QProcess process_;
};

}  // namespace tq::test
