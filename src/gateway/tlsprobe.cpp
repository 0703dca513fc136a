/*
 * Makes one TLS connection to a broker on a socket of its own and turns the outcome into a result
 * and a sentence for the log. The stages are TCP connection, handshake, then the certificate
 * errors the handshake left behind, and the first stage that settles the matter returns. Nothing
 * is sent once the handshake is done; the socket is local and goes away with the call.
 */
#include "gateway/tlsprobe.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

namespace tq::gateway {

namespace {

// The names a certificate is for: its DNS and IP alternative names, else
// its common name.
QString NamesOf(const QSslCertificate& certificate) {
    QStringList names;
    const auto alternatives = certificate.subjectAlternativeNames();
    // Other kinds, such as e-mail entries, are passed over. The common name is asked for only when
    // no DNS or IP entry was found, so a certificate with both shows its alternative names alone.
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it)
        if (it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry) names << it.value();
    if (names.isEmpty()) names = certificate.subjectInfo(QSslCertificate::CommonName);
    return names.isEmpty() ? QStringLiteral("no name") : names.join(QStringLiteral(", "));
}

}  // namespace

TlsProbe ProbeTls(const QString& host, quint16 port, const QString& caFile, bool verify,
                  int timeoutMs) {
    TlsProbe probe;
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    QSslSocket socket;
    // A copy of the process-wide defaults: the changes below stay with this socket. They are set
    // before connecting because the handshake uses the configuration the socket has when it
    // begins.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list rather than adding to it: with a caFile, the system's authorities no
    // longer count.
    if (!caFile.isEmpty()) tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    // With VerifyNone a bad certificate does not fail the handshake, so Encrypted then says only
    // that TLS is spoken there.
    tls.setPeerVerifyMode(verify ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    socket.setSslConfiguration(tls);
    // Returns at once; the two waits below drive the connection, so no event loop is needed in the
    // calling thread.
    socket.connectToHostEncrypted(host, port);
    if (!socket.waitForConnected(timeoutMs)) {
        probe.result = TlsProbe::Result::NoAnswer;
        probe.reason = QStringLiteral("no connection to %1: %2").arg(where, socket.errorString());
        return probe;
    }
    if (socket.waitForEncrypted(timeoutMs)) {
        probe.result = TlsProbe::Result::Encrypted;
        return probe;
    }
    const QList<QSslError> errors = socket.sslHandshakeErrors();
    const QSslCertificate certificate = socket.peerCertificate();
    const QString authority = caFile.isEmpty()
                                  ? QStringLiteral("an authority the system trusts")
                                  : QStringLiteral("the authority of ca_file %1").arg(caFile);
    // The first error with a case of its own decides. One that falls to default is skipped, so a
    // later, more telling error can still name the cause.
    for (const QSslError& error : errors) {
        switch (error.error()) {
            case QSslError::HostNameMismatch:
                probe.result = TlsProbe::Result::WrongName;
                probe.reason = QStringLiteral("the broker's certificate is for %1, not for %2")
                                   .arg(NamesOf(certificate), host);
                return probe;
            case QSslError::CertificateExpired:
            case QSslError::CertificateNotYetValid:
                // Both dates go into the sentence, because this one result covers a certificate
                // that has run out and one that is not valid yet.
                probe.result = TlsProbe::Result::Expired;
                probe.reason = QStringLiteral(
                                   "the broker's certificate is valid from %1 to %2 "
                                   "only")
                                   .arg(certificate.effectiveDate().toString(Qt::ISODate),
                                        certificate.expiryDate().toString(Qt::ISODate));
                return probe;
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::CertificateUntrusted:
            case QSslError::CertificateSignatureFailed:
                probe.result = TlsProbe::Result::UnknownAuthority;
                probe.reason =
                    QStringLiteral("the broker's certificate is not signed by %1").arg(authority);
                return probe;
            default:
                break;
        }
    }
    if (!errors.isEmpty()) {
        // Only errors without a case of their own get here; the result keeps its initial Other and
        // Qt's text for the first one is shown.
        probe.reason = QStringLiteral("the broker's certificate is refused: %1")
                           .arg(errors.first().errorString());
        return probe;
    }
    // No certificate came: what answers there speaks something else, or
    // said nothing at all in time.
    if (socket.state() == QAbstractSocket::ConnectedState &&
        socket.error() == QAbstractSocket::SocketTimeoutError) {
        probe.result = TlsProbe::Result::NoAnswer;
        // Whole seconds, rounded down: 2500 ms reads as "2 s".
        probe.reason =
            QStringLiteral("no TLS handshake from %1 within %2 s").arg(where).arg(timeoutMs / 1000);
        return probe;
    }
    probe.result = TlsProbe::Result::NotTls;
    probe.reason = QStringLiteral(
        "it does not speak TLS on that port (is it a port of mqtt:// "
        "rather than mqtts://?)");
    return probe;
}

}  // namespace tq::gateway
