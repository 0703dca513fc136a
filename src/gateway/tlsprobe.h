#pragma once

#include <QString>
#include <QtGlobal>

namespace tq::gateway {

// What a TLS handshake of the gateway's own finds at a broker's address,
// through Qt rather than libmosquitto, so that a connection that fails can
// say why in a plant's words ("the broker's certificate is for
// broker.example, not for 10.0.0.5") rather than "A TLS error occurred.".
// It blocks the calling thread for at most `timeoutMs`: the MQTT client's
// own thread, whose connect blocks as well.
struct TlsProbe {
    enum class Result {
        Encrypted,         // the handshake succeeds: nothing to say of TLS
        NotTls,            // something answers there, not with TLS
        WrongName,         // the certificate names other hosts
        UnknownAuthority,  // not signed by the authority trusted
        Expired,           // out of its validity
        NoAnswer,          // no TCP connection, or no handshake in time
        Other,
    };
    Result result = Result::Other;
    QString reason;  // a sentence of the broker's failure; empty when Encrypted
};

// `caFile`: the authority to trust; empty: the system's. `verify` false
// asks only whether TLS is spoken there.
TlsProbe ProbeTls(const QString& host, quint16 port, const QString& caFile, bool verify,
                  int timeoutMs);

}  // namespace tq::gateway
