// The queue of readings on its SQLite file, and the sender that drains it,
// in process on virtual time; one child process is killed mid-write.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "gateway/readingqueue.h"
#include "gateway/readingsender.h"
#include "support/childprocess.h"
#include "support/smalltmpfs.h"
#include "support/virtualclock.h"

using tq::gateway::MqttMessage;
using tq::gateway::ReadingQueue;
using tq::gateway::ReadingSender;

namespace {

// Drives the on-disk queue and its sender through ordering, overflow, removal, reopening, a killed
// writer, an outage, a full disk and a damaged file. The executable has two roles: given this flag
// and a directory, main appends rows until it is killed; otherwise it runs the tests, one of which
// launches the executable again with the flag. The queue tests open a ReadingQueue themselves. The
// sender tests construct a ReadingSender with a lambda in place of a client, start it, append
// readings and step its paced replay with a VirtualClock, so no real time has to pass.
constexpr const char* ChildFlag = "--append-until-killed";
const QString Topic = QStringLiteral("tq7420/cab/bus1/1/state");

// Joins the payloads with single spaces, so rows a, b, c give "a b c" and one comparison checks
// both content and order. The final trim removes the last separator; an empty list gives an empty
// array.
QByteArray PayloadOf(const QList<ReadingQueue::Row>& rows) {
    QByteArray all;
    for (const auto& row : rows) all += row.payload + ' ';
    return all.trimmed();
}

// The child's job: appends "1", "2", ... and says each seq once committed.
int AppendUntilKilled(const QString& directory) {
    // The limit is far above what the child is expected to write, because the parent needs row i
    // to hold i + 1 and a dropped oldest row would shift them all.
    ReadingQueue queue(directory, 1000000);
    QString error;
    if (!queue.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (qint64 n = 1;; ++n) {
        // A seq of 0 means that nothing was stored. Ending here keeps the child from reporting a
        // number that has no row.
        if (queue.append(Topic, QByteArray::number(n), 1) == 0) return 1;
        std::printf("%lld\n", static_cast<long long>(n));
        // Output to a pipe is buffered in blocks, so without the flush the parent would see the
        // numbers late and the kill would discard those still in the buffer.
        std::fflush(stdout);
    }
}

// One call of the sender's client callback. Tests hand a non-zero tag back to acknowledge(); the
// channel value, which awaits no acknowledgement, is expected with tag 0.
struct SentMessage {
    quint64 tag;
    MqttMessage message;
};

// What a sender says of its queue and in its log.
struct SenderWatch {
    // Both lambdas hold this and no context object bounds the connections, so a watch must stay at
    // its address for as long as the sender can emit. They run inside the emit, which lets tests
    // read the fields straight after a call.
    explicit SenderWatch(ReadingSender& sender) {
        QObject::connect(&sender, &ReadingSender::queueChanged,
                         [this](qint64 r, quint64 d, bool o, quint64 m) {
                             rows = r;
                             dropped = d;
                             ok = o;
                             damaged = m;
                         });
        QObject::connect(&sender, &ReadingSender::logLine,
                         [this](int, const QString& line) { log << line; });
    }
    // No real count is negative, so -1 shows that no signal has come yet. In the same way ok
    // starts false, so a later true must have been reported by the sender.
    qint64 rows = -1;
    quint64 dropped = 0;
    bool ok = false;
    quint64 damaged = 0;
    QStringList log;
};

// A reading's state document of about a kilobyte, numbered.
MqttMessage Reading(int n) {
    // The leading number makes each payload distinct, and the 1000 bytes of padding make a few
    // hundred readings weigh on a small disk.
    return MqttMessage{Topic, QByteArray::number(n) + ' ' + QByteArray(1000, 'x'), true, 1};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// that its namesake fetches.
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
        // The seq is read back rather than assumed. rowsFrom includes the seq it is given, so
        // starting at b's yields "b c", while 0 lies below every seq and starts at the oldest row.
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
        // Six appends into five places push out "1" alone, leaving 2 to 6 and a drop count of 1.
        // With one place and four appends, only "4" is left and three are counted.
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
        // Removing the outer two and keeping the middle one shows that rows go by their own seq,
        // not as everything up to the highest.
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
            // Each block destroys its queue before the next one opens the same file, so what the
            // later queues report must have come from disk.
            ReadingQueue queue(dir.path(), 2);
            QVERIFY(queue.open(nullptr));
            // With room for two, the third append drops "a", and last ends as the seq of "c". The
            // value 2 differs from the 1 used in other tests, so reading it back shows that it was
            // stored.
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
        // No row is left to number from, yet if "c" had seq 3, "d" must get 4.
        QCOMPARE(queue.rows(), 0);
        QCOMPARE(queue.append(Topic, "d", 1), last + 1);
    }

    void a_fresh_queue_numbers_on_from_the_one_it_takes_over_from() {
        QTemporaryDir dir;
        ReadingQueue queue(dir.path(), 100);
        QVERIFY(queue.open(nullptr));
        // The argument is the next seq to give, not the last one used: after 501 the first append
        // gets 501. The later call with 10 also returns true but leaves the next seq at 502.
        QVERIFY(queue.numberFrom(501));
        QCOMPARE(queue.append(Topic, "a", 1), 501);
        QVERIFY(queue.numberFrom(10));  // never back
        QCOMPARE(queue.append(Topic, "b", 1), 502);
    }

    void a_process_killed_while_appending_leaves_every_committed_row_readable() {
        QTemporaryDir dir;
        tq::test::ChildProcess child;
        QString why;
        // The running test binary is started again as the writer, so the kill hits a separate
        // process while this one survives to inspect the file.
        QVERIFY2(child.launch(QCoreApplication::applicationFilePath(),
                              {QString::fromLatin1(ChildFlag), dir.path()}, &why),
                 qPrintable(why));
        child.waitUntil([&child] { return child.out().count('\n') >= 300; }, 30000, 5);
        child.kill();
        const QString said = child.out();
        // The kill can cut the last line short, so the text is taken only up to its last line end:
        // "301\n30" gives 301, not 30.
        const QStringList lines = said.left(said.lastIndexOf('\n')).split('\n');
        const qint64 committed = lines.last().toLongLong();
        // A child that could not open its queue printed no number, which reads as 0 and fails here
        // with its error output as the message.
        QVERIFY2(committed >= 300, qPrintable(child.err()));

        ReadingQueue queue(dir.path(), 1000000);
        QString error;
        QVERIFY2(queue.open(&error), qPrintable(error));
        // There may be more rows than numbers seen, since the kill can fall between a commit and
        // its printed line. Fewer would mean that a committed row was lost.
        QVERIFY(queue.rows() >= committed);
        const QList<ReadingQueue::Row> rows = queue.rowsFrom(0, int(queue.rows()));
        // Payloads must run 1, 2, 3 without a gap, including rows the child never got to report.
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
        // The first argument is the document to queue, the list is what goes out live. The state
        // is in both, so it carries a tag for its row, while the channel value goes out only live.
        sender.append(state, {state, channel});
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).tag != 0);
        QVERIFY(sent.at(0).message.retain);
        QCOMPARE(sent.at(1).tag, 0u);
        qint64 rows = -1;
        // The slot takes just the first two of the signal's four arguments, which Qt allows.
        connect(&sender, &ReadingSender::queueChanged, this, [&](qint64 r, quint64) { rows = r; });
        sender.acknowledge(sent.at(0).tag);
        // Events are run before the count is read, so the check does not depend on the row being
        // gone by the time acknowledge() returns.
        QCoreApplication::processEvents();
        QCOMPARE(rows, 0);
        sender.stop();
    }

    void readings_of_an_outage_are_replayed_in_order_unretained_beside_live_ones_at_once() {
        QTemporaryDir dir;
        tq::test::VirtualClock clock;
        QList<SentMessage> sent;
        ReadingSender sender(dir.path(), 100000, clock, [&](quint64 tag, const MqttMessage& m) {
            sent.append({tag, m});
        });
        sender.start();
        // A hundred more than one batch forces a second round, so the pacing shows.
        const int outage = ReadingSender::ReplayBatch + 100;
        for (int n = 1; n <= outage; ++n) {
            const MqttMessage state{Topic, QByteArray::number(n), true, 1};
            sender.append(state, {state});
        }
        QVERIFY(sent.isEmpty());
        sender.setConnected(true);
        QCOMPARE(sent.size(), ReadingSender::ReplayBatch);  // one batch at once, the rest paced
        const MqttMessage live{Topic, "live", true, 1};
        sender.append(live, {live});  // goes out at once, on the live topic, retained
        QCOMPARE(sent.size(), ReadingSender::ReplayBatch + 1);
        QCOMPARE(sent.last().message, live);
        QVERIFY(sent.last().tag != 0);
        clock.advance(ReadingSender::ReplayPeriodMs);
        // The outage's readings plus one. The live reading was already sent, so replaying it in
        // this round as well would make the count one too high.
        QCOMPARE(sent.size(), outage + 1);
        const QString replay = QStringLiteral("tq7420/cab/bus1/1/replay");
        QList<QByteArray> replayed;
        for (const SentMessage& s : sent) {
            // Replayed readings go out on a topic ending in replay instead of state, so this skips
            // the live one.
            if (s.message.topic != replay) continue;
            QVERIFY(!s.message.retain);
            QVERIFY(s.tag != 0);
            replayed << s.message.payload;
        }
        QCOMPARE(replayed.size(), outage);
        for (int i = 0; i < outage; ++i) QCOMPARE(replayed.at(i), QByteArray::number(i + 1));

        // Lost before any acknowledgement but ten: all the rest is replayed,
        // the live one too, in order.
        for (int i = 0; i < 10; ++i) sender.acknowledge(sent.at(i).tag);
        QCoreApplication::processEvents();
        sender.setConnected(false);
        sent.clear();
        sender.setConnected(true);
        clock.advance(ReadingSender::ReplayPeriodMs);
        // The live reading was never acknowledged, so it is still queued and adds one; the ten
        // acknowledged are gone.
        QCOMPARE(sent.size(), outage + 1 - 10);
        QCOMPARE(sent.first().message.payload, QByteArray::number(11));
        QCOMPARE(sent.last().message, (MqttMessage{replay, "live", false, 1}));
        sender.stop();
    }

    void every_reading_a_full_disk_refuses_is_counted_said_once_and_the_queue_unhealthy() {
        tq::test::SmallTmpfs disk(1024 * 1024);
        SKIP_UNLESS_MOUNTED(disk);
        tq::test::VirtualClock clock;
        // The sender is never told that it is connected, so the client callback has nothing to do
        // and readings can only go to the queue.
        ReadingSender sender(disk.folder(), 100000, clock, [](quint64, const MqttMessage&) {});
        SenderWatch watch(sender);
        sender.start();
        QVERIFY(watch.ok);
        for (int n = 1; n <= 10; ++n) sender.append(Reading(n), {Reading(n)});
        QCOMPARE(watch.rows, 10);
        disk.fill();
        // The broker is away too: what the queue refuses is lost, and counted.
        const int outage = 300;
        for (int n = 1; n <= outage; ++n) sender.append(Reading(10 + n), {Reading(10 + n)});
        // Some readings may still fit after the disk is filled, so the test asks for at least one
        // refusal, not for an exact number.
        QVERIFY2(watch.dropped > 0, "nothing was refused: the disk did not fill");
        // Each reading of the outage is either a new row or a counted loss. If 20 still fitted,
        // rows would be 30 and dropped 280, and 20 + 280 makes 300. The 10 are the rows stored
        // before.
        QCOMPARE(quint64(watch.rows - 10) + watch.dropped, quint64(outage));
        QVERIFY(!watch.ok);
        QCOMPARE(watch.log.filter("takes no reading").size(), 1);
        disk.empty();
        // The clock is not advanced: this one accepted append is enough to report the queue
        // healthy and to log the number lost.
        sender.append(Reading(999), {Reading(999)});
        QVERIFY(watch.ok);
        QCOMPARE(watch.log.filter("takes readings again").size(), 1);
        QVERIFY2(watch.log.filter("takes readings again")
                     .first()
                     .contains(QStringLiteral("%1 were lost").arg(watch.dropped)),
                 qPrintable(watch.log.join('\n')));
        sender.stop();
    }

    void a_damaged_queue_file_is_moved_aside_and_a_fresh_queue_takes_the_readings_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("cut in half") << "truncated";
    }
    void a_damaged_queue_file_is_moved_aside_and_a_fresh_queue_takes_the_readings() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(ReadingQueue::FileName));
        QByteArray written;
        if (damage == "random") {
            // A fixed formula gives the same bytes on each run, starting 13, 151, and so does not
            // begin with SQLite's file header. The largest product stays well within an int.
            for (int i = 0; i < 64 * 1024; ++i) written += char((i * 7919 + 13) % 251);
        } else {
            {
                ReadingQueue queue(dir.path(), 100000);
                QVERIFY(queue.open(nullptr));
                // About two megabytes of rows, so half the file still begins like a database but
                // has lost many of its pages.
                for (int n = 1; n <= 2000; ++n) QVERIFY(queue.append(Topic, Reading(n).payload, 1));
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll().left(file.size() / 2);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
        file.close();

        tq::test::VirtualClock clock;
        ReadingSender sender(dir.path(), 100000, clock, [](quint64, const MqttMessage&) {});
        // Connected before start(), since the damage is found and reported while the queue is
        // being opened.
        SenderWatch watch(sender);
        sender.start();
        QCOMPARE(watch.damaged, 1u);
        QVERIFY(watch.ok);
        QCOMPARE(watch.log.filter("damaged").size(), 1);
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("mqtt-queue.sqlite.damaged-*")});
        // The listing's wildcard would also match a name with something after the time stamp, so
        // the pattern is anchored at the final Z to single out the moved file itself.
        QCOMPARE(aside.filter(QRegularExpression("damaged-\\d{8}T\\d{6}Z$")).size(), 1);
        QFile moved(dir.filePath(aside.filter(QRegularExpression("Z$")).first()));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), written);  // kept as it was, for whoever wants it
        // Entries are sorted by name, and a bare name sorts before the same name with a suffix, so
        // the first is the moved file.
        QVERIFY2(watch.log.filter("damaged").first().contains(aside.first()),
                 qPrintable(watch.log.join('\n')));
        sender.append(Reading(1), {Reading(1)});
        QCOMPARE(watch.rows, 1);
        sender.stop();
    }
};

int main(int argc, char** argv) {
    // Checked before Qt Test sees the arguments, as it would take the flag for an option of its
    // own.
    if (argc == 3 && qstrcmp(argv[1], ChildFlag) == 0)
        return AppendUntilKilled(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestReadingQueue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readingqueue.moc"
