// Files read whole, or opened for a reader of their own, only when they are
// regular files within a limit.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/filereading.h"

using namespace tq;
using Kind = FileProblem::Kind;

// The macro specialises a template of Qt's, so it stands at global scope, outside any namespace.
Q_DECLARE_METATYPE(tq::FileProblem::Kind)

class FileReadingTest : public QObject {
    Q_OBJECT

    static constexpr qint64 kLimit = 1024;

private slots:
    void files_are_read_or_refused_at_once_data() {
        QTest::addColumn<QString>("name");  // in a folder holding each kind of thing
        QTest::addColumn<bool>("read");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reason");
        // In the rows that are read, kind and reason are fillers: the test returns before it
        // compares them.
        QTest::newRow("a small file") << "small" << true << Kind::System << QString();
        QTest::newRow("a file at the limit") << "at-limit" << true << Kind::System << QString();
        QTest::newRow("an empty file") << "empty" << true << Kind::System << QString();
        // The limit is inclusive: 1024 bytes are read, 1025 are refused.
        QTest::newRow("a file one byte over")
            << "over" << false << Kind::TooLarge << "larger than the limit of 1 KiB";
        QTest::newRow("nothing there") << "missing" << false << Kind::Missing << "no such file";
        QTest::newRow("a folder") << "folder" << false << Kind::NotRegular
                                  << "not a regular file (a directory)";
        // A plain blocking open of this FIFO would wait for a writer that never comes.
        QTest::newRow("a FIFO without a writer")
            << "fifo" << false << Kind::NotRegular << "not a regular file (a FIFO)";
        // The reason names what the link leads to, not the link itself.
        QTest::newRow("a link to /dev/zero")
            << "zero" << false << Kind::NotRegular << "not a regular file (a character device)";
        QTest::newRow("/dev/zero itself") << "/dev/zero" << false << Kind::NotRegular
                                          << "not a regular file (a character device)";
        QTest::newRow("no name") << "" << false << Kind::EmptyPath << "no file name";
    }
    // Puts each path to ReadBoundedFile, OpenBoundedFile and ReadableFileProblem, which must all
    // agree on whether it can be read. The two that fetch or open the file run under one timer.
    void files_are_read_or_refused_at_once() {
        QFETCH(QString, name);
        QFETCH(bool, read);
        QFETCH(Kind, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const auto write = [&](const char* file, qint64 size) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
        };
        write("small", 10);
        write("at-limit", kLimit);
        write("empty", 0);
        write("over", kLimit + 1);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero")));
        // An empty name stays empty and an absolute one stays as it is. Joined to the folder, the
        // empty name would become the folder's own path and be refused for another reason.
        const QString path = name.isEmpty() || name.startsWith('/') ? name : dir.filePath(name);

        QElapsedTimer timer;
        timer.start();
        FileProblem problem;
        const std::optional<QByteArray> bytes = ReadBoundedFile(path, kLimit, &problem);
        QFile file;
        // On success the caller's QFile is left open at the start, which the readAll below relies
        // on.
        const std::optional<FileProblem> notOpened = OpenBoundedFile(path, kLimit, file);
        QVERIFY2(timer.elapsed() < 1000, "the read did not return at once");
        QCOMPARE(bytes.has_value(), read);
        QCOMPARE(ReadableFileProblem(path, kLimit).has_value(), !read);
        QCOMPARE(file.isOpen(), read);
        QCOMPARE(notOpened.has_value(), !read);
        if (read) {
            QCOMPARE(bytes->size(), QFileInfo(path).size());
            QCOMPARE(file.readAll(), *bytes);
            return;
        }
        // Both ways in must give the same message, so a caller may change from one to the other.
        QCOMPARE(notOpened->text(), problem.text());
        QCOMPARE(problem.kind, kind);
        QCOMPARE(problem.reason(), reason);
        // The path comes first even when it is empty: the row without a name expects ": no file
        // name".
        QCOMPARE(problem.text(), path + QStringLiteral(": ") + reason);
    }
};

QTEST_GUILESS_MAIN(FileReadingTest)
#include "tst_filereading.moc"
