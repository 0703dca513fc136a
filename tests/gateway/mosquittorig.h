#pragma once

// A broker of the test's own (Debian's mosquitto) on a free port of
// 127.0.0.1, its configuration in its folder; mosquitto_pub for one message
// and mosquitto_sub as an independent subscriber.
#include <pwd.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

#include "support/childprocess.h"
#include "support/loopback.h"
#include "support/programrun.h"

namespace tq::test {

inline QString MosquittoProgram() {
    return QFile::exists(QStringLiteral("/usr/sbin/mosquitto"))
               ? QStringLiteral("/usr/sbin/mosquitto")
               : QString();
}

// Whether something accepts TCP at `port` of 127.0.0.1 within `ms`.
inline bool WaitForListener(quint16 port, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200)) return true;
        QTest::qWait(50);
    }
    return false;
}

class MosquittoRig : public ChildProcess {
public:
    MosquittoRig() : ChildProcess(5000) {}

    QString dir() const { return path(QString()); }
    QString file(const QString& name) const { return path(name); }
    quint16 port() const { return port_; }

    // `extra`: more lines of the listener (TLS, a password file).
    bool start(const QString& extra, QString* why) {
        if (MosquittoProgram().isEmpty()) {
            *why = QStringLiteral("mosquitto is not installed (scripts/setup.sh installs it)");
            return false;
        }
        for (const char* client : {"mosquitto_sub", "mosquitto_pub"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(client)).isEmpty()) {
                *why = QStringLiteral(
                    "mosquitto-clients is not installed (scripts/setup.sh installs it)");
                return false;
            }
        port_ = FreeTcpPort();
        QFile config(file(QStringLiteral("mosquitto.conf")));
        if (port_ == 0 || !config.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("no free port or no configuration file");
            return false;
        }
        // Run as root, the broker would change to its own user, who cannot
        // read the test's folder: it stays who the test is.
        const passwd* user = ::getpwuid(::getuid());
        config.write(QStringLiteral("listener %1 127.0.0.1\n"
                                    "persistence false\n"
                                    "user %2\n"
                                    "%3\n")
                         .arg(port_)
                         .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"),
                              extra.isEmpty() ? QStringLiteral("allow_anonymous true") : extra)
                         .toUtf8());
        config.close();
        return launch(MosquittoProgram(), {QStringLiteral("-c"), config.fileName()}, why) &&
               listens(why);
    }

    // Starts the broker again on the same port.
    bool restart(QString* why) { return relaunch(why) && listens(why); }

private:
    bool listens(QString* why) {
        if (WaitForListener(port_, 5000)) return true;
        *why = QStringLiteral("mosquitto did not start: ") + out() + err();
        return false;
    }

    quint16 port_ = 0;
};

// One message published with mosquitto_pub; `extra` options (QoS, TLS) last.
inline bool Publish(quint16 port, const QString& topic, const QString& payload,
                    const QStringList& extra = {}) {
    return RunProgram(QStringLiteral("mosquitto_pub"),
                      QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("-p"), QString::number(port), QStringLiteral("-t"),
                                  topic, QStringLiteral("-m"), payload} +
                          extra)
               .exitCode == 0;
}

// mosquitto_sub printing "topic payload" lines of `topics`.
class Subscriber : public ChildProcess {
public:
    bool start(quint16 port, const QStringList& topics, const QStringList& extra = {}) {
        QStringList args{QStringLiteral("-h"),  QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(port), QStringLiteral("-v"),        QStringLiteral("-q"),
                         QStringLiteral("1")};
        for (const QString& topic : topics) args << QStringLiteral("-t") << topic;
        args << QStringLiteral("-t") << QStringLiteral("probe");
        if (!launch(QStringLiteral("mosquitto_sub"), args + extra)) return false;
        // Subscribed once a probe of its own comes back.
        for (int i = 0; i < 50; ++i) {
            Publish(port, QStringLiteral("probe"), QStringLiteral("x"), extra);
            if (QTest::qWaitFor([&] { return text().contains("probe x"); }, 200)) return true;
        }
        return false;
    }

    QByteArray text() const { return out().toUtf8(); }
    // The payloads that came on `topic`, in order.
    QList<QByteArray> payloadsOf(const QString& topic) const {
        QList<QByteArray> payloads;
        const QByteArray head = topic.toUtf8() + ' ';
        for (const QByteArray& line : text().split('\n'))
            if (line.startsWith(head)) payloads.append(line.mid(head.size()));
        return payloads;
    }
};

}  // namespace tq::test
