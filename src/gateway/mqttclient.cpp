/*
 * Holds one connection to an MQTT broker through libmosquitto, driven from a Qt event loop instead
 * of the library's own thread. Socket notifiers and a housekeeping timer call the library's loop
 * functions, and its callbacks run inside those calls; each result goes to checkResult(), which
 * hands a failure to lose(), and that sets a timer for the next attempt(). Message ids link a
 * publish to its acknowledgement. The free functions check password, key and certificate files,
 * and prepare() applies the same checks before the first connect. start() comes first, and stop()
 * ends the client for good.
 */
#include "gateway/mqttclient.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "gateway/tlsprobe.h"
#include "platform/filereading.h"

namespace tq::gateway {

namespace {

constexpr qint64 SecretFileLimit = 64 * 1024;

// What the mode of `path` lets others than its owner do, or why it cannot be asked.
std::optional<QString> ModeProblem(const QString& path, mode_t forbidden, const char* who) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // One forbidden bit is enough to refuse. The advice follows the mask: one that includes the
    // group's read bit gives "600", one for others only gives "o-rwx".
    if (st.st_mode & forbidden)
        return QStringLiteral("%1 may be read by %2: refused (chmod %3 it)")
            .arg(path, QString::fromLatin1(who),
                 forbidden & S_IRGRP ? QStringLiteral("600") : QStringLiteral("o-rwx"));
    return std::nullopt;
}

// The library must be initialised before its other functions are used, and only once however many
// clients are made on whatever threads.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A null array stands for a file that is not set, and OrNull() turns it into the null pointer that
// the library takes as absent. An empty array that is not null would be handed over as a file
// name.
QByteArray Utf8OrNull(const QString& text) {
    return text.isEmpty() ? QByteArray() : text.toUtf8();
}

const char* OrNull(const QByteArray& bytes) {
    return bytes.isNull() ? nullptr : bytes.constData();
}

}  // namespace

// An absolute or empty name is returned as it is. With CREDENTIALS_DIRECTORY=/run/cred the name
// "pw" becomes /run/cred/pw; without the variable it stays "pw", relative to the working
// directory.
QString CredentialPath(const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    return credentials.isEmpty() ? name : QDir(credentials).filePath(name);
}

// `error` must not be null, since it is written without a test. An empty file yields an empty
// password, which is not the same as the nullopt of a failure.
std::optional<QString> ReadPasswordFile(const QString& path, QString* error) {
    if (auto problem = ModeProblem(path, S_IRGRP | S_IROTH, "its group or others")) {
        *error = QStringLiteral("the password file %1").arg(*problem);
        return std::nullopt;
    }
    FileProblem problem;
    const auto text = ReadBoundedFile(path, SecretFileLimit, &problem);
    if (!text) {
        *error = QStringLiteral("the password file %1").arg(problem.text());
        return std::nullopt;
    }
    // Only the first line counts, without its line end: "abc\r\ndef" gives "abc", and a file with
    // no newline is taken whole.
    QByteArray first = text->left(text->indexOf('\n') < 0 ? text->size() : text->indexOf('\n'));
    if (first.endsWith('\r')) first.chop(1);
    return QString::fromUtf8(first);
}

// Less strict than for a password file: a key of mode 640 passes here and one of 644 does not,
// while a password file is refused with either.
std::optional<QString> KeyFileProblem(const QString& path) {
    if (auto problem = ModeProblem(path, S_IROTH, "others"))
        return QStringLiteral("the key file %1").arg(*problem);
    return std::nullopt;
}

namespace {

// Why a file that must be read is not: it is not there, or may not be read.
std::optional<QString> UnreadableFile(const QString& what, const QString& path) {
    // Opening is the whole test: the content is not looked at, and the file closes again when this
    // returns.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QStringLiteral("the %1 %2: %3").arg(what, path, file.errorString());
}

}  // namespace

// `unchecked` may be null, as in the call from prepare(); a credential that cannot be looked up is
// then passed over without a word.
QStringList MqttFileProblems(const MqttConfig& config, QStringList* unchecked) {
    QStringList problems;
    const bool credentials = qEnvironmentVariableIsSet("CREDENTIALS_DIRECTORY");
    // The path of a file, or nothing when it is a credential out of reach.
    const auto where = [&](const QString& name, const char* key) -> std::optional<QString> {
        if (name.isEmpty()) return std::nullopt;
        if (!QDir::isAbsolutePath(name) && !credentials) {
            if (unchecked)
                *unchecked << QStringLiteral(
                                  "%1 \"%2\" is a credential of the service "
                                  "(LoadCredential=), read from "
                                  "$CREDENTIALS_DIRECTORY when it runs")
                                  .arg(QLatin1String(key), name);
            return std::nullopt;
        }
        return CredentialPath(name);
    };
    // The password file matters only together with a user name, as in prepare(), which reads it
    // under the same condition.
    if (!config.username.isEmpty())
        if (const auto path = where(config.passwordFile, "password_file")) {
            QString error;
            if (!ReadPasswordFile(*path, &error)) problems << error;
        }
    if (!config.tls) return problems;
    if (const auto path = where(config.caFile, "ca_file"))
        if (auto problem = UnreadableFile(QStringLiteral("CA file"), *path)) problems << *problem;
    if (const auto path = where(config.certFile, "cert_file"))
        if (auto problem = UnreadableFile(QStringLiteral("certificate file"), *path))
            problems << *problem;
    if (const auto path = where(config.keyFile, "key_file")) {
        // One line at most for the key file: whether it can be read is asked only once its mode
        // has passed.
        if (auto problem = KeyFileProblem(*path))
            problems << *problem;
        else if (auto unreadable = UnreadableFile(QStringLiteral("key file"), *path))
            problems << *unreadable;
    }
    return problems;
}

MqttClient::MqttClient(MqttConfig config, QString statusTopic, Clock& clock, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      statusTopic_(std::move(statusTopic)),
      clock_(clock) {
    InitLibrary();
}

// The notifiers go first, because destroying the client closes the descriptor they watch.
MqttClient::~MqttClient() {
    unwatchSocket();
    if (mosq_) mosquitto_destroy(mosq_);
}

QString MqttClient::brokerText() const {
    return QStringLiteral("%1:%2").arg(config_.host).arg(config_.port);
}

void MqttClient::problem(int priority, const QString& text) {
    // One line per kind of problem, not one per retry of a long outage.
    if (text == lastProblem_) return;
    // onConnect() clears this, so the same problem is logged again if it returns after a
    // connection that worked.
    lastProblem_ = text;
    emit logLine(priority, text);
}

// Makes and configures the library's client; start() calls it once. After a false, start() neither
// attempts a connection nor sets a retry, and a mosq_ already made is left for stop() or the
// destructor to destroy.
bool MqttClient::prepare() {
    const QByteArray clientId = config_.clientId.toUtf8();
    // `true` asks for a clean session, so the broker keeps no subscription between connections.
    // `this` is the pointer that the static callbacks get back as `self`.
    mosq_ = mosquitto_new(clientId.constData(), true, this);
    if (!mosq_) {
        emit logLine(3, QStringLiteral("mqtt: the client cannot be made: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
    mosquitto_connect_callback_set(mosq_, &MqttClient::onConnect);
    mosquitto_publish_callback_set(mosq_, &MqttClient::onPublish);
    mosquitto_message_callback_set(mosq_, &MqttClient::onMessage);

    auto refuse = [&](const QString& why) {
        emit logLine(
            3,
            QStringLiteral("mqtt: %1; no connection to the broker at %2").arg(why, brokerText()));
        return false;
    };
    // The same checks as --check-config makes, said the same way.
    if (const QStringList problems = MqttFileProblems(config_); !problems.isEmpty())
        return refuse(problems.first());
    if (!config_.username.isEmpty()) {
        // The optional keeps two cases apart: no password file gives the library a null pointer,
        // an empty password gives it an empty string.
        std::optional<QString> password;
        if (!config_.passwordFile.isEmpty()) {
            QString error;
            password = ReadPasswordFile(CredentialPath(config_.passwordFile), &error);
            if (!password) return refuse(error);
        }
        const QByteArray user = config_.username.toUtf8();
        const QByteArray secret = password ? password->toUtf8() : QByteArray();
        if (mosquitto_username_pw_set(mosq_, user.constData(),
                                      password ? secret.constData() : nullptr) != MOSQ_ERR_SUCCESS)
            return refuse(QStringLiteral("the user name is refused by the library"));
    }
    if (config_.tls) {
        const QString keyFile = CredentialPath(config_.keyFile);
        // MqttFileProblems() passes over a relative name when CREDENTIALS_DIRECTORY is not set,
        // yet such a name is still used here, relative to the working directory, so its mode is
        // asked again.
        if (!keyFile.isEmpty())
            if (auto problem = KeyFileProblem(keyFile)) return refuse(*problem);
        const QByteArray ca = Utf8OrNull(CredentialPath(config_.caFile));
        const QByteArray cert = Utf8OrNull(CredentialPath(config_.certFile));
        const QByteArray key = Utf8OrNull(keyFile);
        // Without a CA file the system's authorities vouch for the broker.
        const int rc =
            mosquitto_tls_set(mosq_, OrNull(ca), ca.isNull() ? "/etc/ssl/certs" : nullptr,
                              OrNull(cert), OrNull(key), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return refuse(QStringLiteral("the TLS files are refused: %1")
                              .arg(QString::fromUtf8(mosquitto_strerror(rc))));
        // The broker's certificate and its host name are always checked.
        mosquitto_tls_opts_set(mosq_, 1 /* SSL_VERIFY_PEER */, nullptr, nullptr);
        mosquitto_tls_insecure_set(mosq_, false);
    }
    const QByteArray status = statusTopic_.toUtf8();
    // The will travels inside the CONNECT packet, so it must be set before the first attempt. The
    // broker publishes these 7 bytes, retained and with QoS 1, when the connection ends without a
    // DISCONNECT.
    mosquitto_will_set(mosq_, status.constData(), 7, "offline", 1, true);
    return true;
}

void MqttClient::start() {
    if (started_) return;
    started_ = true;
    // The timers are made here and not in the constructor, so that they are created on the thread
    // that runs start(), after the object was moved to it.
    retryTimer_ = clock_.createTimer();
    connect(retryTimer_.get(), &Timer::tick, this, [this] {
        // Stopped before the attempt, because a failed attempt() starts this timer again through
        // retryLater(); stopping it afterwards would cancel that retry.
        retryTimer_->stop();
        attempt();
    });
    housekeepingTimer_ = clock_.createTimer();
    housekeepingTimer_->setInterval(HousekeepingMs);
    connect(housekeepingTimer_.get(), &Timer::tick, this, &MqttClient::housekeeping);
    if (!prepare()) return;
    attempt();
}

void MqttClient::attempt() {
    if (stopping_ || !mosq_) return;
    const QByteArray host = config_.host.toUtf8();
    // Blocks this thread for the name lookup, the TCP connect and the TLS
    // handshake; the CONNACK comes later through the socket.
    errno = 0;
    // The first call gives the library the host, port and keepalive; a reconnect uses them again.
    const int rc = everAttempted_ ? mosquitto_reconnect(mosq_)
                                  : mosquitto_connect(mosq_, host.constData(), config_.port,
                                                      config_.keepaliveS);
    everAttempted_ = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        // Saved before anything else runs, since later calls may overwrite errno.
        const int error = errno;
        QString why = rc == MOSQ_ERR_TLS ? tlsReason(true) : QString();
        if (why.isEmpty())
            why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(error))
                                       : QString::fromUtf8(mosquitto_strerror(rc));
        problem(
            4,
            QStringLiteral("mqtt: no connection to the broker at %1: %2").arg(brokerText(), why));
        retryLater();
        return;
    }
    // The CONNACK is still to come, so connected_ stays false; housekeeping() measures its wait
    // from this tick. The refusal is cleared so that an earlier one is not given as the reason for
    // a new loss.
    attemptAt_ = clock_.tickCount();
    refusal_.clear();
    watchSocket();
    housekeepingTimer_->start();
}

// Each connection has a descriptor of its own, so the notifiers are made anew for each.
void MqttClient::watchSocket() {
    unwatchSocket();
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0) return;
    socketOpen_ = true;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::readable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::writable);
    updateWriteInterest();
}

void MqttClient::unwatchSocket() {
    readNotifier_.reset();
    writeNotifier_.reset();
    socketOpen_ = false;
}

// A socket is writable nearly all the time, so a write notifier left on with nothing to send would
// keep the event loop spinning. It is on only while the library holds unsent bytes.
void MqttClient::updateWriteInterest() {
    if (writeNotifier_) writeNotifier_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttClient::readable() {
    // onConnect(), onPublish() and onMessage() run inside this call, so what they set, refusal_
    // for one, is in place when checkResult() looks.
    checkResult(mosquitto_loop_read(mosq_, 1));
}

void MqttClient::writable() {
    checkResult(mosquitto_loop_write(mosq_, 1));
}

void MqttClient::housekeeping() {
    if (!socketOpen_) return;
    // Without this limit a broker that accepts the connection but never answers would hold the
    // client here with no retry.
    if (!connected_ && elapsedTicks(attemptAt_, clock_.tickCount()) >= quint32(ConnackTimeoutMs)) {
        lose(QStringLiteral("no answer to CONNECT within %1 s").arg(ConnackTimeoutMs / 1000));
        return;
    }
    // The library sends its keepalive pings from this call and notices when their answers fail to
    // come.
    checkResult(mosquitto_loop_misc(mosq_));
}

void MqttClient::checkResult(int rc) {
    if (!socketOpen_) return;
    if (rc == MOSQ_ERR_SUCCESS) {
        updateWriteInterest();
        return;
    }
    // A refusal noted by onConnect() says more than the error of the read that follows it, so it
    // goes first.
    if (!refusal_.isEmpty()) {
        lose(refusal_);
        return;
    }
    // Taken before tlsReason(), whose probe makes calls of its own that may change errno.
    const int error = errno;
    // The TLS handshake goes on in the socket's reads and writes after the
    // connect: its failure comes here.
    // A plain CONNECT that the broker drops unanswered: a port of TLS?
    if (!connected_)
        if (const QString why = tlsReason(rc == MOSQ_ERR_TLS); !why.isEmpty()) return lose(why);
    lose(rc == MOSQ_ERR_ERRNO && error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                            : QString::fromUtf8(mosquitto_strerror(rc)));
}

// An empty result means there is nothing better to say than the library's own text. With TLS
// configured, only a failed handshake is probed, and a probe that gets through explains nothing.
// Without TLS, the question is whether the port answers to TLS after all.
QString MqttClient::tlsReason(bool handshakeFailed) const {
    if (handshakeFailed && config_.tls) {
        const TlsProbe probe =
            ProbeTls(config_.host, config_.port, CredentialPath(config_.caFile), true, TlsProbeMs);
        return probe.result == TlsProbe::Result::Encrypted ? QString() : probe.reason;
    }
    if (handshakeFailed || config_.tls) return {};
    // A plain CONNECT that a TLS port drops.
    const TlsProbe probe = ProbeTls(config_.host, config_.port, {}, false, TlsProbeMs);
    return probe.result == TlsProbe::Result::Encrypted
               ? QStringLiteral("it speaks TLS on that port: the url wants mqtts://")
               : QString();
}

// The one way out of a connection that fails after attempt() has opened it. The state is reset
// before any signal is emitted, and the next attempt is left to the retry timer.
void MqttClient::lose(const QString& reason) {
    unwatchSocket();
    housekeepingTimer_->stop();
    tags_.clear();  // their acknowledgements will not come; the queue sends them again
    unacknowledged_.clear();
    const bool wasConnected = connected_;
    connected_ = false;
    // Set by onConnect() on a refused version 5, so the connection never counted as made and
    // connectedChanged is not due. protocol_ then stays at 3.1.1 for later attempts.
    if (downgrade_) {
        // MQTT 3.1.1 at once, without the backoff of a failure.
        downgrade_ = false;
        refusal_.clear();
        protocol_ = MQTT_PROTOCOL_V311;
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
        emit logLine(4, QStringLiteral("mqtt: the broker at %1 speaks MQTT 3.1.1, not 5: there a "
                                       "retained set/ message published while the gateway is "
                                       "connected comes without its retain flag and is run")
                            .arg(brokerText()));
        // The timer lets the slot that led here return before a new connection is opened.
        retryTimer_->setInterval(0);
        retryTimer_->start();
        return;
    }
    if (!refusal_.isEmpty())
        problem(3, refusal_);
    else if (wasConnected)
        problem(4, QStringLiteral("mqtt: lost the broker at %1: %2").arg(brokerText(), reason));
    else
        problem(4, QStringLiteral("mqtt: no connection to the broker at %1: %2")
                       .arg(brokerText(), reason));
    // Sent only if there was a connection, so a row of failed attempts does not repeat it.
    if (wasConnected) emit connectedChanged(false);
    retryLater();
}

void MqttClient::retryLater() {
    if (stopping_) return;
    retryTimer_->setInterval(nextRetryMs_);
    retryTimer_->start();
    // Each wait is double the one before, up to LongestRetryMs: 1000 ms would be followed by 2000
    // and 4000. A connection that succeeds goes back to FirstRetryMs.
    nextRetryMs_ = qMin(nextRetryMs_ * 2, LongestRetryMs);
}

void MqttClient::onConnect(struct mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    const bool v5 = client->protocol_ == MQTT_PROTOCOL_V5;
    if (rc != 0) {
        // Refused: the read that brought the CONNACK fails next and closes.
        // A broker of MQTT 3.1.1 refuses version 5 (libmosquitto gives its
        // refusal as version 5's code).
        if (v5 && (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION || rc == 1)) {
            // Only noted here, inside the library's callback; lose() makes the switch once the
            // read has returned. With protocol_ at 3.1.1 `v5` is false, so this branch cannot be
            // taken again and again.
            client->downgrade_ = true;
            client->refusal_ = QStringLiteral("MQTT 5 refused");
            return;
        }
        // The two versions number their refusals differently: in 3.1.1, 4 is a bad user name or
        // password and 5 is not authorized.
        const bool credentials =
            v5 ? rc == MQTT_RC_BAD_USERNAME_OR_PASSWORD || rc == MQTT_RC_NOT_AUTHORIZED
               : rc == 4 || rc == 5;
        if (credentials && !client->config_.username.isEmpty())
            client->refusal_ = QStringLiteral(
                                   "mqtt: the broker at %1 refused the user %2: "
                                   "bad user name or password")
                                   .arg(client->brokerText(), client->config_.username);
        else
            client->refusal_ = QStringLiteral("mqtt: the broker at %1 refused the connection: %2")
                                   .arg(client->brokerText(),
                                        QString::fromUtf8(v5 ? mosquitto_reason_string(rc)
                                                             : mosquitto_connack_string(rc)));
        return;
    }
    client->connected_ = true;
    client->nextRetryMs_ = FirstRetryMs;
    client->lastProblem_.clear();
    emit client->logLine(6, QStringLiteral("mqtt: connected to the broker at %1 as %2")
                                .arg(client->brokerText(), client->config_.clientId));
    const QByteArray status = client->statusTopic_.toUtf8();
    // Takes the place of the retained "offline" that the will or an earlier stop left. No message
    // id is asked for, so onPublish() finds no tag for its acknowledgement and emits nothing.
    mosquitto_publish(client->mosq_, nullptr, status.constData(), 6, "online", 1, true);
    // Needed after each connect, because a clean session starts without subscriptions.
    if (!client->subscription_.isEmpty()) {
        const QByteArray filter = client->subscription_.toUtf8();
        // Version 5 hands a message over with the retain flag its publisher
        // set, so that a retained command published while connected is told
        // apart; a broker of 3.1.1 clears the flag of every message but those
        // it holds when the subscription is made.
        if (v5)
            mosquitto_subscribe_v5(client->mosq_, nullptr, filter.constData(), 1,
                                   MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
        else
            mosquitto_subscribe(client->mosq_, nullptr, filter.constData(), 1);
    }
    emit client->connectedChanged(true);
}

void MqttClient::onPublish(struct mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    client->unacknowledged_.remove(mid);
    // An id without an entry gives 0, the same value as a message published without a tag, and
    // then no one is told.
    const quint64 tag = client->tags_.take(mid);
    if (tag != 0) emit client->delivered(tag);
}

void MqttClient::onMessage(struct mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    // Topic and payload are copied, since the library frees the message after the callback. The
    // payload goes by its length because it may contain zero bytes.
    emit client->messageReceived(
        QString::fromUtf8(message->topic),
        QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
        message->retain);
}

void MqttClient::publish(quint64 tag, const MqttMessage& message) {
    // Nothing is held back here while the connection is down: the message is dropped, and no
    // delivered signal follows for its tag.
    if (!connected_) return;
    const QByteArray topic = message.topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.constData(), int(message.payload.size()),
                                     message.payload.constData(), message.qos, message.retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        emit logLine(4, QStringLiteral("mqtt: %1 not sent: %2")
                            .arg(message.topic, QString::fromUtf8(mosquitto_strerror(rc))));
        return;
    }
    if (tag != 0) tags_.insert(mid, tag);
    // QoS 0 has no acknowledgement from the broker, so stop() waits only for messages of a higher
    // level.
    if (message.qos > 0) unacknowledged_.insert(mid);
    // The library may have kept part of the message in its buffer, and the write notifier has to
    // be on for the rest to go out.
    updateWriteInterest();
}

// Blocks its thread while the last messages go out, for about StopFlushMs at most in the
// acknowledgement loop. A second call finds connected_ false and mosq_ null, and only emits
// stopped again.
void MqttClient::stop(bool clearStatus) {
    // Set first: from here on attempt() and retryLater() return without doing anything.
    stopping_ = true;
    if (retryTimer_) retryTimer_->stop();
    if (housekeepingTimer_) housekeepingTimer_->stop();
    if (connected_) {
        // After a clean disconnect the broker discards the will, so the last status has to be
        // published by hand.
        const QByteArray status = statusTopic_.toUtf8();
        // An empty retained payload takes the retained one away.
        int mid = 0;
        if (clearStatus)
            mosquitto_publish(mosq_, &mid, status.constData(), 0, nullptr, 1, true);
        else
            mosquitto_publish(mosq_, &mid, status.constData(), 7, "offline", 1, true);
        unacknowledged_.insert(mid);
        // What was published last (a reload's emptied topics among it) reaches
        // the broker before the goodbye: the library holds back what exceeds
        // the broker's window until acknowledgements come in.
        QDeadlineTimer deadline(StopFlushMs);
        // The event loop does not run meanwhile, so mosquitto_loop() does the socket work itself,
        // waiting up to 50 ms a turn. onPublish() still runs within it, emptying the set and
        // reporting tags as delivered.
        while (!unacknowledged_.isEmpty() && !deadline.hasExpired())
            if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS) break;
        mosquitto_disconnect(mosq_);
        // The socket takes these few bytes at once; a broker that does not
        // read them loses only the "offline", which its last will gives too.
        for (int i = 0; i < 10 && mosquitto_want_write(mosq_); ++i)
            if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
        connected_ = false;
        emit connectedChanged(false);
    }
    // Before the client is destroyed, so that no notifier is left on a closed descriptor.
    unwatchSocket();
    tags_.clear();
    retryTimer_.reset();
    housekeepingTimer_.reset();
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    // Emitted even if no connection was ever made, because the channel's shutdown goes on only
    // from this signal.
    emit stopped();
}

}  // namespace tq::gateway
