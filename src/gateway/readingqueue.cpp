/*
 * Stores rows in an SQLite file and mirrors its row count, drop count and next number in memory,
 * so that the getters need no query. open() comes first and fills those three from the file; until
 * it succeeds, append, rowsFrom, remove and numberFrom leave the file alone. append and dropOldest
 * share one transaction, and the members are put back when it fails. note() keeps a failure's text
 * and decides isDamaged(). Methods fetch the connection by its name and hold no handle as a
 * member, which lets the destructor take it down.
 */
#include "gateway/readingqueue.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <optional>

namespace tq::gateway {

namespace {

// SQLite's primary result codes for a file that is not, or no longer, a
// database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

// The counter is raised before it is read, so the first name ends in 1. Being atomic, it gives
// different names to queues made on different threads.
QString NewConnectionName() {
    // Qt keys its connections by name, process-wide: each queue has its own.
    static std::atomic<quint64> next{0};
    return QStringLiteral("tq7420-reading-queue-%1").arg(++next);
}

}  // namespace

// Nothing touches the disk before open(). A maxRows of 0 or less becomes 1, so that there is a
// place for the row that append() inserts.
ReadingQueue::ReadingQueue(QString directory, qint64 maxRows)
    : directory_(std::move(directory)),
      maxRows_(qMax<qint64>(1, maxRows)),
      connection_(NewConnectionName()) {}

ReadingQueue::~ReadingQueue() {
    // open() registers the connection, so a queue that was not opened may have none. The handle
    // used for close() is a temporary, gone at the end of its statement: Qt wants no handle in use
    // when removeDatabase() runs.
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

QString ReadingQueue::path() const {
    return QDir(directory_).filePath(QString::fromLatin1(FileName));
}

// An extended code carries the primary one in its low byte: 267 & 0xff is 11, which counts as
// damage. A text that is no number gives 0, hence no damage. Each call overwrites the flag, so it
// speaks of the latest noted failure.
void ReadingQueue::note(const QSqlError& error) {
    lastError_ = error.text();
    // Qt gives SQLite's result code, extended codes included, as text.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    damaged_ = code == SqliteCorrupt || code == SqliteNotADatabase;
}

bool ReadingQueue::exec(const QString& statement) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (query.exec(statement)) return true;
    note(query.lastError());
    return false;
}

QString ReadingQueue::MoveAside(const QString& directory, const QString& stamp) {
    const QDir dir(directory);
    const QString name = QString::fromLatin1(FileName);
    const QString aside = name + QStringLiteral(".damaged-") + stamp;
    // The main file goes first: when it cannot be renamed, also because the new name is taken, the
    // journal files stay with it and the result is empty.
    if (!QFile::rename(dir.filePath(name), dir.filePath(aside))) return {};
    // The journal belongs to the file it was written for.
    for (const char* part : {"-wal", "-shm"})
        if (QFile::exists(dir.filePath(name + QLatin1String(part))))
            QFile::rename(dir.filePath(name + QLatin1String(part)),
                          dir.filePath(aside + QLatin1String(part)));
    return dir.filePath(aside);
}

bool ReadingQueue::open(QString* error) {
    // Sets the text only, with the path in front. Where SQLite gave the error, note() runs before
    // it, so that damaged_ is set as well.
    auto fail = [&](const QString& why) {
        lastError_ = QStringLiteral("%1: %2").arg(path(), why);
        if (error) *error = lastError_;
        return false;
    };
    if (!QDir().mkpath(directory_)) return fail(QStringLiteral("the folder cannot be made"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path());
    if (!db.open()) {
        note(db.lastError());
        return fail(lastError_);
    }
    // Every statement can run again on an existing file: the tables stay, and INSERT OR IGNORE
    // keeps the drop count of earlier runs. SQLite reads the file lazily, so one that is no
    // database may show up only here.
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS readings (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
        "topic TEXT NOT NULL, payload BLOB NOT NULL, qos INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS facts (name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
        "INSERT OR IGNORE INTO facts (name, value) VALUES ('dropped', 0)",
    };
    for (const char* statement : setup)
        if (!exec(QString::fromLatin1(statement))) return fail(lastError_);

    // MAX is NULL on an empty table, hence COALESCE. When rows 1 to 40 have all been removed it
    // gives 0, while sqlite_sequence still says 40, and nextSeq_ becomes 41.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*), COALESCE(MAX(seq), 0) FROM readings")) ||
        !query.next()) {
        note(query.lastError());
        return fail(lastError_);
    }
    rows_ = query.value(0).toLongLong();
    qint64 last = query.value(1).toLongLong();
    // AUTOINCREMENT remembers the highest seq ever given, also once the
    // table is empty: a seq is never given twice.
    if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'readings'")) &&
        query.next())
        last = qMax(last, query.value(0).toLongLong());
    nextSeq_ = last + 1;
    if (!query.exec(QStringLiteral("SELECT value FROM facts WHERE name = 'dropped'")) ||
        !query.next()) {
        note(query.lastError());
        return fail(lastError_);
    }
    dropped_ = query.value(0).toULongLong();
    open_ = true;
    return true;
}

// Runs inside append()'s transaction, so that the deleted rows and the count in the file change
// together or not at all.
bool ReadingQueue::dropOldest(qint64 count) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral(
        "DELETE FROM readings WHERE seq IN (SELECT seq FROM readings ORDER BY seq LIMIT ?)"));
    drop.addBindValue(count);
    if (!drop.exec()) {
        note(drop.lastError());
        return false;
    }
    const qint64 gone = drop.numRowsAffected();
    QSqlQuery count_(db);
    count_.prepare(QStringLiteral("UPDATE facts SET value = value + ? WHERE name = 'dropped'"));
    count_.addBindValue(gone);
    if (!count_.exec()) {
        note(count_.lastError());
        return false;
    }
    rows_ -= gone;
    dropped_ += quint64(gone);
    return true;
}

qint64 ReadingQueue::append(const QString& topic, const QByteArray& payload, int qos) {
    if (!open_) return 0;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const qint64 rowsBefore = rows_;
    const quint64 droppedBefore = dropped_;
    // The error is copied before the rollback, which could replace it. The counters are restored
    // because dropOldest() may already have changed them.
    auto undo = [&](const std::optional<QSqlError>& error) {
        if (error) note(*error);
        db.rollback();
        rows_ = rowsBefore;
        dropped_ = droppedBefore;
        return qint64(0);
    };
    if (!db.transaction()) return undo(db.lastError());
    // Frees one place for the new row. With maxRows_ at 1000, a queue of 1000 rows loses one; a
    // file of 1500 rows, filled under a higher limit, loses 501 and keeps 999. dropOldest() has
    // noted its own error, hence nullopt.
    if (rows_ >= maxRows_ && !dropOldest(rows_ - maxRows_ + 1)) return undo(std::nullopt);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO readings (topic, payload, qos) VALUES (?, ?, ?)"));
    insert.addBindValue(topic);
    insert.addBindValue(payload);
    insert.addBindValue(qos);
    if (!insert.exec()) return undo(insert.lastError());
    const qint64 seq = insert.lastInsertId().toLongLong();
    if (!db.commit()) return undo(db.lastError());
    ++rows_;
    nextSeq_ = seq + 1;
    return seq;
}

bool ReadingQueue::numberFrom(qint64 seq) {
    if (!open_ || seq <= nextSeq_) return open_;
    // AUTOINCREMENT keeps its highest seq in sqlite_sequence.
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO sqlite_sequence (name, seq) "
                       "VALUES ('readings', ?)"));
    // The next row gets the stored number plus one: for a fresh queue to go on at 501, 500 is
    // stored.
    query.addBindValue(seq - 1);
    if (!query.exec()) {
        note(query.lastError());
        return false;
    }
    nextSeq_ = seq;
    return true;
}

QList<ReadingQueue::Row> ReadingQueue::rowsFrom(qint64 seq, int limit) {
    QList<Row> rows;
    if (!open_ || limit <= 0) return rows;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT seq, topic, payload, qos FROM readings WHERE seq >= ? ORDER BY seq LIMIT ?"));
    query.addBindValue(seq);
    query.addBindValue(limit);
    if (!query.exec()) {
        note(query.lastError());
        return rows;
    }
    while (query.next())
        rows.append(Row{query.value(0).toLongLong(), query.value(1).toString(),
                        query.value(2).toByteArray(), query.value(3).toInt()});
    return rows;
}

void ReadingQueue::remove(const QList<qint64>& seqs) {
    if (!open_ || seqs.isEmpty()) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // One transaction for the whole batch: one write of the log, not one per row.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM readings WHERE seq = ?"));
    // Counts the rows deleted, not the numbers given: a seq that is already gone, or is listed
    // twice, adds nothing the second time.
    qint64 gone = 0;
    for (qint64 seq : seqs) {
        query.addBindValue(seq);
        if (query.exec()) gone += query.numRowsAffected();
    }
    if (db.commit())
        rows_ -= gone;
    else
        note(db.lastError());
}

}  // namespace tq::gateway
