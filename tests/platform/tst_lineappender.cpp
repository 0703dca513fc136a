// Lines appended whole, held while the disk is full, counted when lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/lineappender.h"
#include "support/smalltmpfs.h"

using namespace tq;
using tq::test::SmallTmpfs;

namespace {

// The marker keeps an unreadable file from passing for an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Line n: its number, then enough to cross the tmpfs's pages now and then.
QByteArray Line(int n) {
    return QByteArray::number(n).rightJustified(4, '0') + ',' + QByteArray(700, 'a' + n % 26);
}

// Both ends are included, and each line has its line end, as the appender writes it.
QByteArray Lines(int from, int to) {
    QByteArray all;
    for (int n = from; n <= to; ++n) all += Line(n) + '\n';
    return all;
}

}  // namespace

class LineAppenderTest : public QObject {
    Q_OBJECT

private slots:
    // The inner block ends the first appender before the file is opened again. wasEmpty then
    // differs between the two openings, and append adds the line end itself.
    void lines_are_appended_after_what_the_file_holds() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        {
            LineAppender file;
            QVERIFY(!file.open(path));
            QVERIFY(file.wasEmpty());
            QVERIFY(file.append("a,b"));
        }
        LineAppender again;
        QVERIFY(!again.open(path));
        QVERIFY(!again.wasEmpty());
        QVERIFY(again.append("c,d"));
        QCOMPARE(again.close(), 0);
        QCOMPARE(ReadAll(path), QByteArray("a,b\nc,d\n"));
    }

    // Follows one file through room, a full disk and room again. The failure sink must speak once
    // for the whole outage, and the recovery sink once with the number of lines that had waited.
    void on_a_full_disk_lines_are_held_said_once_and_written_when_room_comes_back() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        const QString path = fs.path("log.csv");
        LineAppender file;
        QList<FileProblem> failures;
        QList<qint64> recoveries;
        file.setFailureSink([&](const FileProblem& p) { failures << p; });
        file.setRecoverySink([&](qint64 lines) { recoveries << lines; });
        QVERIFY(!file.open(path));
        for (int n = 1; n <= 3; ++n) QVERIFY(file.append(Line(n)));
        fs.fill();
        int held = 0;
        // append returns false for a line that is not yet in the file. The number is counted
        // rather than fixed, because the file's last page may still have room for a line or two
        // after the disk is filled.
        for (int n = 4; n <= 40; ++n) held += file.append(Line(n)) ? 0 : 1;
        QVERIFY(held > 0);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().error, ENOSPC);
        QCOMPARE(failures.first().text(), path + QStringLiteral(": No space left on device"));
        // Whatever went in went in whole: the file ends at a line end.
        const QByteArray partial = ReadAll(path);
        QVERIFY(partial.endsWith('\n'));
        QCOMPARE(partial, Lines(1, 40 - held));
        QCOMPARE(file.heldLines(), held);

        fs.empty();
        // The held lines go out before this one, and the recovery count leaves it out since it
        // never had to wait.
        QVERIFY(file.append(Line(41)));
        QCOMPARE(recoveries, QList<qint64>{held});
        QCOMPARE(ReadAll(path), Lines(1, 41));
        QCOMPARE(file.close(), 0);
    }

    // Each line takes 102401 bytes with its line end. The hold keeps as many whole lines as fit
    // its limit, rounded down, and the rest count as lost, so held and lost together make up the
    // 15 appended.
    void lines_beyond_the_hold_are_lost_and_counted() {
        LineAppender file;
        QVERIFY(!file.open("/dev/full"));
        const QByteArray big(100 * 1024, 'x');
        int failed = 0;
        for (int n = 0; n < 15; ++n) failed += file.append(big) ? 0 : 1;
        QCOMPARE(failed, 15);
        QCOMPARE(file.heldLines(), LineAppender::HoldLimitBytes / (big.size() + 1));
        QCOMPARE(file.lostLines(), 15 - file.heldLines());
        // Closing tries the held lines once more; /dev/full takes none.
        QCOMPARE(file.close(), 15);
    }

    // Unlike a whole-file save, appending accepts this device. Opening it succeeds and only the
    // writes fail, so the problem shows at the first append; close then returns both unwritten
    // lines.
    void dev_full_is_taken_and_its_first_failure_is_said() {
        LineAppender file;
        QList<FileProblem> failures;
        file.setFailureSink([&](const FileProblem& p) { failures << p; });
        QVERIFY(!file.open("/dev/full"));
        QVERIFY(!file.append("a"));
        QVERIFY(!file.append("b"));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().text(), QStringLiteral("/dev/full: No space left on device"));
        QCOMPARE(file.close(), 2);
    }

    void a_pipe_that_is_read_takes_lines_and_one_that_stalls_holds_them() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The reader has to come first, as the appender refuses a FIFO that nobody reads.
        // O_NONBLOCK lets this open return although there is no writer yet.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        LineAppender file;
        QVERIFY(!file.open(fifo));
        QVERIFY(file.append("a,b"));
        char got[16] = {};
        // Three characters and the line end. The buffer starts as zeros, so the text compared next
        // ends after these 4 bytes.
        QCOMPARE(::read(reader, got, sizeof got), ssize_t(4));
        QCOMPARE(QByteArray(got), QByteArray("a,b\n"));
        // Nobody reads now: once the pipe is full, lines are held, not blocked on.
        QElapsedTimer timer;
        timer.start();
        int held = 0;
        // 200 lines of 706 bytes make 141200, more than the 65536 a Linux pipe holds by default,
        // so some must be held.
        for (int n = 0; n < 200; ++n) held += file.append(Line(n)) ? 0 : 1;
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(held > 0);
        QCOMPARE(file.failure()->error, EAGAIN);
        // The reader gone: the write fails, the program lives on.
        ::close(reader);
        // A write to a pipe without a reader raises SIGPIPE, which ends a process by default.
        // Getting past this line shows that the signal was kept from doing so.
        QVERIFY(!file.append("after"));
        // Everything held while the pipe was full, plus the line just refused.
        QCOMPARE(file.close(), qint64(held + 1));
    }

    void paths_that_cannot_take_lines_are_refused_at_once_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "not a regular file (a directory)";
        // The reason says more than for a plain FIFO, because one with a reader is accepted.
        QTest::newRow("a FIFO that nobody reads")
            << "fifo"
            << "not a regular file (a FIFO that nobody reads)";
        QTest::newRow("a folder that is not there") << "nonexistent/log.csv"
                                                    << "the folder does not exist";
        QTest::newRow("no name") << ""
                                 << "no file name";
    }
    void paths_that_cannot_take_lines_are_refused_at_once() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        // An empty name must reach open as it is; joined to the folder it would name the folder
        // instead.
        const QString path = name.isEmpty() ? name : dir.filePath(name);
        QElapsedTimer timer;
        timer.start();
        LineAppender file;
        const auto problem = file.open(path);
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(problem);
        QCOMPARE(problem->reason(), reason);
        QVERIFY(!file.isOpen());
    }
};

QTEST_GUILESS_MAIN(LineAppenderTest)
#include "tst_lineappender.moc"
