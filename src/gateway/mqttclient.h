#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "gateway/gatewayconfig.h"
#include "gateway/mqttdocuments.h"
#include "platform/clock.h"

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

namespace tq::gateway {

// Files the MQTT connection reads: a relative name is one of systemd's
// credentials (LoadCredential= puts them in $CREDENTIALS_DIRECTORY, the one
// place a DynamicUser service can read a secret from); else as given.
QString CredentialPath(const QString& name);
// The password of a password file: its first line. A file that the group or
// others may read is refused, as is one that does not read.
std::optional<QString> ReadPasswordFile(const QString& path, QString* error);
// Why a private key file must not be used (others may read it), or nothing.
std::optional<QString> KeyFileProblem(const QString& path);
// Why the connection would refuse the files of `config`, each as the run
// says it: the password file (its mode, its first line read), and with TLS
// the CA file, the certificate and the key (each there and readable, the
// key's mode). A credential's name (a relative one) can only be looked up
// where $CREDENTIALS_DIRECTORY is set; elsewhere (--check-config from a
// shell) it goes to `unchecked` instead.
QStringList MqttFileProblems(const MqttConfig& config, QStringList* unchecked = nullptr);

// The connection to the broker through libmosquitto, meant to live on a
// thread of its own: its connect blocks (name lookup, TCP, TLS), so nothing
// else may wait on it. Its event loop drives the library through socket
// notifiers. A connection that fails, is refused or is lost is tried again
// after 1 s, then twice as long each time up to 30 s; each kind of problem
// is logged once until a connection succeeds. The last will "offline" and
// the "online" of every connect go, retained, to the status topic.
//
// Every member is called on the client's own thread (queued from others).
class MqttClient : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 30000;
    // How long a broker may take to answer CONNECT before the connection
    // counts as failed.
    static constexpr int ConnackTimeoutMs = 10000;
    // The library's housekeeping (keepalive pings, retries of unacknowledged
    // messages) runs at this period.
    static constexpr int HousekeepingMs = 1000;
    // A handshake of the client's own that tells why TLS failed waits this
    // long at most.
    static constexpr int TlsProbeMs = 5000;
    // A stop waits this long at most for the broker to acknowledge what was
    // published before it.
    static constexpr int StopFlushMs = 2000;

    MqttClient(MqttConfig config, QString statusTopic, Clock& clock, QObject* parent = nullptr);
    ~MqttClient() override;

    // Also listens on `filter` once connected (the command topics); before start().
    void setSubscription(const QString& filter) { subscription_ = filter; }

    // Reads the credentials and makes the first connect; a credential that
    // is refused is logged and nothing connects.
    void start();
    // "offline" on the status topic (or, with `clearStatus`, its retained
    // message taken away), a clean disconnect, and everything let go on this
    // thread; then stopped().
    void stop(bool clearStatus = false);
    // Sends a message when connected; `tag` other than 0 comes back in
    // delivered() once the broker has it (its PUBACK or PUBCOMP; at QoS 0
    // once written). A message given while disconnected is not sent.
    void publish(quint64 tag, const MqttMessage& message);

    bool isConnected() const { return connected_; }
    QString brokerText() const;

signals:
    void connectedChanged(bool connected);
    void delivered(quint64 tag);
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    // A line of the service's log, priority as syslog's.
    void logLine(int priority, const QString& text);
    void stopped();

private:
    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onPublish(struct mosquitto*, void* self, int mid);
    static void onMessage(struct mosquitto*, void* self, const mosquitto_message* message);

    bool prepare();
    void attempt();
    void watchSocket();
    void unwatchSocket();
    void readable();
    void writable();
    void housekeeping();
    void updateWriteInterest();
    void checkResult(int rc);
    void lose(const QString& reason);
    void retryLater();
    void problem(int priority, const QString& text);
    // Why the connection failed in a plant's words, where a handshake of
    // the client's own tells more than the library: TLS that failed, or TLS
    // answering a plain connect. Empty when it tells nothing.
    QString tlsReason(bool handshakeFailed) const;

    MqttConfig config_;
    QString statusTopic_;
    QString subscription_;
    Clock& clock_;
    struct mosquitto* mosq_ = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::unique_ptr<Timer> retryTimer_;
    std::unique_ptr<Timer> housekeepingTimer_;
    QHash<int, quint64> tags_;  // message id -> tag, while unacknowledged
    QSet<int> unacknowledged_;  // every message id of QoS 1 or 2 on its way
    bool started_ = false;
    bool everAttempted_ = false;
    bool socketOpen_ = false;
    bool connected_ = false;
    bool stopping_ = false;
    quint32 attemptAt_ = 0;
    int nextRetryMs_ = FirstRetryMs;
    QString lastProblem_;
    QString refusal_;  // set by a CONNACK that refused
    // MQTT 5 unless the broker refuses it: then 3.1.1, at once (downgrade_).
    int protocol_ = 5;
    bool downgrade_ = false;
};

}  // namespace tq::gateway
