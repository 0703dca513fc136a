#pragma once

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>

#include "support/childprocess.h"
#include "support/loopback.h"

namespace tq::test {

// ser2net (Debian's package) as a child process serving one serial device on
// two free ports of 127.0.0.1: raw TCP, and Telnet with RFC 2217. Its
// configuration and its log are files in its folder.
class Ser2NetProcess : public ChildProcess {
public:
    static QString program() {
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
             QStringLiteral("/usr/bin")});
    }

    // A port of 127.0.0.1 that nobody listens on at this moment.
    static quint16 freePort() { return FreeTcpPort(); }

    // Serves `device` (resolved to its real path: ser2net wants the
    // pseudo-terminal itself, not a link to it) with the line settings in
    // ser2net's notation ("9600n81") on each port, and waits until both listen.
    bool start(const QString& device, const QString& rawLine, const QString& rfc2217Line,
               QString* why) {
        if (program().isEmpty()) {
            *why = QStringLiteral("ser2net is not installed (scripts/setup.sh installs it)");
            return false;
        }
        const QString real = QFileInfo(device).canonicalFilePath();
        rawPort_ = freePort();
        rfc2217Port_ = freePort();
        QFile config(path(QStringLiteral("ser2net.yaml")));
        if (real.isEmpty() || rawPort_ == 0 || rfc2217Port_ == 0 ||
            !config.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("no device, no free port or no configuration file");
            return false;
        }
        config.write(QStringLiteral("connection: &raw\n"
                                    "  accepter: tcp,127.0.0.1,%1\n"
                                    "  connector: serialdev,%3,%4,local\n"
                                    "connection: &rfc2217\n"
                                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                    "  connector: serialdev,%3,%5,local\n")
                         .arg(rawPort_)
                         .arg(rfc2217Port_)
                         .arg(real, rawLine, rfc2217Line)
                         .toUtf8());
        config.close();
        return launch(program(),
                      {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"),
                       config.fileName()},
                      why) &&
               waitForListening(why, QStringLiteral("ser2net did not listen:\n"));
    }

    // Starts it again on the same ports after stop(), as a device server
    // comes back after a restart; false with the reason in `why`.
    bool restart(QString* why) {
        stop();
        return relaunch(why) &&
               waitForListening(why, QStringLiteral("ser2net did not listen again:\n"));
    }

    QString rawUrl() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort_); }
    QString rfc2217Url() const {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port_);
    }

    QString log() const { return out() + err(); }

private:
    static bool listening(quint16 port) {
        QTcpServer probe;
        return !probe.listen(QHostAddress::LocalHost, port);
    }
    // Listening shows as a port that cannot be bound again; connecting to
    // find out would open the device.
    bool waitForListening(QString* why, const QString& failure) {
        if (waitUntil([this] { return listening(rawPort_) && listening(rfc2217Port_); }, StartMs))
            return true;
        *why = failure + log();
        return false;
    }

    quint16 rawPort_ = 0;
    quint16 rfc2217Port_ = 0;
};

}  // namespace tq::test
