// The temperature log's CSV files as the trend's log viewer reads them: old
// and new rows, several ports, files it refuses with the line at fault, and
// what it refuses unread.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

#include "support/fiforelease.h"
#include "trend/trendlogreader.h"

using namespace tq;

namespace {

// Twelve columns: time, port and station, the eight channels, then the note. A whole row therefore
// holds eleven commas, which the field count cases further down rely on. The line end is part of
// the constant, so that rows can be appended directly; chopped(1) takes it off where a CRLF is
// wanted.
const QByteArray kHeader = "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n";

// "COM3/7: 2024-05-01T00:00:00.000Z 21.5 22.0 E - ...; ..." per series,
// series apart by " | "; E a sensor error, - no reading, times in UTC.
QString Summary(const TrendLog& log) {
    QStringList all;
    for (const TrendLogSeries& s : log.series) {
        QStringList rows;
        // Each row of a series is one index into timesMs and into the value column of every
        // channel, so r must stay below s.rows() for both.
        for (qsizetype r = 0; r < s.rows(); ++r) {
            QStringList fields{
                QDateTime::fromMSecsSinceEpoch(s.timesMs[r], Qt::UTC).toString(Qt::ISODateWithMs)};
            for (int c = 0; c < ChannelCount; ++c) {
                const float v = s.values[c][r];
                // The sensor error is compared for first, so it gets its own letter whatever
                // IsReading says of it; what is left and is no reading becomes "-".
                // QString::number prints six significant digits without trailing zeros: 22.0 comes
                // out as "22", and 21.53 held as a float still as "21.53".
                fields << (v == TrendLogSeries::SensorError ? QStringLiteral("E")
                           : !TrendLogSeries::IsReading(v)  ? QStringLiteral("-")
                                                            : QString::number(v));
            }
            rows << fields.join(QLatin1Char(' '));
        }
        // The one-based numbers of the channels flagged as hundredths, run together: channels 1
        // and 2 give "12". With none flagged the whole word is left out of the summary, so the
        // other cases need not mention it.
        QString hundredths;
        for (int c = 0; c < ChannelCount; ++c)
            if (s.hundredths[c]) hundredths += QString::number(c + 1);
        // Each arg() fills the lowest marker still left, so the order of these calls is the order
        // port, station, hundredths, rows.
        all << QStringLiteral("%1/%2%3: %4")
                   .arg(s.port)
                   .arg(s.station)
                   .arg(hundredths.isEmpty() ? QString()
                                             : QStringLiteral(" hundredths ") + hundredths)
                   .arg(rows.join(QStringLiteral("; ")));
    }
    return all.join(QStringLiteral(" | "));
}

}  // namespace

class TrendLogReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, before the first test function, so the time zone is set before
    // a row is parsed.
    void initTestCase() {
        // Local time for the rows without an offset: eight hours east of UTC, no summer time.
        qputenv("TZ", "CST-8");
        // qputenv changes only the environment; tzset makes the C library take the new zone over.
        // The sign in TZ counts the hours to be added to reach UTC, so "CST-8" lies east of it:
        // 08:00 in a row without an offset is 00:00Z.
        tzset();
    }

    // Qt Test calls the slot ending in _data first and then runs the test of the same name once
    // per row. Each row gives the bytes of a whole file and what Summary must make of it.
    void log_files_are_read_in_both_forms_of_a_row_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("summary");
        // The old form writes the word 错误 into the cell itself. The second row has eight empty
        // cells and a note that names no channel, so it yields dashes, but the row and its time
        // are kept.
        QTest::newRow("old rows: local times, a sensor error as 错误")
            << kHeader +
                   "2024-05-01T08:00:00.000,COM3,7,21.5,22.0,-1.5,错误,23.4,0.0,1.0,2.0,\n"
                   "2024-05-01T08:00:01.000,COM3,7,,,,,,,,,no reply\n"
            << "COM3/7: 2024-05-01T00:00:00.000Z 21.5 22 -1.5 E 23.4 0 1 2; "
               "2024-05-01T00:00:01.000Z - - - - - - - -";
        // In the new form the cell is empty and only the note tells a sensor error from a missing
        // reading. In the second row two errors stand in one note, parted by "; ", and both ch3
        // and ch4 must become E. The offset is taken off: 14:03:07.123+08:00 is 06:03:07.123Z.
        QTest::newRow("new rows: an offset, a sensor error as an empty cell and a note")
            << kHeader +
                   "2026-12-31T14:03:07.123+08:00,COM3,7,21.5,,22.5,23.0,23.5,24.0,24.5,25.0,"
                   "ch2 sensor error\n"
                   "2026-12-31T06:03:08.123Z,COM3,7,21.5,22.0,,,23.5,24.0,24.5,25.0,"
                   "ch3 sensor error; ch4 sensor error\n"
            << "COM3/7: 2026-12-31T06:03:07.123Z 21.5 E 22.5 23 23.5 24 24.5 25; "
               "2026-12-31T06:03:08.123Z 21.5 22 E E 23.5 24 24.5 25";
        // The form is decided row by row, not once for the file. The first row falls back on the
        // local zone; the third lies west of UTC, so its offset is added: 14:03:09 and 01:30 make
        // 15:33:09Z.
        QTest::newRow("old and new rows in one file")
            << kHeader +
                   "2026-12-31T14:03:07.000,COM1,1,1.0,,,,,,,,\n"
                   "2026-12-31T14:03:08.000+08:00,COM1,1,2.0,,,,,,,,\n"
                   "2026-12-31T14:03:09.000-01:30,COM1,1,3.0,,,,,,,,\n"
            << "COM1/1: 2026-12-31T06:03:07.000Z 1 - - - - - - -; "
               "2026-12-31T06:03:08.000Z 2 - - - - - - -; "
               "2026-12-31T15:33:09.000Z 3 - - - - - - -";
        // Near misses of the sensor error note: "xch3" does not begin with the channel's name and
        // ch9 is beyond the eight channels. A looser search would turn a dash into an E.
        QTest::newRow("an unknown note is no fault, and names no sensor error")
            << kHeader +
                   "2024-05-01T08:00:00.000,COM1,1,,,,,,,,,relay 2 switched; "
                   "xch3 sensor error; ch9 sensor error\n"
            << "COM1/1: 2024-05-01T00:00:00.000Z - - - - - - - -";
        // A series is a port and a station together, so COM3/7 and COM3/1 stay apart. The order is
        // that of first appearance, not of the names: /dev/ttyUSB0 stays ahead of COM3, and its
        // second row joins its first although another port's row lies between them.
        QTest::newRow("several ports and stations, in the order first seen")
            << kHeader +
                   "2024-05-01T08:00:00.000,/dev/ttyUSB0,2,1.0,,,,,,,,\n"
                   "2024-05-01T08:00:00.000,COM3,7,2.0,,,,,,,,\n"
                   "2024-05-01T08:00:01.000,/dev/ttyUSB0,2,3.0,,,,,,,,\n"
                   "2024-05-01T08:00:01.000,COM3,1,4.0,,,,,,,,\n"
            << "/dev/ttyUSB0/2: 2024-05-01T00:00:00.000Z 1 - - - - - - -; "
               "2024-05-01T00:00:01.000Z 3 - - - - - - - | "
               "COM3/7: 2024-05-01T00:00:00.000Z 2 - - - - - - - | "
               "COM3/1: 2024-05-01T00:00:01.000Z 4 - - - - - - -";
        // A comma inside quotes belongs to the port's name, and a doubled quote in the note does
        // not end it. The byte order mark must not spoil the match of the header, nor may a lone
        // CRLF count as a row with too few fields.
        QTest::newRow("a quoted port, CRLF line ends, a byte order mark, empty lines")
            << "\xEF\xBB\xBF" + kHeader.chopped(1) + "\r\n" +
                   "2024-05-01T08:00:00.000,\"tcp://a,b\",1,1.0,,,,,,,,\"say \"\"x\"\"\"\r\n\r\n"
                   "\r\n"
            << "tcp://a,b/1: 2024-05-01T00:00:00.000Z 1 - - - - - - -";
        // Taken as a row, the second header would be refused for having the word "time" as its
        // time. Both rows must end up in the one series COM1/1.
        QTest::newRow("files put one after the other: the second header is passed over")
            << kHeader + "2024-05-01T08:00:00.000,COM1,1,1.0,,,,,,,,\n" + kHeader +
                   "2024-05-01T09:00:00.000,COM1,1,2.0,,,,,,,,\n"
            << "COM1/1: 2024-05-01T00:00:00.000Z 1 - - - - - - -; "
               "2024-05-01T01:00:00.000Z 2 - - - - - - -";
        // Two decimals mark a channel as hundredths: 21.53 and 22.01 do, 23.5 with its one decimal
        // and the empty cells do not.
        QTest::newRow("hundredths are told per channel")
            << kHeader + "2024-05-01T08:00:00.000,COM1,1,21.53,22.01,,,23.5,,,,\n"
            << "COM1/1 hundredths 12: 2024-05-01T00:00:00.000Z 21.53 22.01 - - 23.5 - - -";
        // The file has 08:00:05 before 08:00:01.5, and the summary has them the other way round.
        // The second time also puts a space for the T and has one decimal, which is read as 500
        // ms.
        QTest::newRow("rows out of time order are sorted, and times may lack decimals")
            << kHeader +
                   "2024-05-01T08:00:05,COM1,1,2.0,,,,,,,,\n"
                   "2024-05-01 08:00:01.5,COM1,1,1.0,,,,,,,,\n"
            << "COM1/1: 2024-05-01T00:00:01.500Z 1 - - - - - - -; "
               "2024-05-01T00:00:05.000Z 2 - - - - - - -";
    }
    void log_files_are_read_in_both_forms_of_a_row() {
        QFETCH(QByteArray, file);
        QFETCH(QString, summary);
        const TrendLogReader::Result result = TrendLogReader::Parse(file);
        // get_if gives null when the result holds a log. Asking for the fault first lets a failed
        // case print its line, kind and detail; std::get on the wrong alternative would merely
        // throw.
        const auto* fault = std::get_if<TrendLogFault>(&result);
        QVERIFY2(!fault, fault ? qPrintable(QStringLiteral("line %1: %2 %3")
                                                .arg(fault->line)
                                                .arg(int(fault->kind))
                                                .arg(fault->detail))
                               : "");
        QCOMPARE(Summary(std::get<TrendLog>(result)), summary);
    }

    void damaged_and_foreign_files_are_refused_with_the_line_at_fault_data() {
        using Kind = TrendLogFault::Kind;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kind");
        // Qt Test wants each value in a row to have exactly its column's type, hence the LL on the
        // line numbers and the int() around the kinds.
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("detail");
        // A row without fault, put ahead of a bad one so that the line reported has to be counted
        // and cannot be a fixed 2.
        const QByteArray good = "2024-05-01T08:00:00.000,COM1,1,1.0,,,,,,,,\n";
        QTest::newRow("an empty file") << QByteArray() << int(Kind::NotALog) << 1LL << "";
        QTest::newRow("another program's CSV")
            << QByteArray("date,value\n2024-05-01,3\n") << int(Kind::NotALog) << 1LL << "";
        QTest::newRow("a configuration file")
            << QByteArray("{\n  \"format\": \"tq7420-config\"\n}\n") << int(Kind::NotALog) << 1LL
            << "";
        // A good header is not enough: without a row the file is refused, with the header's line
        // as the place.
        QTest::newRow("a header and no rows") << kHeader << int(Kind::NoRows) << 1LL << "";
        // Ten commas make eleven fields, and the count found is the detail. The row is refused
        // rather than filled up with an empty note.
        QTest::newRow("a row with a field too few")
            << kHeader + good + "2024-05-01T08:00:01.000,COM1,1,1.0,,,,,,,\n"
            << int(Kind::FieldCount) << 3LL << "11";
        // The line end is taken off the good row and another comma and field are put on, which
        // makes thirteen.
        QTest::newRow("a row with a field too many") << kHeader + good + good.chopped(1) + ",x\n"
                                                     << int(Kind::FieldCount) << 3LL << "13";
        QTest::newRow("a time that is no time") << kHeader + "yesterday,COM1,1,1.0,,,,,,,,\n"
                                                << int(Kind::BadTime) << 2LL << "yesterday";
        // The text has the shape of a time but names no date, so checking the shape alone would
        // let it through. The whole field is given back as the detail.
        QTest::newRow("a month 13")
            << kHeader + good + "2024-13-01T08:00:00.000,COM1,1,1.0,,,,,,,,\n"
            << int(Kind::BadTime) << 3LL << "2024-13-01T08:00:00.000";
        // An offset needs hours and minutes. Dropping the "+08" and reading the rest as local time
        // would accept a row that is not fully understood.
        QTest::newRow("an offset without its minutes")
            << kHeader + "2024-05-01T08:00:00.000+08,COM1,1,1.0,,,,,,,,\n"
            << int(Kind::BadTime) << 2LL << "2024-05-01T08:00:00.000+08";
        // The highest station number that fits a byte is 255. Cutting 300 down to a byte would
        // give 44, a wrong but plausible station, so it has to be refused.
        QTest::newRow("a station beyond 255")
            << kHeader + "2024-05-01T08:00:00.000,COM1,300,1.0,,,,,,,,\n"
            << int(Kind::BadStation) << 2LL << "300";
        QTest::newRow("a temperature that is a word")
            << kHeader + good + good + "2024-05-01T08:00:02.000,COM1,1,1.0,abc,,,,,,,\n"
            << int(Kind::BadTemperature) << 4LL << "ch2 \"abc\"";
        // A general conversion from text to number would take 1e5 as 100000; in a temperature cell
        // it is a fault. Eight commas after the station put it in ch8.
        QTest::newRow("a temperature with an exponent")
            << kHeader + "2024-05-01T08:00:00.000,COM1,1,,,,,,,,1e5,\n"
            << int(Kind::BadTemperature) << 2LL << "ch8 \"1e5\"";
        // The open quote takes in the commas after it. Reported as a wrong number of fields, the
        // fault would point away from its cause.
        QTest::newRow("a quote that does not end")
            << kHeader + "2024-05-01T08:00:00.000,\"COM1,1,1.0,,,,,,,,\n"
            << int(Kind::BadQuotes) << 2LL << "";
        // The 5000 bytes hold no comma either, so the result also settles which check comes first:
        // the length of a line, then its fields.
        QTest::newRow("a line of binary junk") << kHeader + good + QByteArray(5000, '\x01') + "\n"
                                               << int(Kind::LineTooLong) << 3LL << "";
        // The last line has no line end and stops within ch1, so four fields are found. It must
        // not be taken for a whole row just because the file ends there.
        QTest::newRow("a row cut short at its end")
            << kHeader + good + "2024-05-01T08:00:01.000,COM1,1,1." << int(Kind::FieldCount) << 3LL
            << "4";
    }
    void damaged_and_foreign_files_are_refused_with_the_line_at_fault() {
        QFETCH(QByteArray, file);
        QFETCH(int, kind);
        QFETCH(qint64, line);
        QFETCH(QString, detail);
        const TrendLogReader::Result result = TrendLogReader::Parse(file);
        const auto* fault = std::get_if<TrendLogFault>(&result);
        // The pointer is null when the file was accepted, so this has to stand ahead of the lines
        // that look into the fault.
        QVERIFY(fault);
        QCOMPARE(int(fault->kind), kind);
        QCOMPARE(fault->line, line);
        QCOMPARE(fault->detail, detail);
    }

    void a_file_is_read_from_disk_with_its_path_and_progress() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader);
        // 70,000 rows of some 44 bytes make about 3 MB, enough for more than one report of
        // progress. The minute starts again after 3600 rows, so times repeat; only the number of
        // rows is checked here, not their order.
        for (int i = 0; i < 70'000; ++i)
            file.write(QStringLiteral("2024-05-01T08:%1:%2.000,COM1,1,%3.5,,,,,,,,\n")
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 40)
                           .toUtf8());
        file.close();
        // Collects the progress in the order it is told, in thousandths of the file.
        QList<int> told;
        const auto result =
            TrendLogReader::Read(path, nullptr, [&told](int permille) { told << permille; });
        QVERIFY(std::holds_alternative<TrendLog>(result));
        QCOMPARE(std::get<TrendLog>(result).path, path);
        QCOMPARE(std::get<TrendLog>(result).rows(), 70'000);
        // At least two reports, so that the closing 1000 cannot be the only one.
        QVERIFY(told.size() >= 2);
        QCOMPARE(told.last(), 1000);

        // The flag is set before the read begins, so the outcome does not hang on how fast the
        // file is read. Being atomic, it could also be set by another thread during a read.
        std::atomic<bool> cancel{true};
        const auto cancelled = TrendLogReader::Read(path, &cancel);
        QCOMPARE(int(std::get<TrendLogFault>(cancelled).kind), int(TrendLogFault::Kind::Cancelled));
        const auto missing = TrendLogReader::Read(dir.filePath(QStringLiteral("none.csv")));
        QCOMPARE(int(std::get<TrendLogFault>(missing).kind), int(TrendLogFault::Kind::CannotOpen));
    }

    void a_file_read_in_pieces_gives_what_it_gives_read_whole_data() {
        // What is put after the last row once its own line end has been taken off. An empty value
        // leaves the file without a final line end, which must not cost that row.
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<int>("line");  // of the fault, 0 for none
        QTest::newRow("the last line with its end") << QByteArray("\n") << 0;
        QTest::newRow("the last line without its end") << QByteArray() << 0;
        // The 5000 characters lengthen the last row, so the fault lies far down the file. The 1
        // merely says that a fault is expected; its line is checked by comparing both ways of
        // reading.
        QTest::newRow("a line with no end longer than a line of a log")
            << QByteArray(5000, 'x') << 1;
    }
    void a_file_read_in_pieces_gives_what_it_gives_read_whole() {
        QFETCH(QByteArray, end);
        QFETCH(int, line);
        // Lines of changing length, so that the pieces' ends fall anywhere
        // in a line, CRLF among them; more than a few pieces of a file.
        QByteArray bytes = kHeader;
        int rows = 0;
        // 9 MiB, so that the file does not fit a single piece and lines get cut at several places.
        while (bytes.size() < 9 * 1024 * 1024) {
            // The remainders by 3 and by 7 go through all 21 pairs of port and station, so rows of
            // many series are interleaved. The note grows from 0 to 12 letters, which shifts every
            // later line against the ends of the pieces.
            bytes += QStringLiteral("2024-05-01T08:%1:%2.%3+08:00,COM%4,%5,%6.5,,,,,,,,%7")
                         .arg(rows / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(rows % 60, 2, 10, QLatin1Char('0'))
                         .arg(rows % 1000, 3, 10, QLatin1Char('0'))
                         .arg(1 + rows % 3)
                         .arg(1 + rows % 7)
                         .arg(rows % 40)
                         .arg(QString(rows % 13, QLatin1Char('n')))
                         .toUtf8();
            // Every fifth line ends in CRLF, so a piece may also end between the two characters.
            bytes += rows % 5 == 0 ? "\r\n" : "\n";
            ++rows;
        }
        // Takes off the last line end, of either kind, so that `end` alone decides how the file
        // finishes.
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
        bytes += end;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // Read goes through the disk and Parse takes the same bytes at once; the result of one is
        // the measure for the other.
        const auto read = TrendLogReader::Read(path);
        const auto whole = TrendLogReader::Parse(bytes);
        if (line > 0) {
            QCOMPARE(int(std::get<TrendLogFault>(read).kind),
                     int(TrendLogFault::Kind::LineTooLong));
            // A reader that starts its count of lines again with each piece would differ here.
            QCOMPARE(std::get<TrendLogFault>(read).line, std::get<TrendLogFault>(whole).line);
            return;
        }
        // The count comes from the loop that wrote the rows, so a row lost or doubled where two
        // pieces meet shows even if both ways of reading agreed on it.
        QCOMPARE(std::get<TrendLog>(read).rows(), rows);
        // Compares port, station, time and value of every row, since equal numbers of rows could
        // still hide a damaged one.
        QCOMPARE(Summary(std::get<TrendLog>(read)), Summary(std::get<TrendLog>(whole)));
    }

    void what_is_no_regular_file_or_too_large_is_refused_unread_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");  // FileProblem::Kind
        QTest::addColumn<QString>("reason");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, so a
        // reader that opens first and asks later would hang here.
        QTest::newRow("a FIFO without a writer")
            << "fifo.csv" << int(FileProblem::Kind::NotRegular) << "not a regular file (a FIFO)";
        // The link is followed: the reason names the character device behind it. /dev/zero never
        // comes to an end, so reading it to its end would not either.
        QTest::newRow("a link to /dev/zero") << "zero.csv" << int(FileProblem::Kind::NotRegular)
                                             << "not a regular file (a character device)";
        QTest::newRow("a folder") << "folder.csv" << int(FileProblem::Kind::NotRegular)
                                  << "not a regular file (a directory)";
        // The length alone must lead to the refusal, and the reason gives the bound in MiB.
        QTest::newRow("a file one byte beyond the bound")
            << "huge.csv" << int(FileProblem::Kind::TooLarge)
            << "larger than the limit of 1024 MiB";
    }
    void what_is_no_regular_file_or_too_large_is_refused_unread() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // All four entries are made for each data row, though only the one called `name` is read;
        // that keeps the set-up the same for every case.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600) == 0);
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.csv")));
        QVERIFY(QDir(dir.path()).mkdir("folder.csv"));
        QFile huge(dir.filePath("huge.csv"));  // sparse: nothing is written
        // One byte above the bound is the smallest size that must be refused, so a comparison off
        // by one would show.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(TrendLogReader::MaxFileBytes + 1));
        huge.close();

        // In place before the read starts, so that it covers the whole call.
        const tq::test::FifoRelease release(path, 5000);
        const auto result = TrendLogReader::Read(path);
        // Asked ahead of the fault, so that a read that had to wait is reported as that and not as
        // some other mismatch.
        QVERIFY2(!release.released(), "the read waited for a writer");
        const auto* fault = std::get_if<TrendLogFault>(&result);
        QVERIFY(fault);
        // All four cases share the outer kind CannotOpen; which of them it was is told by the file
        // problem carried inside the fault.
        QCOMPARE(int(fault->kind), int(TrendLogFault::Kind::CannotOpen));
        QCOMPARE(int(fault->file.kind), kind);
        QCOMPARE(fault->file.text(), path + QStringLiteral(": ") + reason);
    }
};

// No application object is made, as nothing here needs an event loop or widgets. The .moc file has
// to be included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TrendLogReaderTest)
#include "tst_trendlogreader.moc"
