// tq7420-gateway on lines that try to fool or hang it, in real time over
// pseudo-terminals: a line that is never quiet (a noise source of the
// test's own) beside a quiet one of the simulator.
#include <unistd.h>

#include <QtTest>

#include "support/gatewayprocess.h"
#include "support/loopback.h"
#include "support/noiseline.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::GatewayProcess;
using tq::test::HttpGet;
using tq::test::NoiseLine;
using tq::test::SimProcess;

namespace {

// User and system time of a running process, in ms.
qint64 CpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    // After the command's name in parentheses: state is field 3, utime 14, stime 15.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 /
           ::sysconf(_SC_CLK_TCK);
}

// The value of the first sample on `page` whose line starts with `series`.
double Sample(const QByteArray& page, const QString& series) {
    for (const QByteArray& line : page.split('\n'))
        if (line.startsWith(series.toUtf8())) return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    return -1;
}

QString LineTable(const QString& name, const QString& port, const QString& extra = {}) {
    return QStringLiteral(
               "[[line]]\nname = \"%1\"\nport = \"%2\"\n%3[[line.module]]\nstation = 1\n"
               "name = \"%1-m1\"\n")
        .arg(name, port, extra);
}

}  // namespace

class GatewayLinesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void a_line_never_quiet_is_counted_busy_named_unhealthy_and_stops_at_once() {
        QTemporaryDir dir;
        NoiseLine noise;
        QString why;
        if (!noise.start(dir.filePath(QStringLiteral("noisy")), &why)) QSKIP(qPrintable(why));
        SimProcess sim;
        START_SIM(sim);
        const quint16 port = tq::test::FreeTcpPort();
        GatewayProcess gateway;
        const QString config =
            QStringLiteral(
                "id = \"lines\"\ninterval = \"500ms\"\nstate_directory = \"%1\"\n"
                "[metrics]\nlisten = \"127.0.0.1:%2\"\n")
                .arg(gateway.path(QStringLiteral("state")))
                .arg(port) +
            LineTable(QStringLiteral("noisy"), dir.filePath(QStringLiteral("noisy"))) +
            LineTable(QStringLiteral("quiet"), sim.link());
        QVERIFY2(gateway.start(config, &why), qPrintable(why));
        const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
        const QUrl health(QStringLiteral("http://127.0.0.1:%1/healthz").arg(port));
        const QString noisy = QStringLiteral("{gateway=\"lines\",line=\"noisy\"");
        const QString busy = QStringLiteral(
            "tq7420_transactions_total{gateway=\"lines\",line=\"noisy\",station=\"1\","
            "module=\"noisy-m1\",result=\"line_busy\"}");
        // Rounds go on and end; each transaction is counted as the line's being busy.
        QTRY_VERIFY2_WITH_TIMEOUT(
            Sample(HttpGet(metrics).body,
                   QStringLiteral("tq7420_poll_round_seconds_count") + noisy) >= 2,
            qPrintable(gateway.log()), 20000);
        const QByteArray page = HttpGet(metrics).body;
        QVERIFY2(Sample(page, busy) >= 2, page.constData());
        QCOMPARE(Sample(page, QStringLiteral("tq7420_up") + noisy), 0.0);
        QCOMPARE(Sample(page, QStringLiteral("tq7420_up{gateway=\"lines\",line=\"quiet\"")), 1.0);
        // /healthz names the line where nothing answers.
        const auto answer = HttpGet(health);
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.body, QByteArray("lines not answering: noisy\n"));
        QCOMPARE(noise.heard(), qint64(0));  // nothing was sent into the noise

        // Little CPU for the noise, and SIGTERM ends it at once.
        const qint64 before = CpuMs(gateway.pid());
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(3000);
        const qint64 used = CpuMs(gateway.pid()) - before;
        qInfo("%lld ms of CPU in %lld ms", used, wall.elapsed());
        QVERIFY2(before >= 0 && used * 100 < wall.elapsed() * 5,
                 qPrintable(QStringLiteral("%1 ms of CPU").arg(used)));
        QElapsedTimer stopping;
        stopping.start();
        gateway.stop();
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY2(gateway.endedCleanly(), qPrintable(gateway.log()));
    }
};

QTEST_GUILESS_MAIN(GatewayLinesE2eTest)
#include "tst_gateway_lines_e2e.moc"
