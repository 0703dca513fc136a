// The queue of readings on its SQLite file, and the sender that drains it,
// in process on virtual time; one child process is killed mid-write.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "gateway/readingqueue.h"
#include "gateway/readingsender.h"
#include "support/childprocess.h"
#include "support/virtualclock.h"

using tq::gateway::MqttMessage;
using tq::gateway::ReadingQueue;
using tq::gateway::ReadingSender;

namespace {

constexpr const char* ChildFlag = "--append-until-killed";
const QString Topic = QStringLiteral("tq7420/cab/bus1/1/state");

QByteArray PayloadOf(const QList<ReadingQueue::Row>& rows) {
    QByteArray all;
    for (const auto& row : rows) all += row.payload + ' ';
    return all.trimmed();
}

// The child's job: appends "1", "2", ... and says each seq once committed.
int AppendUntilKilled(const QString& directory) {
    ReadingQueue queue(directory, 1000000);
    QString error;
    if (!queue.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (qint64 n = 1;; ++n) {
        if (queue.append(Topic, QByteArray::number(n), 1) == 0) return 1;
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

struct SentMessage {
    quint64 tag;
    MqttMessage message;
};

}  // namespace

class TestReadingQueue : public QObject {
    Q_OBJECT

private slots:
    void rows_come_back_in_the_order_they_were_appended() {
        QTemporaryDir dir;
        ReadingQueue queue(dir.path(), 100);
        QVERIFY(queue.open(nullptr));
        for (const char* payload : {"a", "b", "c"}) QVERIFY(queue.append(Topic, payload, 1) > 0);
        QCOMPARE(PayloadOf(queue.rowsFrom(0, 10)), QByteArray("a b c"));
        QCOMPARE(PayloadOf(queue.rowsFrom(0, 2)), QByteArray("a b"));
        const qint64 second = queue.rowsFrom(0, 10).at(1).seq;
        QCOMPARE(PayloadOf(queue.rowsFrom(second, 10)), QByteArray("b c"));
        QCOMPARE(queue.rowsFrom(0, 1).first().topic, Topic);
        QCOMPARE(queue.rows(), 3);
    }

    void a_full_queue_drops_the_oldest_and_counts_them_data() {
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("appended");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<int>("dropped");
        QTest::newRow("room for all") << 5 << 5 << QByteArray("1 2 3 4 5") << 0;
        QTest::newRow("one over") << 5 << 6 << QByteArray("2 3 4 5 6") << 1;
        QTest::newRow("one row kept") << 1 << 4 << QByteArray("4") << 3;
    }
    void a_full_queue_drops_the_oldest_and_counts_them() {
        QFETCH(int, maxRows);
        QFETCH(int, appended);
        QFETCH(QByteArray, left);
        QFETCH(int, dropped);
        QTemporaryDir dir;
        ReadingQueue queue(dir.path(), maxRows);
        QVERIFY(queue.open(nullptr));
        for (int n = 1; n <= appended; ++n) QVERIFY(queue.append(Topic, QByteArray::number(n), 1));
        QCOMPARE(PayloadOf(queue.rowsFrom(0, 100)), left);
        QCOMPARE(queue.dropped(), quint64(dropped));
        QCOMPARE(queue.rows(), qMin(maxRows, appended));
    }

    void an_acknowledged_row_leaves_the_queue_and_the_others_stay() {
        QTemporaryDir dir;
        ReadingQueue queue(dir.path(), 100);
        QVERIFY(queue.open(nullptr));
        const qint64 a = queue.append(Topic, "a", 1);
        queue.append(Topic, "b", 1);
        const qint64 c = queue.append(Topic, "c", 1);
        queue.remove({a, c});
        QCOMPARE(PayloadOf(queue.rowsFrom(0, 10)), QByteArray("b"));
        QCOMPARE(queue.rows(), 1);
        queue.remove({a});  // acknowledged twice: nothing more goes
        QCOMPARE(queue.rows(), 1);
    }

    void a_reopened_queue_keeps_its_rows_its_drop_count_and_its_numbering() {
        QTemporaryDir dir;
        qint64 last = 0;
        {
            ReadingQueue queue(dir.path(), 2);
            QVERIFY(queue.open(nullptr));
            for (const char* payload : {"a", "b", "c"}) last = queue.append(Topic, payload, 2);
        }
        {
            ReadingQueue queue(dir.path(), 2);
            QVERIFY(queue.open(nullptr));
            QCOMPARE(PayloadOf(queue.rowsFrom(0, 10)), QByteArray("b c"));
            QCOMPARE(queue.rowsFrom(0, 1).first().qos, 2);
            QCOMPARE(queue.dropped(), 1u);
            // Emptied, the queue still numbers on: a seq is never given twice.
            queue.remove({last - 1, last});
        }
        ReadingQueue queue(dir.path(), 2);
        QVERIFY(queue.open(nullptr));
        QCOMPARE(queue.rows(), 0);
        QCOMPARE(queue.append(Topic, "d", 1), last + 1);
    }

    void a_process_killed_while_appending_leaves_every_committed_row_readable() {
        QTemporaryDir dir;
        tq::test::ChildProcess child;
        QString why;
        QVERIFY2(child.launch(QCoreApplication::applicationFilePath(),
                              {QString::fromLatin1(ChildFlag), dir.path()}, &why),
                 qPrintable(why));
        child.waitUntil([&child] { return child.out().count('\n') >= 300; }, 30000, 5);
        child.kill();
        const QString said = child.out();
        const QStringList lines = said.left(said.lastIndexOf('\n')).split('\n');
        const qint64 committed = lines.last().toLongLong();
        QVERIFY2(committed >= 300, qPrintable(child.err()));

        ReadingQueue queue(dir.path(), 1000000);
        QString error;
        QVERIFY2(queue.open(&error), qPrintable(error));
        QVERIFY(queue.rows() >= committed);
        const QList<ReadingQueue::Row> rows = queue.rowsFrom(0, int(queue.rows()));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).payload, QByteArray::number(i + 1));
        QVERIFY(queue.append(Topic, "after", 1) > 0);
    }

    // The sender on virtual time, its client a list.
    void a_reading_goes_out_live_while_connected_and_leaves_at_its_acknowledgement() {
        QTemporaryDir dir;
        tq::test::VirtualClock clock;
        QList<SentMessage> sent;
        ReadingSender sender(dir.path(), 100, clock, [&](quint64 tag, const MqttMessage& m) {
            sent.append({tag, m});
        });
        sender.start();
        sender.setConnected(true);
        const MqttMessage state{Topic, "{\"n\":1}", true, 1};
        const MqttMessage channel{QStringLiteral("tq7420/cab/bus1/1/ch1"), "21.5", false, 1};
        sender.append(state, {state, channel});
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).tag != 0);
        QVERIFY(sent.at(0).message.retain);
        QCOMPARE(sent.at(1).tag, 0u);
        qint64 rows = -1;
        connect(&sender, &ReadingSender::queueChanged, this, [&](qint64 r, quint64) { rows = r; });
        sender.acknowledge(sent.at(0).tag);
        QCoreApplication::processEvents();
        QCOMPARE(rows, 0);
        sender.stop();
    }

    void readings_of_an_outage_go_after_reconnecting_in_order_unretained_and_before_live_ones() {
        QTemporaryDir dir;
        tq::test::VirtualClock clock;
        QList<SentMessage> sent;
        ReadingSender sender(dir.path(), 100000, clock, [&](quint64 tag, const MqttMessage& m) {
            sent.append({tag, m});
        });
        sender.start();
        const int outage = ReadingSender::ReplayBatch + 100;
        for (int n = 1; n <= outage; ++n) {
            const MqttMessage state{Topic, QByteArray::number(n), true, 1};
            sender.append(state, {state});
        }
        QVERIFY(sent.isEmpty());
        sender.setConnected(true);
        QCOMPARE(sent.size(), ReadingSender::ReplayBatch);  // one batch at once, the rest paced
        const MqttMessage live{Topic, "live", true, 1};
        sender.append(live, {live});  // waits behind the outage's rows
        clock.advance(ReadingSender::ReplayPeriodMs);
        QCOMPARE(sent.size(), outage + 1);
        for (int i = 0; i < outage; ++i) {
            QCOMPARE(sent.at(i).message.payload, QByteArray::number(i + 1));
            QVERIFY(!sent.at(i).message.retain);
        }
        QCOMPARE(sent.last().message.payload, QByteArray("live"));
        QVERIFY(!sent.last().message.retain);

        // Lost before any acknowledgement: all of it goes again.
        for (int i = 0; i < 10; ++i) sender.acknowledge(sent.at(i).tag);
        QCoreApplication::processEvents();
        sender.setConnected(false);
        sent.clear();
        sender.setConnected(true);
        clock.advance(ReadingSender::ReplayPeriodMs);
        QCOMPARE(sent.size(), outage + 1 - 10);
        QCOMPARE(sent.first().message.payload, QByteArray::number(11));
        sender.stop();
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], ChildFlag) == 0)
        return AppendUntilKilled(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestReadingQueue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readingqueue.moc"
