// tq7420-gateway on lines that try to fool or hang it, in real time over
// pseudo-terminals: a line that is never quiet (a noise source of the
// test's own) beside a quiet one of the simulator, and a module slower than
// its time-out, whose replies come late, also to a program that asked before
// the gateway opened the line.
#include <QSerialPort>
#include <QtTest>

#include "support/gatewayprocess.h"
#include "support/loopback.h"
#include "support/noiseline.h"
#include "support/processcpu.h"
#include "support/simprocess.h"
#include "support/teststeps.h"

using tq::test::CpuUseOver;
using tq::test::GatewayProcess;
using tq::test::HttpGet;
using tq::test::NoiseLine;
using tq::test::SimProcess;

namespace {

// The value of the first sample on `page` whose line starts with `series`.
double Sample(const QByteArray& page, const QString& series) {
    for (const QByteArray& line : page.split('\n'))
        if (line.startsWith(series.toUtf8())) return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    return -1;
}

// Every sample of `family` on `page`, as "labels value".
QStringList Samples(const QByteArray& page, const QString& family) {
    QStringList found;
    for (const QByteArray& line : page.split('\n'))
        if (line.startsWith(family.toUtf8() + '{')) found << QString::fromUtf8(line);
    return found;
}

// The head of gateway `id`'s configuration: a round every half second,
// `settings`, its state in its own folder and its metrics page on `port`.
QString GatewayHead(const QString& id, const QString& settings, const GatewayProcess& gateway,
                    quint16 port) {
    return QStringLiteral(
               "id = \"%1\"\ninterval = \"500ms\"\n%2state_directory = \"%3\"\n"
               "[metrics]\nlisten = \"127.0.0.1:%4\"\n")
        .arg(id, settings, gateway.path(QStringLiteral("state")), QString::number(port));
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
        NoiseLine noise;
        START_OR_SKIP(noise);
        SimProcess sim;
        START_SIM(sim);
        const quint16 port = tq::test::FreeTcpPort();
        GatewayProcess gateway;
        const QString config = GatewayHead(QStringLiteral("lines"), {}, gateway, port) +
                               LineTable(QStringLiteral("noisy"), noise.link()) +
                               LineTable(QStringLiteral("quiet"), sim.link());
        QString why;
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
        const auto use = CpuUseOver(gateway.pid(), 3000);
        qInfo("%s", qPrintable(use.text()));
        QVERIFY2(use.isBelow(5), qPrintable(use.text()));
        QElapsedTimer stopping;
        stopping.start();
        gateway.stop();
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY2(gateway.endedCleanly(), qPrintable(gateway.log()));
    }

    void a_module_slower_than_the_time_out_has_its_late_replies_dropped_never_taken_data() {
        QTest::addColumn<QString>("timeout");  // the line's key, or none
        QTest::addColumn<bool>("answered");
        // The module answers 300 ms after each request.
        QTest::newRow("a time-out shorter than the module") << "timeout = \"200ms\"\n" << false;
        QTest::newRow("the default time-out, the window's reply time") << QString() << true;
    }
    void a_module_slower_than_the_time_out_has_its_late_replies_dropped_never_taken() {
        QFETCH(QString, timeout);
        QFETCH(bool, answered);
        SimProcess sim;
        START_SIM(sim, {"--delay", "300", "--id", "4660"});
        const quint16 port = tq::test::FreeTcpPort();
        GatewayProcess gateway;
        const QString config =
            GatewayHead(QStringLiteral("late"), QStringLiteral("slow_interval = \"2s\"\n"), gateway,
                        port) +
            LineTable(QStringLiteral("slow"), sim.link(), timeout);
        QString why;
        QVERIFY2(gateway.start(config, &why), qPrintable(why));
        const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
        const QString line = QStringLiteral("{gateway=\"late\",line=\"slow\"");
        // Several rounds of the module's slow values and temperatures.
        QTRY_VERIFY2_WITH_TIMEOUT(
            Sample(HttpGet(metrics).body,
                   QStringLiteral("tq7420_poll_round_seconds_count") + line) >= 4,
            qPrintable(gateway.log()), 40000);
        const QByteArray page = HttpGet(metrics).body;
        // Whatever was taken is what the module holds: its ID, a room's
        // temperatures; never another request's reply.
        for (const QString& info : Samples(page, QStringLiteral("tq7420_module_info")))
            QVERIFY2(info.contains(QLatin1String("hardware_id=\"4660\"")), qPrintable(info));
        for (const QString& sample : Samples(page, QStringLiteral("tq7420_temperature_celsius"))) {
            const double degrees = sample.mid(sample.lastIndexOf(' ') + 1).toDouble();
            QVERIFY2(degrees >= 20 && degrees <= 26, qPrintable(sample));
        }
        const double late = Sample(page, QStringLiteral("tq7420_late_replies_total") + line);
        if (answered) {
            QCOMPARE(Sample(page, QStringLiteral("tq7420_up") + line), 1.0);
            QCOMPARE(Samples(page, QStringLiteral("tq7420_module_info")).size(), 1);
            QCOMPARE(Samples(page, QStringLiteral("tq7420_temperature_celsius")).size(), 8);
            QCOMPARE(late, 0.0);
        } else {
            QVERIFY2(late >= 2, page.constData());
        }
    }

    void a_reply_to_a_request_from_before_the_gateway_opened_the_line_is_not_taken() {
        SimProcess sim;
        // A module that takes half a second (within the reply time the
        // window allows), and a time-out that waits for it.
        START_SIM(sim, {"--delay", "500", "--id", "4660"});
        const quint16 port = tq::test::FreeTcpPort();
        GatewayProcess gateway;
        const QString config =
            GatewayHead(QStringLiteral("before"), {}, gateway, port) +
            LineTable(QStringLiteral("bus"), sim.link(), QStringLiteral("timeout = \"1500ms\"\n"));
        // Another program asks for the hardware ID and goes away; the module
        // answers half a second later, while the gateway has the line.
        {
            QSerialPort line(sim.link());
            QVERIFY(line.open(QIODevice::ReadWrite) && line.setBaudRate(9600));
            QVERIFY(line.write(QByteArray::fromHex("010300210001d400")) == 8);
            QVERIFY(line.waitForBytesWritten(1000));
            // Held at 9600 8N1 until the module has heard it.
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains(QLatin1String("RX 01 03 00 21")), 2000);
        }
        QString why;
        QVERIFY2(gateway.start(config, &why), qPrintable(why));
        const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port));
        const QString bus = QStringLiteral("{gateway=\"before\",line=\"bus\"");
        QTRY_VERIFY2_WITH_TIMEOUT(
            Sample(HttpGet(metrics).body, QStringLiteral("tq7420_up") + bus) == 1.0,
            qPrintable(gateway.log()), 30000);
        const QByteArray page = HttpGet(metrics).body;
        // Its first request read the device temperature: 25.0, not the ID's 466.0.
        QCOMPARE(Sample(page, QStringLiteral("tq7420_device_temperature_celsius") + bus), 25.0);
        QVERIFY2(page.contains("hardware_id=\"4660\""), page.constData());
    }
};

QTEST_GUILESS_MAIN(GatewayLinesE2eTest)
#include "tst_gateway_lines_e2e.moc"
