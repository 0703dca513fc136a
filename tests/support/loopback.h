#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrl>

namespace tq::test {

// A port of 127.0.0.1 that nobody listened on a moment ago.
inline quint16 FreeTcpPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// An HTTP GET waited for on the event loop: the status (0 when no answer
// came within `timeoutMs`) and the body.
struct HttpReply {
    int status = 0;
    QByteArray body;
};
inline HttpReply HttpGet(const QUrl& url, int timeoutMs = 3000) {
    static QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpReply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->readAll()};
    reply->deleteLater();
    return result;
}

}  // namespace tq::test
