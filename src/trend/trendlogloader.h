#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "trend/trendlogreader.h"

namespace tq {

// Reads a log file on a thread of its own, so that the window stays
// responsive while a week's file is read; tells of its progress and of the
// result on the thread it was made on. It never waits for its thread: a
// read cancelled, or left behind when the loader goes, ends at its next look
// at the flag, and one held by the system (a share that does not answer)
// ends when the system lets it, telling no one.
class TrendLogLoader : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<TrendLogReader::Result(
        const QString& path, const std::atomic<bool>* cancel, const TrendLogReader::Progress&)>;

    // Reads that may run at once in the program, cancelled ones not yet
    // ended included; a load beyond them is refused (TrendLogFault::Busy).
    static constexpr int MostReadsRunning = 4;
    static int ReadsRunning();

    // `reader` reads on the loader's thread: TrendLogReader::Read, or a
    // stand-in in a test.
    explicit TrendLogLoader(QObject* parent = nullptr, Reader reader = &TrendLogReader::Read);
    ~TrendLogLoader() override;

    // Starts reading; a read that still runs is cancelled first.
    void load(const QString& path);
    bool isLoading() const { return loading_; }
    // Stops a read that runs, at once; it tells of nothing more.
    void cancel();
    QString path() const { return path_; }

signals:
    void progress(int permille);
    void loaded(const std::shared_ptr<tq::TrendLogReader::Result>& result);

private:
    struct Inbox;

    Reader reader_;
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QString path_;
    int generation_ = 0;
    bool loading_ = false;
};

}  // namespace tq
