/*
 * Writes a scrape configuration, launches a Prometheus server on it and reads back over HTTP what
 * the server has collected. The port picked in start() is the state the rest shares: it goes into
 * the server's listen address, and both the readiness probe and query() build their URLs from it.
 * So query() has an answer to give only after start() has returned true.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrlQuery>

#include "support/childprocess.h"
#include "support/loopback.h"

namespace tq::test {

// A Prometheus server of the test's own: on a free port of 127.0.0.1, its
// configuration and its database in its folder, scraping the targets given
// every second.
class PrometheusProcess : public ChildProcess {
public:
    // Its database is made first: it takes longer to come up than others.
    static constexpr int ReadyMs = 15000;

    PrometheusProcess() : ChildProcess(5000) {}

    // With a folder given, findExecutable() looks there alone and not along PATH; the result is
    // empty when the program isn't found.
    static QString program() {
        return QStandardPaths::findExecutable(QStringLiteral("prometheus"),
                                              {QStringLiteral("/usr/bin")});
    }

    bool start(const QStringList& targets, QString* why) {
        if (program().isEmpty()) {
            *why = QStringLiteral("prometheus is not installed (scripts/setup.sh installs it)");
            return false;
        }
        port_ = FreeTcpPort();
        QFile config(path(QStringLiteral("prometheus.yml")));
        if (port_ == 0 || !config.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("no free port or no configuration file");
            return false;
        }
        QString list;
        // Each target is quoted for the YAML flow list: a:1 and b:2 become 'a:1', 'b:2'. A target
        // must not hold a single quote itself, as that would end its string early.
        for (const QString& target : targets)
            list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('\'') +
                    target + QLatin1Char('\'');
        config.write(QStringLiteral("global:\n"
                                    "  scrape_interval: 1s\n"
                                    "  evaluation_interval: 1s\n"
                                    "scrape_configs:\n"
                                    "  - job_name: tq7420\n"
                                    "    static_configs:\n"
                                    "      - targets: [%1]\n")
                         .arg(list)
                         .toUtf8());
        // Closing flushes the buffered text, so that the server finds the whole file when it
        // starts.
        config.close();
        if (!launch(program(),
                    {QStringLiteral("--config.file=") + config.fileName(),
                     QStringLiteral("--storage.tsdb.path=") + path(QStringLiteral("data")),
                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_)},
                    why))
            return false;
        if (waitUntil([this] { return ready(); }, ReadyMs, 100)) return true;
        *why = QStringLiteral("prometheus did not become ready:\n") + log();
        return false;
    }

    // The result vector of an instant query: each element's labels and value.
    struct Sample {
        QJsonObject labels;
        double value = 0;
    };
    // `expression` must yield a vector: a scalar's result is a bare time and value, which would
    // come out as two unlabelled samples of 0. A failed request gives an empty list, just as an
    // expression that matches no series does.
    QList<Sample> query(const QString& expression) {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port_));
        QUrlQuery items;
        items.addQueryItem(QStringLiteral("query"), expression);
        url.setQuery(items);
        const QJsonObject reply = QJsonDocument::fromJson(HttpGet(url).body).object();
        QList<Sample> samples;
        for (const QJsonValue& item : reply.value(QStringLiteral("data"))
                                          .toObject()
                                          .value(QStringLiteral("result"))
                                          .toArray()) {
            const QJsonObject o = item.toObject();
            // The value is a pair of time and text, so [1700000000, "42"] gives 42; the number is
            // parsed from a string.
            samples.append(
                {o.value(QStringLiteral("metric")).toObject(),
                 o.value(QStringLiteral("value")).toArray().at(1).toString().toDouble()});
        }
        return samples;
    }

    QString log() const { return out() + err(); }

private:
    // A refused or timed-out request leaves the body empty and so counts as not ready yet.
    bool ready() {
        return HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/-/ready").arg(port_)))
            .body.contains("Ready");
    }

    quint16 port_ = 0;
};

}  // namespace tq::test
