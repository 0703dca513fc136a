// Files written whole: beside the target, checked, then renamed over it.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/filesave.h"
#include "support/smalltmpfs.h"

using namespace tq;
using tq::test::SmallTmpfs;
using Kind = FileProblem::Kind;

Q_DECLARE_METATYPE(tq::FileProblem::Kind)

namespace {

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The file is closed when the function returns, so the bytes are out of QFile's buffer before a
// save looks at the target.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden names are included so that a temporary file with a leading dot would show up too. Sorting
// by name lets the lists be compared as they stand.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

class FileSaveTest : public QObject {
    Q_OBJECT

private slots:
    // SaveWholeFile returns a problem or nothing, so a negated call means that the save succeeded.
    // The old content is far longer than the new, 1037 bytes against 4, and any tail left over
    // would fail the comparison.
    void a_save_replaces_the_old_content_and_keeps_its_permissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("module.json");
        WriteFile(path, QByteArray(1037, 'o'));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(!SaveWholeFile(path, "new\n"));
        QCOMPARE(ReadAll(path), QByteArray("new\n"));
        // Qt reports the rights of the user running the program beside those of the owner. The
        // test owns the file, so the two User flags join the three that were set.
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadUser | QFile::WriteUser);
        // The target is the only entry left, so the temporary file is gone after the rename.
        QCOMPARE(Entries(dir.path()), QStringList{"module.json"});
    }

    void a_new_file_is_made_with_the_usual_permissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.json");
        QVERIFY(!SaveWholeFile(path, "{}\n"));
        QCOMPARE(ReadAll(path), QByteArray("{}\n"));
        // The other bits depend on the umask of whoever runs the test, so just the owner's read
        // right is checked.
        QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
    }

    // A rename over the link's own path would put a regular file in its place and leave real.json
    // old. The save has to find the link's target and replace that.
    void a_symbolic_link_stays_a_link_to_the_new_content() {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.json");
        const QString link = dir.filePath("link.json");
        WriteFile(real, "old");
        QVERIFY(QFile::link(real, link));
        QVERIFY(!SaveWholeFile(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(real), QByteArray("new"));
    }

    void a_link_to_a_file_not_there_yet_makes_that_file_and_stays_a_link() {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.json");
        const QString link = dir.filePath("link.json");
        // The link dangles at this point: link() does not need its target to exist.
        QVERIFY(QFile::link(real, link));
        QVERIFY(!SaveWholeFile(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(real), QByteArray("new"));
    }

    // The old file must outlive a save that runs out of room midway, which holds only if the new
    // bytes go to another file first and the rename waits until they are all written.
    void a_full_disk_leaves_the_old_file_as_it_was_and_no_temporary() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        const QString path = fs.path("old.json");
        const QByteArray old(1037, 'o');
        WriteFile(path, old);
        fs.fill();
        const auto problem = SaveWholeFile(path, QByteArray(8192, 'n'));
        QVERIFY(problem);
        QCOMPARE(problem->kind, Kind::System);
        QCOMPARE(problem->error, ENOSPC);
        QCOMPARE(problem->text(), path + QStringLiteral(": No space left on device"));
        QCOMPARE(ReadAll(path), old);
        // The list is compared in name order and as a whole, so a half-written temporary would
        // appear as a third entry.
        QCOMPARE(Entries(fs.folder()), QStringList({SmallTmpfs::kFiller, "old.json"}));
        // With room again the same save goes through.
        fs.empty();
        QVERIFY(!SaveWholeFile(path, QByteArray(8192, 'n')));
        QCOMPARE(ReadAll(path), QByteArray(8192, 'n'));
    }

    // SaveTargetProblem must find the read-only file system by itself, before a save is tried, so
    // that a caller can warn early.
    void a_read_only_folder_is_refused_before_anything_is_written() {
        SmallTmpfs fs(64 * 1024, true);
        SKIP_UNLESS_MOUNTED(fs);
        const QString path = fs.path("x.json");
        const auto before = SaveTargetProblem(path);
        QVERIFY(before);
        QCOMPARE(before->error, EROFS);
        QVERIFY(SaveWholeFile(path, "x"));
        QVERIFY(Entries(fs.folder()).isEmpty());
    }

    void targets_that_cannot_be_saved_to_are_refused_and_left_alone_data() {
        QTest::addColumn<QString>("target");  // "%1" is a temporary folder
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an empty path") << QString() << Kind::EmptyPath << "no file name";
        QTest::newRow("/dev/full")
            << "/dev/full" << Kind::NotRegular << "not a regular file (a character device)";
        // The link is followed before the kind is judged, so it gets the same reason as the device
        // itself.
        QTest::newRow("a link to /dev/full")
            << "%1/full" << Kind::NotRegular << "not a regular file (a character device)";
        QTest::newRow("a folder") << "%1/folder" << Kind::NotRegular
                                  << "not a regular file (a directory)";
        QTest::newRow("a FIFO") << "%1/fifo" << Kind::NotRegular << "not a regular file (a FIFO)";
        QTest::newRow("a folder that is not there")
            << "%1/nonexistent/dir/x.json" << Kind::NoDirectory << "the folder does not exist";
        // A parent that exists but is a regular file is reported just like one that is missing.
        QTest::newRow("a folder that is a file")
            << "%1/file/x.json" << Kind::NoDirectory << "the folder does not exist";
    }
    // Each target is put first to SaveTargetProblem and then to SaveWholeFile; both must refuse it
    // with the same reason.
    void targets_that_cannot_be_saved_to_are_refused_and_left_alone() {
        QFETCH(QString, target);
        QFETCH(Kind, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link("/dev/full", dir.filePath("full")));
        WriteFile(dir.filePath("file"), "f");
        // Taken after the set-up, so that any difference later comes from the refused save.
        const QStringList before = Entries(dir.path());
        // Only targets with a placeholder are filled in: "%1/folder" becomes the folder inside the
        // temporary one, while "/dev/full" and the empty path are used unchanged.
        const QString path = target.contains("%1") ? target.arg(dir.path()) : target;
        const auto checked = SaveTargetProblem(path);
        QVERIFY(checked);
        QCOMPARE(checked->kind, kind);
        QCOMPARE(checked->reason(), reason);
        const auto saved = SaveWholeFile(path, "x");
        QVERIFY(saved);
        QCOMPARE(saved->text(), path + QStringLiteral(": ") + reason);
        QCOMPARE(Entries(dir.path()), before);
        // This file stands in the place of a folder in the "%1/file/x.json" row and must keep its
        // one byte.
        QCOMPARE(ReadAll(dir.filePath("file")), QByteArray("f"));
    }
};

QTEST_GUILESS_MAIN(FileSaveTest)
#include "tst_filesave.moc"
