#include "trend/trendlogloader.h"

#include <QThread>
#include <mutex>

namespace tq {

namespace {

std::atomic<int> readsRunning{0};

}  // namespace

// Where a read's thread posts what it tells: to the loader while there is
// one. The loader leaves it under the lock before it goes, so that nothing
// is posted to a loader half destroyed; what was posted before goes with it.
struct TrendLogLoader::Inbox {
    std::mutex mutex;
    TrendLogLoader* loader = nullptr;

    template <typename Call>
    void post(Call call) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (loader)
            QMetaObject::invokeMethod(
                loader, [loader = loader, call] { call(*loader); }, Qt::QueuedConnection);
    }
};

int TrendLogLoader::ReadsRunning() {
    return readsRunning.load();
}

TrendLogLoader::TrendLogLoader(QObject* parent, Reader reader)
    : QObject(parent), reader_(std::move(reader)), inbox_(std::make_shared<Inbox>()) {
    inbox_->loader = this;
}

TrendLogLoader::~TrendLogLoader() {
    cancel();
    const std::lock_guard<std::mutex> lock(inbox_->mutex);
    inbox_->loader = nullptr;
}

void TrendLogLoader::cancel() {
    if (cancel_) cancel_->store(true);
    cancel_.reset();
    ++generation_;
    loading_ = false;
}

void TrendLogLoader::load(const QString& path) {
    cancel();
    path_ = path;
    loading_ = true;
    // What an earlier read posts after it was cancelled is passed over.
    const int generation = ++generation_;
    const auto tell = [generation](TrendLogLoader& loader,
                                   const std::shared_ptr<TrendLogReader::Result>& result) {
        if (generation != loader.generation_) return;
        loader.loading_ = false;
        loader.cancel_.reset();
        emit loader.loaded(result);
    };
    if (readsRunning.load() >= MostReadsRunning) {
        auto busy =
            std::make_shared<TrendLogReader::Result>(TrendLogFault(TrendLogFault::Kind::Busy));
        inbox_->post([tell, busy](TrendLogLoader& loader) { tell(loader, busy); });
        return;
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    ++readsRunning;
    // The thread holds nothing of the loader but its inbox, and goes when it
    // ends whether or not the loader is still there.
    QThread* thread = QThread::create(
        [inbox = inbox_, reader = reader_, cancel = cancel_, path, generation, tell] {
            const auto progress = [&inbox, generation](int permille) {
                inbox->post([generation, permille](TrendLogLoader& loader) {
                    if (generation == loader.generation_) emit loader.progress(permille);
                });
            };
            auto result =
                std::make_shared<TrendLogReader::Result>(reader(path, cancel.get(), progress));
            inbox->post([tell, result](TrendLogLoader& loader) { tell(loader, result); });
            --readsRunning;
        });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace tq
