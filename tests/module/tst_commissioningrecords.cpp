// The commissioning records: their rows in CSV and back, the rows a run
// leaves, a record appended to and read back for one module.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "module/commissioningrecords.h"

using namespace tq;

namespace {

// Builds a complete record in which only the channel and the result vary. The numbers agree with
// each other: an offset of -13 tenths is -1.3 degrees, which takes the mean from 2430 hundredths
// to 2300, the reference.
CalibrationRecord Calibration(int channel, const QString& result) {
    CalibrationRecord r;
    r.time = QStringLiteral("2026-12-31T14:03:07.123+08:00");
    r.hardwareId = 4660;
    r.station = 7;
    r.channel = channel;
    r.referenceHundredths = 2300;
    r.samples = 10;
    r.toleranceHundredths = 20;
    r.meanBeforeHundredths = 2430;
    r.spreadBeforeHundredths = 0;
    r.offsetBeforeTenths = 0;
    r.offsetAfterTenths = -13;
    r.meanAfterHundredths = 2300;
    r.result = result;
    return r;
}

// A file that cannot be opened gives an empty array, so a count over it is 0 and the comparison
// that uses it fails as an ordinary test failure.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Qt Test finds the private slots by name through the meta-object and runs them. A slot ending in
// _data fills the table for the slot of the same name without that ending, so the two must be
// renamed together.
class CommissioningRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void a_calibration_row_is_its_fields_in_the_headers_order() {
        QCOMPARE(CalibrationRecordLine(Calibration(3, "calibrated")),
                 QStringLiteral("2026-12-31T14:03:07.123+08:00,4660,7,3,23.00,10,0.20,24.30,0.00,"
                                "0.0,-1.3,23.00,calibrated"));
        // The failure text holds no comma or quote, so it is expected in the row without quotes
        // around it.
        CalibrationRecord failed = Calibration(5, "failed: write of offset5 on COM3: no reply");
        // A mean that was never measured must leave its field empty rather than 0.00. Fields count
        // from 0, the mean after is field 11 and the result field 12, so the section from 11 on
        // starts with the bare comma.
        failed.meanAfterHundredths.reset();
        QCOMPARE(CalibrationRecordLine(failed).section(QLatin1Char(','), 11),
                 QStringLiteral(",failed: write of offset5 on COM3: no reply"));
    }

    void a_row_reads_back_as_it_was_written_data() {
        QTest::addColumn<QString>("result");
        QTest::newRow("calibrated") << "calibrated";
        // The comma would split the field and the quotes would end it early unless the writer
        // escapes them and the reader undoes that.
        QTest::newRow("a comma and quotes in it") << "failed: \"write\", then none";
    }
    void a_row_reads_back_as_it_was_written() {
        QFETCH(QString, result);
        const CalibrationRecord written = Calibration(8, result);
        const auto read = CalibrationRecordOfLine(CalibrationRecordLine(written));
        QVERIFY(read);
        // Comparing the two rows as text covers the written fields at once, and it also shows that
        // writing a record that was read back changes nothing.
        QCOMPARE(CalibrationRecordLine(*read), CalibrationRecordLine(written));

        RelayTestRecord relay;
        relay.time = written.time;
        relay.hardwareId = 4660;
        relay.relay = 2;
        relay.mode = 1;
        relay.source = 3;
        relay.on = QStringLiteral("yes");
        relay.off = QStringLiteral("not asked");
        relay.switchAfter = QStringLiteral("off");
        relay.result = QStringLiteral("interrupted");
        // The awkward text goes into the note here, while the result stays a plain word, so
        // quoting is tried on a second field and a second record type.
        relay.note = result;
        const auto back = RelayTestRecordOfLine(RelayTestRecordLine(relay));
        QVERIFY(back);
        QCOMPARE(back->note, result);
        QCOMPARE(RelayTestRecordLine(*back), RelayTestRecordLine(relay));
    }

    // Each line breaks one rule of a calibration row, and the reader must answer with no record
    // instead of a partly filled one.
    void rows_that_do_not_read_are_none_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("the header") << CalibrationRecordHeader();
        // Twelve fields instead of thirteen: the row stops after the mean and lacks the result.
        QTest::newRow("a field short") << "2026-12-31T14:03:07,4660,7,3,23.00,10,0.20,24.30,0.00,"
                                          "0.0,-1.3,23.00";
        QTest::newRow("channel 9") << "t,4660,7,9,23.00,10,0.20,24.30,0.00,0.0,-1.3,23.00,ok";
        QTest::newRow("a reference that is no number")
            << "t,4660,7,3,warm,10,0.20,24.30,0.00,0.0,-1.3,23.00,ok";
        QTest::newRow("a quote that does not end")
            << "t,4660,7,3,23.00,10,0.20,24.30,0.00,0.0,-1.3,23.00,\"calibrated";
    }
    void rows_that_do_not_read_are_none() {
        QFETCH(QString, line);
        QVERIFY(!CalibrationRecordOfLine(line));
    }

    void a_run_leaves_a_row_for_each_channel_it_wrote_and_each_relay_it_touched() {
        CalibrationRun calibration;
        calibration.station = 7;
        calibration.hardwareId = 4660;
        // Run structures count channels from 0 and records count from 1, so channel 2 here is
        // expected as 3 in the row.
        ChannelCalibration written;
        written.channel = 2;
        written.written = true;
        written.outcome = ChannelCalibration::Outcome::Calibrated;
        // Its written flag is not set, and a channel that was not written leaves no row, so one
        // row is expected from two channels.
        ChannelCalibration refused;
        refused.channel = 3;
        refused.outcome = ChannelCalibration::Outcome::Refused;
        calibration.channels = {written, refused};
        // The zone is a fixed offset of 8 * 3600 seconds, so the text ends in +08:00 whatever zone
        // the test machine is set to.
        const QDateTime at(QDate(2026, 12, 31), QTime(14, 3, 7, 123), QTimeZone(8 * 3600));
        const QList<CalibrationRecord> rows = RecordsOf(calibration, at);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().channel, 3);
        QCOMPARE(rows.first().time, QStringLiteral("2026-12-31T14:03:07.123+08:00"));
        QCOMPARE(rows.first().result, QStringLiteral("calibrated"));

        RelayTestRun relays;
        relays.hardwareId = 4660;
        RelayCheck passed;
        passed.relay = 0;
        passed.touched = passed.restored = passed.switchedOff = true;
        passed.on = passed.off = RelayCheck::Step::Yes;
        passed.outcome = RelayCheck::Outcome::Passed;
        // A relay that was touched and then cut off still gets a row, since its state may have
        // changed.
        RelayCheck cut;
        cut.relay = 1;
        cut.touched = true;
        cut.on = RelayCheck::Step::Yes;
        cut.outcome = RelayCheck::Outcome::Interrupted;
        cut.note = QStringLiteral("interrupted");
        // Never touched, so it must be missing from the rows.
        RelayCheck untested;
        untested.relay = 2;
        relays.relays = {passed, cut, untested};
        const QList<RelayTestRecord> tests = RecordsOf(relays, at);
        QCOMPARE(tests.size(), 2);
        // The section skips the first three fields and starts at the relay number, 1 for index 0.
        // Mode and source were not set and stay empty, and the closing comma is the empty note.
        QCOMPARE(RelayTestRecordLine(tests.at(0)).section(QLatin1Char(','), 3),
                 QStringLiteral("1,,,yes,yes,yes,unknown,off,passed,"));
        // A step that was not reached reads "not asked", and a switch not known to be off reads
        // "unknown", never "on".
        QCOMPARE(RelayTestRecordLine(tests.at(1)).section(QLatin1Char(','), 3),
                 QStringLiteral("2,,,yes,not asked,no,unknown,unknown,interrupted,interrupted"));
    }

    void a_record_gets_its_header_once_and_reads_back_for_one_module() {
        QTemporaryDir dir;
        const QString path = CalibrationRecordPath(dir.path());
        for (int run = 0; run < 2; ++run) {
            // A new object for each pass makes the second open meet a file that already has rows,
            // which is where a second header could slip in.
            RecordFile file;
            QVERIFY(!file.open(path, CalibrationRecordHeader()));
            QVERIFY(file.append(CalibrationRecordLine(Calibration(3, run ? "second" : "first"))));
            CalibrationRecord other = Calibration(3, "another module");
            other.hardwareId = 99;
            QVERIFY(file.append(CalibrationRecordLine(other)));
            QCOMPARE(file.close(), qint64(0));
        }
        QCOMPARE(ReadAll(path).count(CalibrationRecordHeader().toUtf8()), 1);
        const auto rows = ReadCalibrationRecords(path, 4660);
        QVERIFY(rows);
        // Four rows were appended, two of them for hardware ID 99, which the reader leaves out.
        QCOMPARE(rows->size(), 2);
        const QList<CalibrationRecord> latest = LatestPerChannel(*rows);
        QCOMPARE(latest.size(), 1);
        // Both rows are for channel 3, and the one appended later wins although their times are
        // equal.
        QCOMPARE(latest.first().result, QStringLiteral("second"));
        // A missing file reads as an empty list, not as a failure, so the result can be used
        // without a check.
        QCOMPARE(ReadCalibrationRecords(dir.filePath("none.csv"), 4660)->size(), 0);
    }

    void a_record_that_is_no_regular_file_is_refused() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // A blocking open of a FIFO for writing waits for a reader, and none exists here, so the
        // refusal must come without such a wait.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        RecordFile file;
        const auto problem = file.open(fifo, RelayTestRecordHeader());
        QVERIFY(problem);
        QCOMPARE(problem->kind, FileProblem::Kind::NotRegular);
        FileProblem read;
        // A directory is the second kind of path that is not a regular file, this time met while
        // reading.
        QVERIFY(!ReadRelayTestRecords(dir.path(), 1, &read));
        QCOMPARE(read.kind, FileProblem::Kind::NotRegular);
    }
};

QTEST_MAIN(CommissioningRecordsTest)
#include "tst_commissioningrecords.moc"
