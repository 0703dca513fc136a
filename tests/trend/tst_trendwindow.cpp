// The trend window and its polling over the fake serial library, on virtual time.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

#include "app/translations.h"
#include "link/serialtransport.h"
#include "protocol/hextext.h"
#include "support/fakeseriallibrary.h"
#include "support/recordingplatform.h"
#include "support/simulatedline.h"
#include "support/smalltmpfs.h"
#include "support/virtualclock.h"
#include "trend/trendwindow.h"

using namespace tq;
using tq::test::FakeSerialLibrary;
using tq::test::ReadReply;
using tq::test::RecordingMessageSink;
using tq::test::SimulatedLine;
using tq::test::SmallTmpfs;
using tq::test::VirtualClock;

namespace {

// Station 1: the eight tenths, CH1-CH4 in hundredths, relay 2's limits.
const QByteArray kReadTenths = QByteArray::fromHex("010300280008c404");
// Bytes 2 and 3 are the address by which Module::answer tells the requests apart; this one asks
// for CH1 to CH4 in hundredths.
const QByteArray kReadHundredths = QByteArray::fromHex("010302a80008c454");
// The upper limit of relay 2, a single word. The lower limit has a request of its own, so the two
// make two exchanges on the line.
const QByteArray kReadUpper2 = QByteArray::fromHex("010303ad000115af");
const QByteArray kReadLower2 = QByteArray::fromHex("010303c10001d5b2");
const QByteArray kOtherRequest =
    QByteArray::fromHex("0103001e0001e40c");  // the main window's station read
// Given back as it stands for the address of the main window's read; the module does not build
// this reply from its values.
const QByteArray kOtherReply = QByteArray::fromHex("01030200057847");

// A module behind the fake port: answers from the values it holds;
// `silent` leaves replies out.
struct Module {
    // Tenths of a degree, so 215 is 21.5. Tests change these between two rounds to have the next
    // reply carry something else.
    std::array<qint16, 8> tenths{215, 220, 225, 230, 235, 240, 245, 250};
    // The first four channels again, finer: 2153 is 21.53 where the tenths say 21.5. The two
    // differ on purpose, so a test can tell which of them was shown.
    std::array<qint32, 4> hundredths{2153, 2201, 2249, 2300};
    qint16 upper = 300;
    qint16 lower = 185;
    // Each request left unanswered takes one off, so 1 loses just the next request, whichever it
    // is, and the module then answers again by itself.
    int silent = 0;  // requests left unanswered

    QByteArray answer(const QByteArray& request) {
        if (silent > 0) {
            --silent;
            return {};
        }
        // The address comes high byte first. The quint8 casts keep bytes above 0x7f from turning
        // negative before they are shifted; a request must have at least four bytes.
        const int address = (quint8(request[2]) << 8) | quint8(request[3]);
        QList<quint16> words;
        if (address == 0x0028) {
            // The cast keeps the bit pattern, so negative temperatures go out in two's complement:
            // -2048 becomes 0xf800.
            for (qint16 t : tenths) words << quint16(t);
        } else if (address == 0x02a8) {
            // A value takes two words, high word first: 2153 goes out as 0x0000 0x0869, and -20480
            // as 0xffff 0xb000. Four channels thus make eight words, as many as the tenths.
            for (qint32 h : hundredths) words << quint16(quint32(h) >> 16) << quint16(h & 0xffff);
        } else if (address == 0x03ad) {
            words << quint16(upper);
        } else if (address == 0x03c1) {
            words << quint16(lower);
        } else if (address == 0x001e) {
            return kOtherReply;
        } else {
            // An address the module does not know yields the same empty answer as a silent one.
            return {};
        }
        return ReadReply(request, words);
    }
};

// Eight hours east of UTC, so that the CSV's offset is the same on every machine.
const QDateTime kOrigin(QDate(2024, 5, 1), QTime(8, 0, 0), Qt::OffsetFromUTC, 8 * 3600);

// A whole trend on a single virtual clock: the window's poller writes to the transport, the
// simulated line hands the frame to the module and brings its answer 20 ms later. Time moves only
// with clock.advance, so the times the tests compare are exact.
struct Rig {
    // The module answers 20 ms after each request.
    Rig()
        : serial(clock),
          transport(serial, 1),
          line(
              clock, serial, [this](const QByteArray& frame) { return module.answer(frame); }, 1,
              20) {
        // The port has to exist before the transport opens it, and the transport has to be open
        // before the window is made on it.
        serial.addPort(1);
        transport.open(LineSettings{});
        window = std::make_unique<TrendWindow>(transport, TrendLinkInfo{"COM1", 9600, 1}, clock,
                                               messages);
        // This clock stands still at kOrigin, and yet the CSV rows are expected a second apart:
        // the steps between the rows come from the virtual clock, the wall clock gives only the
        // point they start from.
        window->setWallClock([] { return kOrigin; });
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        // A misspelt name ends the run with the name in the message, instead of a crash on a null
        // pointer later on.
        if (!found) qFatal("no child named %s", name);
        return found;
    }
    void click(const char* name) const {
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    // The times (ms) of channel `c`'s drawn points, lines apart by "|".
    QString drawnTimes(int c) const {
        QStringList lines;
        // One entry for each unbroken line, so a gap shows as a bar: "0 1000 | 3000 4000" means
        // that nothing was drawn for 2000.
        for (const auto& line : window->chart().drawnLines(c)) {
            QStringList times;
            for (const QPointF& p : line) times << QString::number(qint64(p.x()));
            lines << times.join(QLatin1Char(' '));
        }
        return lines.join(QStringLiteral(" | "));
    }
    // Counts the reads of the tenths alone. Each round has exactly one, while the reads of
    // hundredths and limits come on top, so this is the number of rounds sent.
    int reads() const { return serial.written().count(kReadTenths); }

    VirtualClock clock;
    FakeSerialLibrary serial;
    SerialTransport transport;
    Module module;
    SimulatedLine line;
    RecordingMessageSink messages;
    // Declared last, so it is destroyed first, while the transport, the clock and the messages it
    // was given still exist.
    std::unique_ptr<TrendWindow> window;
};

// Empty when the file cannot be opened. The empty piece after the last line feed is dropped, so a
// header and three rows give four lines.
QStringList CsvLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A link whose writes always fail, with the port still reported open.
class RefusingTransport final : public Transport {
public:
    // Always open, so that the check for a closed port finds nothing and only the failing writes
    // can reveal the lost device.
    bool isOpen() const override { return true; }
    QByteArray takeArrived() override { return {}; }
    bool write(const QByteArray&) override {
        // Counted even though the write is refused: the test wants the number of attempts.
        ++writes;
        return false;
    }
    int writes = 0;
};

// A shared line's turns as the poller sees them: every turn is granted at
// once, except while the test says someone else holds the line.
class TurnTaking final : public LineTurns {
public:
    void requestTurn(std::function<void()> granted) override {
        // Counts the requests, granted or not, so that a test sees whether a waiting round asks
        // again.
        ++asked;
        if (othersHold) {
            // Only one request can wait; a later one would take its place.
            waiting = std::move(granted);
            return;
        }
        // Set before the callback, because the callback may send and could even end the turn
        // within the call. Set after it, `held` would stay true for a turn already over.
        held = true;
        granted();
    }
    void endTurn() override {
        // Only a turn that was really held counts as ended. Called while a request still waits,
        // this withdraws the request and leaves the count alone.
        if (held) ++ended;
        held = false;
        waiting = nullptr;
    }
    // The other holder lets go: a turn that waited begins.
    void release() {
        othersHold = false;
        // The request is taken out before it runs, so it cannot be granted twice, and one made
        // from inside the callback is not wiped out afterwards.
        if (auto granted = std::exchange(waiting, nullptr)) {
            held = true;
            granted();
        }
    }

    // Setting this during a turn does not take the turn away; it only makes the next request wait.
    bool othersHold = false;
    bool held = false;
    int asked = 0;
    int ended = 0;
    std::function<void()> waiting;
};

}  // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

private slots:
    void points_appear_at_the_interval_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("times");
        // The clock runs to 4500 ms. Rounds of one second begin at 0 and go on to 4000, which
        // makes five points; at 2.5 seconds the third would only come at 5000.
        QTest::newRow("the default second") << 1.0 << "0 1000 2000 3000 4000";
        QTest::newRow("two and a half seconds") << 2.5 << "0 2500";
    }
    void points_appear_at_the_interval() {
        QFETCH(double, seconds);
        QFETCH(QString, times);
        Rig rig;
        rig.child<QDoubleSpinBox>("intervalBox")->setValue(seconds);
        rig.click("startButton");
        rig.clock.advance(4500);
        // A point bears the time its round began, not that of the reply 20 ms later, hence the
        // even seconds.
        QCOMPARE(rig.drawnTimes(0), times);
        QCOMPARE(rig.drawnTimes(7), times);
        QCOMPARE(rig.serial.written().first(), kReadTenths);
        // The third channel holds 225 tenths, which the chart must have as 22.5 degrees.
        QCOMPARE(rig.window->chart().drawnLines(2).first().first().y(), 22.5);
        QCOMPARE(rig.label("valueLabel1"), QStringLiteral("21.5 ℃"));
        QCOMPARE(rig.label("valueLabel8"), QStringLiteral("25.0 ℃"));
        QCOMPARE(rig.child<QPushButton>("startButton")->text(), QStringLiteral("暂停"));
    }

    void the_interval_never_goes_below_one_round_on_the_line_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("hires");
        QTest::addColumn<int>("minimumMs");
        // Request 8 and reply 21 characters of 11 bits, plus the window's
        // 550 ms for the module, rounded up to tenths of a second; twice
        // with hundredths.
        QTest::newRow("9600") << 9600 << false << 600;
        // Two exchanges in a round: twice 583.2 is 1166.4, rounded up to 1200.
        QTest::newRow("9600 with hundredths") << 9600 << true << 1200;
        // The same 319 bits take 265.8 ms here; 815.8 in all becomes 900.
        QTest::newRow("1200") << 1200 << false << 900;
        // At this speed the line takes longer than the module: 1063.3 and 550 make 1613.3, rounded
        // up to 1700.
        QTest::newRow("300") << 300 << false << 1700;
        // The line takes under 3 ms, so the allowance for the module sets the floor and a faster
        // line gains nothing over 9600.
        QTest::newRow("115200") << 115200 << false << 600;
    }
    void the_interval_never_goes_below_one_round_on_the_line() {
        QFETCH(int, baud);
        QFETCH(bool, hires);
        QFETCH(int, minimumMs);
        QCOMPARE(TrendPoller::MinimumIntervalMs(baud, hires), minimumMs);
        Rig rig;
        rig.child<QCheckBox>("hiresBox")->setChecked(hires);
        rig.child<QDoubleSpinBox>("intervalBox")->setValue(0.1);
        // The rig's link is given as 9600 baud, so only those rows can also check that the 0.1 s
        // asked for is raised to the minimum. The other speeds test the calculation alone.
        if (baud == 9600) QCOMPARE(rig.window->poller().intervalMs(), minimumMs);
    }

    void a_sensor_error_is_a_gap_in_its_line_and_named_in_the_legend() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(1500);
        // In tenths, -2048 is the value the window takes for a sensor error. It must not reach the
        // chart as -204.8 degrees.
        rig.module.tenths[2] = -2048;
        rig.clock.advance(1000);
        // Between the round at 2000 and the next, the error is the latest thing known of CH3, so
        // legend and label name it in place of the last good value.
        QCOMPARE(rig.window->chart().legendText(2), QStringLiteral("CH3 传感器错误"));
        QCOMPARE(rig.label("valueLabel3"), QStringLiteral("错误"));
        rig.module.tenths[2] = 226;
        rig.clock.advance(2000);
        // Only the channel at fault has the gap at 2000. CH2 keeps its point from the same reply,
        // as the next check shows.
        QCOMPARE(rig.drawnTimes(2), QStringLiteral("0 1000 | 3000 4000"));
        QCOMPARE(rig.drawnTimes(1), QStringLiteral("0 1000 2000 3000 4000"));
        QCOMPARE(rig.window->chart().legendText(2), QStringLiteral("CH3"));
    }

    void a_lost_reply_leaves_a_gap_and_counts_as_lost() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(1500);
        // The rounds at 0 and 1000 have been answered, so it is the request of the round at 2000
        // that gets no reply.
        rig.module.silent = 1;
        rig.clock.advance(3000);
        // A lost reply carries no channel at all, so every line is broken at the same place,
        // unlike with a sensor error.
        QCOMPARE(rig.drawnTimes(0), QStringLiteral("0 1000 | 3000 4000"));
        QCOMPARE(rig.drawnTimes(5), QStringLiteral("0 1000 | 3000 4000"));
        // Five rounds were sent, at 0 to 4000. The lost one still counts as sent, so answered and
        // lost add up to it.
        QVERIFY(rig.window->statusText().contains(QStringLiteral("发送 5　应答 4　丢失 1")));
        QCOMPARE(rig.label("statusLine"), rig.window->statusText());
        QCOMPARE(rig.label("valueLabel1"), QStringLiteral("21.5 ℃"));
    }

    void the_csv_button_says_stop_while_it_logs() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trend.csv"));
        Rig rig;
        // Stands in for the file dialog and returns a fixed path whatever it is asked.
        rig.window->setFileChooser(
            [&](const QString&, const QString&, const QString&) { return path; });
        auto* button = rig.child<QPushButton>("csvButton");
        QCOMPARE(button->text(), QStringLiteral("记录CSV…"));
        rig.click("csvButton");
        QVERIFY(rig.window->isLogging());
        QCOMPARE(button->text(), QStringLiteral("停止记录"));
        rig.click("csvButton");
        QVERIFY(!rig.window->isLogging());
        QCOMPARE(button->text(), QStringLiteral("记录CSV…"));
        // A file that cannot be written leaves it as it was.
        rig.window->setFileChooser([&](const QString&, const QString&, const QString&) {
            // The folder does not exist, so the file cannot be created. The button must not change
            // over before the log has really begun.
            return dir.filePath(QStringLiteral("no/such/folder/trend.csv"));
        });
        rig.click("csvButton");
        QVERIFY(!rig.window->isLogging());
        QCOMPARE(button->text(), QStringLiteral("记录CSV…"));
    }

    void the_csv_rows_match_the_points() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trend.csv"));
        Rig rig;
        rig.window->setFileChooser(
            [&](const QString&, const QString&, const QString&) { return path; });
        // Logging starts before polling, so that the first round already has its row.
        rig.click("csvButton");
        QVERIFY(rig.window->isLogging());
        rig.click("startButton");
        rig.clock.advance(500);
        // The two settings strike different rounds: the request at 1000 is the next and goes
        // unanswered, so the sensor error is first seen in the reply at 2000.
        rig.module.silent = 1;
        rig.module.tenths[7] = -2048;
        rig.clock.advance(2000);
        const QStringList lines = CsvLines(path);
        // The header and one row for each of the three rounds; the lost round has its row too.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0],
                 QStringLiteral("time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note"));
        QCOMPARE(lines[1],
                 QStringLiteral("2024-05-01T08:00:00.000+08:00,COM1,1,21.5,22.0,22.5,23.0,"
                                "23.5,24.0,24.5,25.0,"));
        QVERIFY(
            lines[2].startsWith(QStringLiteral("2024-05-01T08:00:01.000+08:00,COM1,1,,,,,,,,,")));
        // Longer than the empty cells alone, so there is a note that says why, whose wording is
        // left open.
        QVERIFY(lines[2].size() >
                QStringLiteral("2024-05-01T08:00:01.000+08:00,COM1,1,,,,,,,,,").size());
        // The eighth cell is empty and the note names the channel, the form in which the log
        // reader tells a sensor error from a missing value.
        QCOMPARE(lines[3],
                 QStringLiteral("2024-05-01T08:00:02.000+08:00,COM1,1,21.5,22.0,22.5,23.0,"
                                "23.5,24.0,24.5,,ch8 sensor error"));
        // The chart shows the same story as the file: the lost round breaks each line, and CH8 has
        // no reading at 2000 either.
        QCOMPARE(rig.drawnTimes(0), QStringLiteral("0 | 2000"));
        QCOMPARE(rig.drawnTimes(7), QStringLiteral("0"));
        rig.click("csvButton");
        QVERIFY(!rig.window->isLogging());
        rig.clock.advance(1000);
        // The polling goes on and the round at 3000 falls into this second, but the log has been
        // stopped and the file must not grow.
        QCOMPARE(CsvLines(path).size(), 4);
    }

    void hundredths_box_reads_ch1_to_ch4_in_hundredths() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hires.csv"));
        Rig rig;
        rig.child<QCheckBox>("hiresBox")->setChecked(true);
        QVERIFY(rig.window->startLog(path));
        rig.click("startButton");
        rig.clock.advance(500);
        // One round now sends two requests, the tenths first. CH5 to CH8 exist only in the tenths,
        // so the first read cannot be spared.
        QCOMPARE(rig.serial.written(), (QList<QByteArray>{kReadTenths, kReadHundredths}));
        QCOMPARE(rig.label("valueLabel2"), QStringLiteral("22.01 ℃"));
        QCOMPARE(rig.label("valueLabel5"), QStringLiteral("23.5 ℃"));
        // The chart must take the finer of the two values held for CH1, 21.53 and not 21.5.
        QCOMPARE(rig.window->chart().drawnLines(0).first().first().y(), 21.53);
        QCOMPARE(CsvLines(path).value(1),
                 QStringLiteral("2024-05-01T08:00:00.000+08:00,COM1,1,21.53,"
                                "22.01,22.49,23.00,23.5,24.0,24.5,25.0,"));
        // The same -204.8 degrees that mean a sensor error in tenths. The tenths for CH4 still
        // read 23.0, and that must not hide the error.
        rig.module.hundredths[3] = -20480;
        // Two exchanges raise the interval to at least 1200 ms, so the second round begins at 1200
        // and is complete when the clock stands at 1500.
        rig.clock.advance(1000);
        QCOMPARE(rig.label("valueLabel4"), QStringLiteral("错误"));
        QCOMPARE(rig.window->chart().legendText(3), QStringLiteral("CH4 传感器错误"));
    }

    void pause_holds_the_polls_and_resume_starts_a_new_stretch() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(1500);
        QCOMPARE(rig.reads(), 2);
        // The same button starts and pauses; a running trend is paused by it.
        rig.click("startButton");
        QCOMPARE(rig.child<QPushButton>("startButton")->text(), QStringLiteral("开始"));
        rig.clock.advance(5000);
        QCOMPARE(rig.reads(), 2);
        QVERIFY(rig.window->statusText().startsWith(QStringLiteral("已暂停")));
        rig.click("startButton");
        rig.clock.advance(1500);
        // The resumed trend polls at once, at 6500, and again at 7500, instead of waiting out an
        // interval first.
        QCOMPARE(rig.reads(), 4);
        // The pause leaves a gap of its own. Joined up, the line would claim readings for five
        // seconds in which none were taken.
        QCOMPARE(rig.drawnTimes(0), QStringLiteral("0 1000 | 6500 7500"));
    }

    void each_round_is_one_turn_and_a_round_due_while_others_hold_the_line_waits() {
        Rig rig;
        rig.window.reset();  // its idle engine would take the replies meant for this one
        TurnTaking turns;
        // The fourth value of the link info hands the poller the shared line's turns; the rig's
        // own window is given none.
        TrendWindow window(rig.transport, TrendLinkInfo{"COM1", 9600, 1, &turns}, rig.clock,
                           rig.messages);
        window.setWallClock([] { return kOrigin; });
        window.startPolling();
        // The request went out at 1000 and its reply comes at 1020, so at 1005 the second turn
        // must still be held.
        rig.clock.advance(1005);  // the second round is on the line
        QCOMPARE(turns.asked, 2);
        QCOMPARE(turns.ended, 1);
        QVERIFY(turns.held);
        turns.othersHold = true;  // someone else asks for the line now
        rig.clock.advance(30);
        QCOMPARE(turns.ended, 2);  // given back once its reply has come
        QVERIFY(!turns.held);
        // The clock now stands at 4035. The round due at 2000 has asked once and waits; the times
        // that pass meanwhile add no further request.
        rig.clock.advance(3000);
        // The round that fell due waits; nothing of the trend went out.
        QCOMPARE(turns.asked, 3);
        QCOMPARE(rig.reads(), 2);
        turns.release();  // ...and goes at once when its turn comes
        // The waiting round is sent within release itself, without the clock moving.
        QCOMPARE(rig.reads(), 3);
        rig.clock.advance(1030);
        // The interval is counted from the delayed round, so the next one goes out at 5035, and
        // its reply has arrived by 5065.
        QCOMPARE(rig.reads(), 4);
        QCOMPARE(window.poller().counters().lost, 0);
        // A round that waited for the line is late, not lost, so the line stays in one piece.
        QCOMPARE(window.chart().drawnLines(0).size(), 1);
        QCOMPARE(window.chart().drawnLines(0).constFirst().size(), 4);
        // The point bears the time the round was really sent, not the 2000 at which it fell due.
        QCOMPARE(qint64(window.chart().drawnLines(0).constFirst().at(2).x()), 4035);
    }

    void pausing_or_stopping_withdraws_a_turn_that_waits_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("pausing") << false;
        QTest::newRow("stopping, which returns the link at once") << true;
    }
    void pausing_or_stopping_withdraws_a_turn_that_waits() {
        QFETCH(bool, stop);
        Rig rig;
        rig.window.reset();  // its idle engine would take the replies meant for this one
        TurnTaking turns;
        TrendWindow window(rig.transport, TrendLinkInfo{"COM1", 9600, 1, &turns}, rig.clock,
                           rig.messages);
        // Connected before polling starts, so that a signal sent from within stop itself is seen.
        QSignalSpy stopped(&window.poller(), &TrendPoller::stopped);
        window.startPolling();
        rig.clock.advance(500);
        turns.othersHold = true;
        // The round due at 1000 has asked for the line and is still waiting at 2500.
        rig.clock.advance(2000);
        QVERIFY(turns.waiting);
        if (stop)
            window.poller().stop();
        else
            window.poller().pause();
        // Checked right after the call: a request left behind would be granted later and send a
        // read for a trend that no longer runs.
        QVERIFY(!turns.waiting);
        // With no reply on its way, stop reports its end at once. A pause keeps the link, so it
        // reports nothing.
        QCOMPARE(stopped.count(), stop ? 1 : 0);
        // The request was withdrawn, so letting go of the line must set nothing in motion.
        turns.release();
        rig.clock.advance(2000);
        QCOMPARE(rig.reads(), 1);
        window.poller().start();
        // start resumes after a pause and sends a read at once. After a stop it must do nothing,
        // because the link has been given back by then.
        QCOMPARE(rig.reads(), stop ? 1 : 2);
    }

    void closing_the_window_stops_polling_and_returns_the_link_after_the_round_in_flight() {
        Rig rig;
        QSignalSpy returned(rig.window.get(), &TrendWindow::linkReturned);
        rig.window->show();
        rig.click("startButton");
        // 5 ms after the second request and 15 ms before its reply, so closing meets a round in
        // flight.
        rig.clock.advance(1005);
        rig.window->close();
        QCOMPARE(returned.count(), 0);  // a reply is on its way
        rig.clock.advance(30);
        // Returned only now that the reply is in. Given back earlier, the late reply could reach
        // whoever uses the link next.
        QCOMPARE(returned.count(), 1);
        rig.clock.advance(5000);
        QCOMPARE(rig.reads(), 2);
        QCOMPARE(returned.count(), 1);
    }

    void closing_an_idle_window_returns_the_link_at_once() {
        Rig rig;
        QSignalSpy returned(rig.window.get(), &TrendWindow::linkReturned);
        rig.window->show();
        rig.window->close();
        QCOMPARE(returned.count(), 1);
        // A window that was never started must leave the line untouched, while opening as well as
        // while closing.
        QVERIFY(rig.serial.written().isEmpty());
    }

    void a_closed_port_stops_polling_with_the_lost_device_message() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(1500);
        // The port goes away beneath a running trend, between two rounds.
        rig.transport.close();
        rig.clock.advance(3000);
        // Three more rounds would fall due in this time, but the list holds the message once: the
        // polling has ended with it.
        QCOMPARE(rig.messages.texts(), QStringList{QStringLiteral("串口连接已断开，请重新打开")});
        QVERIFY(!rig.window->poller().isRunning());
        QCOMPARE(rig.child<QPushButton>("startButton")->text(), QStringLiteral("开始"));
        QVERIFY(rig.window->statusText().startsWith(QStringLiteral("串口连接已断开")));
    }

    void writes_that_keep_failing_count_as_a_lost_device() {
        VirtualClock clock;
        RefusingTransport link;
        RecordingMessageSink messages;
        TrendWindow window(link, TrendLinkInfo{"COM2", 9600, 1}, clock, messages);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        // Far more time than the allowed failures need at one round a second, so the count below
        // shows that the attempts have stopped.
        clock.advance(10'000);
        QCOMPARE(link.writes, TrendPoller::FailedWritesForLostDevice);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("串口连接已断开，请重新打开")});
        // A refused write never reached the line, so it counts neither as sent nor, later, as a
        // lost reply.
        QCOMPARE(window.poller().counters().sent, 0);
    }

    void a_relays_limits_are_read_once_and_drawn_across_the_chart() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(500);
        // Index 0 stands for no limits, so the index is the number of the relay.
        rig.child<QComboBox>("limitsBox")->setCurrentIndex(2);
        rig.clock.advance(2000);
        const QList<QByteArray> written = rig.serial.written();
        // The rounds at 1000 and 2000 both fall after the choice, and still each limit is read
        // only once.
        QCOMPARE(written.count(kReadUpper2), 1);
        QCOMPARE(written.count(kReadLower2), 1);
        // The two reads follow each other directly, with no read of the temperatures in between.
        QCOMPARE(written.indexOf(kReadUpper2) + 1, written.indexOf(kReadLower2));
        QVERIFY(rig.window->chart().hasLimits());
        const auto range = rig.window->chart().valueRange();
        // The readings lie between 21.5 and 25.0. The axis must stretch to take in the limits of
        // 18.5 and 30.0, or their lines would fall outside the plot.
        QVERIFY(range.first <= 18.5 && range.second >= 30.0);
        rig.child<QComboBox>("limitsBox")->setCurrentIndex(0);
        QVERIFY(!rig.window->chart().hasLimits());
    }

    void a_running_trend_follows_a_switch_of_language() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(500);
        rig.child<QComboBox>("limitsBox")->setCurrentIndex(2);
        rig.clock.advance(2000);
        // The names drawn beside the limit lines.
        const auto names = [&rig] {
            QStringList all;
            for (const TrendPlot::LimitLine& line : rig.window->chart().plot()->limitLines())
                all << line.label;
            return all;
        };
        QVERIFY(names().contains(QStringLiteral("继电器2 上限 30.0")));
        // Kept from before the switch, to show afterwards that the points drawn were left alone.
        const QString times = rig.drawnTimes(0);

        QVERIFY(ApplyLanguage(Language::English));
        QCOMPARE(rig.child<QPushButton>("startButton")->text(), QStringLiteral("Pause"));
        // The texts of the list change in place and relay 2 stays chosen; filling the list anew
        // could fall back to its first entry and drop the limits.
        QCOMPARE(rig.child<QComboBox>("limitsBox")->currentText(),
                 QStringLiteral("Relay 2 limits"));
        QVERIFY(rig.window->statusText().startsWith(QStringLiteral("Running")));
        QCOMPARE(rig.label("statusLine"), rig.window->statusText());
        QVERIFY2(names().contains(QStringLiteral("Relay 2 upper 30.0")),
                 qPrintable(names().join(", ")));
        QVERIFY(names().contains(QStringLiteral("Relay 2 lower 18.5")));
        QCOMPARE(rig.window->chart().plot()->timeTitle(), QStringLiteral("Time"));
        // Only the texts change: the polling goes on as before.
        QVERIFY(rig.window->poller().isRunning());
        QCOMPARE(rig.drawnTimes(0), times);
        // Another round passes after the switch, in case the choice were reset only by the next
        // update.
        rig.clock.advance(1000);
        QCOMPARE(rig.child<QComboBox>("limitsBox")->currentIndex(), 2);

        // The language is shared by the whole process, so it has to be back to Chinese for the
        // tests that follow; the checks after it make sure that the way back works too.
        ApplyLanguage(Language::Chinese);
        QCOMPARE(rig.child<QPushButton>("startButton")->text(), QStringLiteral("暂停"));
        QVERIFY(names().contains(QStringLiteral("继电器2 下限 18.5")));
        QVERIFY(rig.window->statusText().startsWith(QStringLiteral("运行中")));
    }

    void channels_switch_off_and_on() {
        Rig rig;
        rig.module.tenths[7] = 400;
        rig.click("startButton");
        rig.clock.advance(1500);
        // CH8 stands at 40.0 and the lowest channel at 21.5. A degree beyond gives 41.0 and 20.5,
        // the latter rounded down to 20.
        QCOMPARE(rig.window->chart().valueRange(), std::make_pair(20.0, 41.0));
        rig.child<QCheckBox>("channelBox8")->setChecked(false);
        QVERIFY(!rig.window->chart().isChannelVisible(7));
        // Without CH8 the highest reading is the 24.5 of CH7; a degree more is 25.5, rounded up to
        // 26.
        QCOMPARE(rig.window->chart().valueRange(), std::make_pair(20.0, 26.0));
        rig.child<QCheckBox>("channelBox8")->setChecked(true);
        QVERIFY(rig.window->chart().isChannelVisible(7));
        // The points of a hidden channel are kept, so the old range is back without a new round.
        QCOMPARE(rig.window->chart().valueRange(), std::make_pair(20.0, 41.0));
    }

    void the_value_axis_keeps_a_degree_beyond_a_reading_that_climbs_within_it() {
        Rig rig;
        rig.click("startButton");
        rig.clock.advance(1500);
        QCOMPARE(rig.window->chart().valueRange(), std::make_pair(20.0, 26.0));
        // 25.5 still fits the axis that ends at 26, but is less than a degree from its end.
        // Widening only when a reading leaves the axis would miss this.
        rig.module.tenths[7] = 255;
        rig.module.tenths[0] = 204;
        rig.clock.advance(1000);
        // 20.4 less a degree is 19.4, rounded down to 19; 25.5 and a degree is 26.5, rounded up to
        // 27.
        QCOMPARE(rig.window->chart().valueRange(), std::make_pair(19.0, 27.0));
    }

    void the_picture_is_saved_as_png() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trend.png"));
        Rig rig;
        rig.window->resize(900, 500);
        rig.window->show();
        rig.click("startButton");
        rig.clock.advance(3500);
        rig.window->setFileChooser(
            [&](const QString&, const QString&, const QString&) { return path; });
        rig.click("pictureButton");
        // With the format named, a file that holds anything but a PNG loads as a null image.
        QImage picture(path, "PNG");
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() > 300);
    }

    void a_csv_on_a_full_disk_is_said_in_the_status_line_and_caught_up_when_room_comes() {
        SmallTmpfs fs;
        // The small file system has to be mounted for this test; where that did not work, the test
        // is skipped and not failed.
        SKIP_UNLESS_MOUNTED(fs);
        const QString path = fs.path(QStringLiteral("trend.csv"));
        // Filled before the log starts, so even the header finds no room. Starting must succeed
        // all the same, as the next checks expect.
        fs.fill();
        Rig rig;
        QVERIFY(rig.window->startLog(path));
        rig.click("startButton");
        rig.clock.advance(2500);
        QVERIFY2(rig.label("statusLine")
                     .contains(QStringLiteral("写入 trend.csv 失败：磁盘空间不足，数据暂存待写")),
                 qPrintable(rig.label("statusLine")));
        // A full disk is told in the status line only; a message box would stand in the way of a
        // trend that goes on running.
        QVERIFY(rig.messages.shown.isEmpty());
        fs.empty();
        // The next round, at 3000, falls into this second, and with room on the disk the rows held
        // back are written.
        rig.clock.advance(1000);
        QVERIFY2(rig.label("statusLine").contains(QStringLiteral("暂存的 4 行已写入 trend.csv")),
                 qPrintable(rig.label("statusLine")));
        // The header and every round, in order, none cut.
        const QStringList lines = CsvLines(path);
        // The header and the rounds at 0, 1000, 2000 and 3000. The last line begins with the
        // fourth round's time, so nothing was written twice or out of order.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[4].startsWith(QStringLiteral("2024-05-01T08:00:03.000+08:00,COM1,1,21.5,")));
    }

    void a_csv_that_never_takes_rows_says_how_many_were_lost() {
        Rig rig;
        // This device can be opened, but each write to it fails for want of space, so the rows can
        // never be caught up.
        QVERIFY(rig.window->startLog(QStringLiteral("/dev/full")));
        rig.click("startButton");
        rig.clock.advance(2500);
        QVERIFY(rig.label("statusLine").contains(QStringLiteral("写入 full 失败：磁盘空间不足")));
        rig.window->stopLog();
        // Rounds at 0, 1000 and 2000 make the three rows given up. They count as lost only at the
        // stop, since until then room could still have come.
        QVERIFY2(rig.label("statusLine").contains(QStringLiteral("3 行未能写入 full")),
                 qPrintable(rig.label("statusLine")));
    }

    void a_picture_that_cannot_be_saved_leaves_the_old_one_and_says_why() {
        SmallTmpfs fs;
        SKIP_UNLESS_MOUNTED(fs);
        const QString path = fs.path(QStringLiteral("trend.png"));
        {
            // The block closes the file and so writes out its text before the disk is filled.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older picture");
        }
        fs.fill();
        Rig rig;
        rig.window->resize(900, 500);
        QVERIFY(!rig.window->savePicture(path));
        QCOMPARE(rig.messages.texts(),
                 QStringList{QStringLiteral("无法保存 %1：磁盘空间不足").arg(path)});
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // Saving straight over the old file would have cut it short before the lack of space
        // showed, so its full text must still be there.
        QCOMPARE(old.readAll(), QByteArray("an older picture"));
    }

    void a_plot_drawn_round_by_round_looks_as_one_drawn_whole() {
        Rig rig;
        rig.window->resize(900, 520);
        rig.window->show();
        rig.click("startButton");
        // Every channel runs through remainders of 17 at a step of its own, up to 1.6 degrees
        // above a base one degree over its neighbour's. Neighbouring lines therefore cross, the
        // case in which the order of drawing shows.
        for (int i = 0; i < 60; ++i) {
            for (int c = 0; c < 8; ++c)
                rig.module.tenths[c] = qint16(215 + 10 * c + (i * (c + 3)) % 17);
            rig.clock.advance(1000);
            QCoreApplication::processEvents();  // each round's own repaint
        }
        TrendPlot* plot = rig.window->chart().plot();
        const QImage byRounds = plot->grab().toImage();
        // Noted after the first picture, so that the second one's share can be told.
        const int layers = plot->layerDraws();
        // CH1 is set to the colour the chart gives that channel, so the look should not change;
        // the call is there for the redraw it brings about.
        plot->setLineColor(0, TrendChart::ChannelColor(0));  // the layer drawn anew
        const QImage whole = plot->grab().toImage();
        // Exactly one more: the second picture was really drawn anew and is not a copy of the
        // first.
        QCOMPARE(plot->layerDraws(), layers + 1);
        // Lines drawn in another order blend a few crossing pixels otherwise.
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                // Both pictures are of the same plot at the same size, so a pixel's place can be
                // used in either.
                const QRgb a = byRounds.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                if (qGray(b) < 200) ++inked;
                // The differences of the three colours are added up, and a sum of up to 60 passes,
                // which leaves room for slight differences in smoothing.
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) >
                    60)
                    ++differing;
            }
        // Two blank pictures would agree as well, so there must be a fair amount drawn. The bound
        // below is a hundredth of it: with 5000 inked pixels, fewer than 50 may differ.
        QVERIFY(inked > 2000);
        QVERIFY2(
            differing < inked / 100,
            qPrintable(QStringLiteral("%1 of %2 inked pixels differ").arg(differing).arg(inked)));
    }

    void a_long_run_keeps_the_chart_within_its_bound() {
        Rig rig;
        rig.click("startButton");
        // 75 minutes at one round a second, which takes no waiting as the clock is virtual.
        rig.clock.advance(4500 * 1000);
        // The bound holds for what is drawn in each channel, not for the rounds taken in; the next
        // check wants all of those counted.
        for (int c = 0; c < 8; ++c)
            QVERIFY(rig.window->chart().drawnPointCount(c) <= TrendChart::MaxPointsPerChannel);
        // Rounds begin at 0 and then each second up to 4,500,000 ms, 4501 in all; the reply to the
        // last would come 20 ms after the clock stops.
        QCOMPARE(rig.window->chart().buckets(0).rounds(), 4500);  // the last reply is on its way
        // The time axis still reaches the end of the run, so the bound is not kept by leaving off
        // the newest points.
        QVERIFY(rig.window->chart().timeRange().second >= 4500 * 1000);
    }
};

// The windows, clicks and grabbed pictures need an application with widgets, which this main sets
// up.
QTEST_MAIN(TrendWindowTest)
#include "tst_trendwindow.moc"
