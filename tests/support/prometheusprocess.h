#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "support/loopback.h"

namespace tq::test {

// A Prometheus server of the test's own: on a free port of 127.0.0.1, its
// configuration and its database in a temporary folder, scraping the targets
// given every second; stopped by its own process id.
class PrometheusProcess {
public:
    static constexpr int StartMs = 15000;

    ~PrometheusProcess() { stop(); }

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
        QFile config(dir_.filePath(QStringLiteral("prometheus.yml")));
        if (port_ == 0 || !config.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("no free port or no configuration file");
            return false;
        }
        QString list;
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
        config.close();
        process_.setProgram(program());
        process_.setArguments(
            {QStringLiteral("--config.file=") + config.fileName(),
             QStringLiteral("--storage.tsdb.path=") + dir_.filePath(QStringLiteral("data")),
             QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_)});
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("prometheus.log")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("prometheus.err")));
        process_.start();
        if (!process_.waitForStarted(StartMs)) {
            *why = QStringLiteral("prometheus did not start: ") + process_.errorString();
            return false;
        }
        QDeadlineTimer deadline(StartMs);
        while (!ready() && !deadline.hasExpired() && process_.state() == QProcess::Running)
            QTest::qWait(100);
        if (ready()) return true;
        *why = QStringLiteral("prometheus did not become ready:\n") + log();
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();  // this child only, by its own id
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // The result vector of an instant query: each element's labels and value.
    struct Sample {
        QJsonObject labels;
        double value = 0;
    };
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
            samples.append(
                {o.value(QStringLiteral("metric")).toObject(),
                 o.value(QStringLiteral("value")).toArray().at(1).toString().toDouble()});
        }
        return samples;
    }

    QString log() const {
        return read(QStringLiteral("prometheus.log")) + read(QStringLiteral("prometheus.err"));
    }

private:
    bool ready() {
        return HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/-/ready").arg(port_)))
            .body.contains("Ready");
    }
    QString read(const QString& name) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

}  // namespace tq::test
