#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "trend/trendlogreader.h"

class QThread;

namespace tq {

// Reads a log file on a thread of its own, so that the window stays
// responsive while a week's file is read; tells of its progress and of the
// result on the thread it was made on. Going away cancels a read that runs
// and waits for its thread.
class TrendLogLoader : public QObject {
    Q_OBJECT
public:
    explicit TrendLogLoader(QObject* parent = nullptr);
    ~TrendLogLoader() override;

    // Starts reading; a read that still runs is cancelled first.
    void load(const QString& path);
    bool isLoading() const { return thread_ != nullptr; }
    // Stops a read that runs; it tells of nothing more.
    void cancel();
    QString path() const { return path_; }

signals:
    void progress(int permille);
    void loaded(const std::shared_ptr<tq::TrendLogReader::Result>& result);

private:
    QThread* thread_ = nullptr;
    std::unique_ptr<std::atomic<bool>> cancel_;
    QString path_;
    int generation_ = 0;
};

}  // namespace tq
