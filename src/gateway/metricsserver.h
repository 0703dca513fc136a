#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "gateway/gatewayconfig.h"
#include "gateway/listeningface.h"
#include "gateway/metricspage.h"
#include "platform/clock.h"

namespace tq::gateway {

// An answer of the HTTP face.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArrayList headers;  // further "Name: value" lines
};

// Serves /metrics and /healthz (and what else is routed to it: the status
// page) on the configured address only (loopback unless the file says
// otherwise), through a small HTTP/1.1 reader of its own on a bounded face:
// at most 32 connections, a request head of at most 8 KiB that completes
// within 10 s, no body (413), idle connections closed after 5 s. Pages are
// made at each request from the functions given, on the event loop's thread.
class MetricsServer : public QObject {
    Q_OBJECT
public:
    using PageFunction = std::function<QByteArray()>;
    using HealthFunction = std::function<Health()>;
    using AnswerFunction = std::function<HttpAnswer()>;

    static FaceLimits Limits();

    MetricsServer(Clock& clock, PageFunction page, HealthFunction health,
                  QObject* parent = nullptr);
    ~MetricsServer() override;

    // Answers GET and HEAD of `path` ("/", "/api/state") from `answer`.
    void route(const QByteArray& path, AnswerFunction answer);

    // Binds to `where`, closing any earlier address; false with why.
    bool listen(const MetricsConfig& where, QString* error);
    // The port bound (useful with port 0 in tests).
    quint16 port() const;
    FaceFacts facts() const;
    ListeningFace& face() { return *face_; }

signals:
    void logLine(int priority, const QString& text);

private:
    class Session;
    HttpAnswer answer(const QByteArray& path) const;

    std::vector<std::pair<QByteArray, AnswerFunction>> routes_;
    std::unique_ptr<ListeningFace> face_;
};

}  // namespace tq::gateway
