/*
 * Checks two conversions of the Windows file layer: numeric Windows errors to errno values, and
 * paths with forward slashes to paths with backslashes. The slots ending in _data fill tables, and
 * the slot of the same name then runs once per row. One more test passes a converted error on to
 * FileProblem, to see that the errno selects the right message in both of its languages.
 */
#include <QtTest>
#include <cerrno>

#include "platform/fileproblem.h"
#include "platform/windowsfiles.h"

// The plain rules of the Windows file layer, checked on every system.
class tst_WindowsFiles : public QObject {
    Q_OBJECT
private slots:
    void windows_errors_become_the_errno_that_file_problems_word_data();
    void windows_errors_become_the_errno_that_file_problems_word();
    void a_full_disk_reads_as_on_linux_in_both_languages();
    void windows_paths_take_backslashes_data();
    void windows_paths_take_backslashes();
};

void tst_WindowsFiles::windows_errors_become_the_errno_that_file_problems_word_data() {
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("error");
    // The u suffix matters: a row value must have exactly the type of its column, and 2u is a
    // quint32 where a plain 2 would be an int.
    QTest::newRow("ERROR_FILE_NOT_FOUND") << 2u << ENOENT;
    QTest::newRow("ERROR_PATH_NOT_FOUND") << 3u << ENOENT;
    QTest::newRow("ERROR_ACCESS_DENIED") << 5u << EACCES;
    QTest::newRow("ERROR_WRITE_PROTECT") << 19u << EROFS;
    // A file held open by another program ends up with the same errno as a refused access, so the
    // two can no longer be told apart after the conversion.
    QTest::newRow("ERROR_SHARING_VIOLATION") << 32u << EACCES;
    QTest::newRow("ERROR_HANDLE_DISK_FULL") << 39u << ENOSPC;
    QTest::newRow("ERROR_FILE_EXISTS") << 80u << EEXIST;
    QTest::newRow("ERROR_DISK_FULL") << 112u << ENOSPC;
    QTest::newRow("ERROR_FILENAME_EXCED_RANGE") << 206u << ENAMETOOLONG;
    // EIO is the expected fallback for a code that has no errno of its own.
    QTest::newRow("a code without a counterpart") << 1117u << EIO;
}

void tst_WindowsFiles::windows_errors_become_the_errno_that_file_problems_word() {
    QFETCH(quint32, code);
    QFETCH(int, error);
    QCOMPARE(tq::ErrnoOfWindowsError(code), error);
}

void tst_WindowsFiles::a_full_disk_reads_as_on_linux_in_both_languages() {
    // The code 112 becomes ENOSPC before FileProblem sees it; the problem itself is built from an
    // errno.
    const tq::FileProblem problem = tq::FileProblem::Of(
        tq::FileProblem::Kind::System, QStringLiteral("C:/log.csv"), tq::ErrnoOfWindowsError(112));
    // The system is asked for its wording at run time, so the test doesn't depend on one
    // platform's phrase.
    QCOMPARE(problem.text(), QStringLiteral("C:/log.csv: ") + qt_error_string(ENOSPC));
    QCOMPARE(problem.windowReason(), QStringLiteral("磁盘空间不足"));
}

void tst_WindowsFiles::windows_paths_take_backslashes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("windows");
    QTest::newRow("drive") << "C:/data/dump.json"
                           << "C:\\data\\dump.json";
    // Backslashes pass through unchanged, so converting a path twice gives the same result as
    // converting it once.
    QTest::newRow("already native") << "C:\\data\\a.csv"
                                    << "C:\\data\\a.csv";
    QTest::newRow("share") << "//server/share/a.csv"
                           << "\\\\server\\share\\a.csv";
    QTest::newRow("Chinese name") << "D:/记录/温度.csv"
                                  << "D:\\记录\\温度.csv";
}

void tst_WindowsFiles::windows_paths_take_backslashes() {
    QFETCH(QString, path);
    QFETCH(QString, windows);
    // The width of wchar_t differs between systems; fromStdWString handles both widths, so the
    // Chinese row compares properly on each.
    QCOMPARE(QString::fromStdWString(tq::WindowsPath(path)), windows);
}

QTEST_GUILESS_MAIN(tst_WindowsFiles)
#include "tst_windowsfiles.moc"
