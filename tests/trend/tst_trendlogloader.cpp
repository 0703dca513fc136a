// The log viewer's loader with a read that the system holds (a share that
// does not answer): neither a second file nor the loader's end waits for it,
// and what it tells once it ends reaches no one.
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "trend/trendlogloader.h"

using namespace tq;

namespace {

const QByteArray kLog =
    "time,port,station,ch1,ch2,ch3,ch4,ch5,ch6,ch7,ch8,note\n"
    "2026-12-31T06:00:00.000Z,COM3,7,21.5,,,,,,,,\n";
const QString kHeld = QStringLiteral("held.csv");

// Holds the reads of kHeld until it opens; one held for five seconds lets
// go by itself and is marked, so that a test that waited fails.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!opened_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; }))
            waitedOut_ = true;
    }
    void open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool waitedOut() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waitedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool waitedOut_ = false;
};

struct Rig {
    Rig()
        : gate(std::make_shared<Gate>()),
          reader([gate = gate](const QString& path, const std::atomic<bool>*,
                               const TrendLogReader::Progress&) {
              if (path == kHeld) gate->wait();
              return TrendLogReader::Parse(kLog);
          }) {}
    // Lets the held reads end and waits until they have.
    ~Rig() { release(); }
    bool release() {
        gate->open();
        return QTest::qWaitFor([] { return TrendLogLoader::ReadsRunning() == 0; }, 10000);
    }
    std::shared_ptr<Gate> gate;
    TrendLogLoader::Reader reader;
};

const TrendLogReader::Result& Only(const QSignalSpy& loaded) {
    return *loaded.first().first().value<std::shared_ptr<TrendLogReader::Result>>();
}

}  // namespace

class TrendLogLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void a_second_file_opened_while_the_first_is_held_is_read_at_once_and_alone_told() {
        Rig rig;
        TrendLogLoader loader(nullptr, rig.reader);
        QSignalSpy loaded(&loader, &TrendLogLoader::loaded);
        loader.load(kHeld);
        loader.load(QStringLiteral("week.csv"));
        QVERIFY(loaded.wait(5000));
        QVERIFY(!rig.gate->waitedOut());
        QVERIFY(std::holds_alternative<TrendLog>(Only(loaded)));
        QCOMPARE(loader.path(), QStringLiteral("week.csv"));
        QVERIFY(!loader.isLoading());
        QVERIFY(rig.release());
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
    }

    void a_loader_that_goes_while_its_read_is_held_does_not_wait_for_it() {
        Rig rig;
        auto* loader = new TrendLogLoader(nullptr, rig.reader);
        loader->load(kHeld);
        QVERIFY(loader->isLoading());
        QCOMPARE(TrendLogLoader::ReadsRunning(), 1);
        delete loader;
        QVERIFY(!rig.gate->waitedOut());
        // The read ends later and posts to no one.
        QVERIFY(rig.release());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void reads_held_up_to_the_bound_refuse_the_next_file_until_they_end() {
        Rig rig;
        TrendLogLoader loader(nullptr, rig.reader);
        for (int i = 0; i < TrendLogLoader::MostReadsRunning; ++i) loader.load(kHeld);
        QCOMPARE(TrendLogLoader::ReadsRunning(), TrendLogLoader::MostReadsRunning);
        QSignalSpy loaded(&loader, &TrendLogLoader::loaded);
        loader.load(QStringLiteral("week.csv"));
        QVERIFY(loaded.wait(5000));
        const auto* fault = std::get_if<TrendLogFault>(&Only(loaded));
        QVERIFY(fault);
        QCOMPARE(int(fault->kind), int(TrendLogFault::Kind::Busy));
        QVERIFY(rig.release());
        loaded.clear();
        loader.load(QStringLiteral("week.csv"));
        QVERIFY(loaded.wait(5000));
        QVERIFY(std::holds_alternative<TrendLog>(Only(loaded)));
    }
};

QTEST_GUILESS_MAIN(TrendLogLoaderTest)
#include "tst_trendlogloader.moc"
