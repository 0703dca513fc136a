#include "trend/trendlogloader.h"

#include <QThread>

namespace tq {

TrendLogLoader::TrendLogLoader(QObject* parent) : QObject(parent) {}

TrendLogLoader::~TrendLogLoader() {
    cancel();
}

void TrendLogLoader::cancel() {
    if (!thread_) return;
    cancel_->store(true);
    ++generation_;
    // The reader looks at the flag every few thousand lines: a short wait.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void TrendLogLoader::load(const QString& path) {
    cancel();
    path_ = path;
    cancel_ = std::make_unique<std::atomic<bool>>(false);
    const std::atomic<bool>* cancel = cancel_.get();
    // What an earlier read posted after it was cancelled is passed over.
    const int generation = ++generation_;
    // The thread only posts to this object, which waits for it before it goes.
    thread_ = QThread::create([this, path, cancel, generation] {
        auto result = std::make_shared<TrendLogReader::Result>(
            TrendLogReader::Read(path, cancel, [this, generation](int permille) {
                QMetaObject::invokeMethod(
                    this,
                    [this, permille, generation] {
                        if (generation == generation_) emit progress(permille);
                    },
                    Qt::QueuedConnection);
            }));
        QMetaObject::invokeMethod(
            this,
            [this, result, generation] {
                if (generation != generation_) return;
                // The thread has ended or is about to: collect it, then tell.
                if (thread_) {
                    thread_->wait();
                    delete thread_;
                    thread_ = nullptr;
                }
                emit loaded(result);
            },
            Qt::QueuedConnection);
    });
    thread_->start();
}

}  // namespace tq
