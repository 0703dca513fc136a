#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class QSqlError;

namespace tq::gateway {

// The readings on their way to the broker, in an SQLite file of the state
// directory, so that neither an outage of the broker nor a kill of the
// service loses one. Rows leave only when the broker has them; when the
// queue is full the oldest are dropped and counted, and the count is kept
// in the file. WAL with synchronous=NORMAL: a committed row survives the
// process being killed (only a crash of the whole system may lose the last
// ones), and an append costs no flush to the disk.
//
// The database connection belongs to the thread that opened it: use one
// queue from one thread only.
class ReadingQueue {
public:
    struct Row {
        qint64 seq = 0;  // grows with every append, also across restarts
        QString topic;
        QByteArray payload;
        int qos = 1;
    };

    static constexpr const char* FileName = "mqtt-queue.sqlite";

    // `maxRows` at least 1.
    ReadingQueue(QString directory, qint64 maxRows);
    ~ReadingQueue();
    ReadingQueue(const ReadingQueue&) = delete;
    ReadingQueue& operator=(const ReadingQueue&) = delete;

    // Opens or creates the file; false with the reason in `error`.
    bool open(QString* error);
    // The last failure was the file's own: not a database, or a damaged
    // one (SQLite's SQLITE_NOTADB or SQLITE_CORRUPT), rather than a full
    // disk or a folder that cannot be written.
    bool isDamaged() const { return damaged_; }
    // Renames a damaged file (and its -wal and -shm) of `directory` to
    // "mqtt-queue.sqlite.damaged-TIME", TIME `stamp`, so that a fresh queue
    // can start beside it; the new name, or empty when it could not be moved.
    // The queue on that file must be closed first.
    static QString MoveAside(const QString& directory, const QString& stamp);
    bool isOpen() const { return open_; }
    QString path() const;

    // Stores a row, first dropping the oldest when the queue is full; its
    // seq, or 0 when the file refused it (the reason in lastError()).
    qint64 append(const QString& topic, const QByteArray& payload, int qos);
    // Up to `limit` rows from `seq` on, in order.
    QList<Row> rowsFrom(qint64 seq, int limit);
    // Removes the rows the broker has acknowledged.
    void remove(const QList<qint64>& seqs);

    qint64 rows() const { return rows_; }
    quint64 dropped() const { return dropped_; }
    // The seq the next append takes.
    qint64 nextSeq() const { return nextSeq_; }
    // Numbers the next rows from `seq` on when that is above nextSeq(): a
    // fresh queue that takes over from another one goes on with its
    // numbering, so that a late acknowledgement of the other's rows takes
    // none of its own.
    bool numberFrom(qint64 seq);
    QString lastError() const { return lastError_; }

private:
    bool exec(const QString& statement);
    bool dropOldest(qint64 count);
    // Keeps a failure's text and whether it was the file's own.
    void note(const QSqlError& error);

    QString directory_;
    qint64 maxRows_;
    QString connection_;
    bool open_ = false;
    qint64 rows_ = 0;
    quint64 dropped_ = 0;
    qint64 nextSeq_ = 1;
    QString lastError_;
    bool damaged_ = false;
};

}  // namespace tq::gateway
