// The service's log lines as journald reads them from standard error.
#include <QtTest>

#include "gateway/servicelog.h"

using tq::gateway::JournalLine;

// Checks how a priority and a text become one line for journald: the priority in angle brackets,
// the text in UTF-8 and a single line end. The table calls JournalLine directly; the last test
// goes through ServiceLog, which passes finished lines to the sink given at construction.
class ServiceLogLines : public QObject {
    Q_OBJECT

private slots:
    void each_event_is_one_line_with_its_priority_prefix_data() {
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("an error") << 3 << QStringLiteral("bus1: /dev/ttyUSB0 did not open")
                                  << QByteArray("<3>bus1: /dev/ttyUSB0 did not open\n");
        QTest::newRow("a warning") << 4 << QStringLiteral("gateway.toml:9:11: warning: station 250")
                                   << QByteArray("<4>gateway.toml:9:11: warning: station 250\n");
        QTest::newRow("information")
            << 6 << QStringLiteral("reloaded") << QByteArray("<6>reloaded\n");
        QTest::newRow("a frame at debug") << 7 << QStringLiteral("bus1 TX 01 03 00 00 00 08")
                                          << QByteArray("<7>bus1 TX 01 03 00 00 00 08\n");
        // Each line-end character becomes its own space, so "\r\n" leaves two between "second" and
        // "third". A raw line end would make journald read a second event without a prefix.
        QTest::newRow("line ends inside become spaces")
            << 3 << QStringLiteral("first\nsecond\r\nthird")
            << QByteArray("<3>first second  third\n");
        // A line end at the close of the text is removed, not turned into a space.
        QTest::newRow("a trailing line end is not a second event")
            << 6 << QStringLiteral("done\n") << QByteArray("<6>done\n");
        // Syslog priorities run from 0 to 7, so 9 becomes 7.
        QTest::newRow("a priority out of range is held to syslog's")
            << 9 << QStringLiteral("x") << QByteArray("<7>x\n");
        // The expected literal is split before the C because C is a hex digit and would otherwise
        // be read as part of the \xb0 escape.
        QTest::newRow("UTF-8 text") << 6 << QStringLiteral("锅炉 23.5 °C")
                                    << QByteArray(
                                           "<6>\xe9\x94\x85\xe7\x82\x89 23.5 \xc2\xb0"
                                           "C\n");
    }
    void each_event_is_one_line_with_its_priority_prefix() {
        QFETCH(int, priority);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        QCOMPARE(JournalLine(priority, text), line);
    }

    void the_log_hands_each_event_to_its_sink_at_once() {
        QByteArrayList lines;
        tq::gateway::ServiceLog log([&](const QByteArray& line) { lines << line; });
        log.error(QStringLiteral("a"));
        log.warning(QStringLiteral("b"));
        log.info(QStringLiteral("c"));
        // Compared straight after the calls, with no event loop run, so the sink must have been
        // called within each one.
        QCOMPARE(lines, (QByteArrayList{"<3>a\n", "<4>b\n", "<6>c\n"}));
    }
};

QTEST_GUILESS_MAIN(ServiceLogLines)
#include "tst_servicelog.moc"
