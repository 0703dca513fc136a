#pragma once

#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

namespace tq::test {

// User and system time a running process has used, in ms; -1 when its
// record cannot be read.
inline qint64 ProcessCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    // After the command's name in parentheses: state is field 3, utime 14, stime 15.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 /
           ::sysconf(_SC_CLK_TCK);
}

// What a running process spent of the CPU over a stretch of real time.
struct CpuUse {
    qint64 usedMs = -1;  // -1: its record could not be read
    qint64 wallMs = 0;

    bool isBelow(int percent) const { return usedMs >= 0 && usedMs * 100 < wallMs * percent; }
    QString text() const { return QStringLiteral("%1 ms of CPU in %2 ms").arg(usedMs).arg(wallMs); }
};

// The CPU that `pid` uses while the test's own event loop runs for `ms`.
inline CpuUse CpuUseOver(qint64 pid, int ms) {
    const qint64 before = ProcessCpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(ms);
    const qint64 after = ProcessCpuMs(pid);
    CpuUse use;
    use.wallMs = wall.elapsed();
    if (before >= 0 && after >= 0) use.usedMs = after - before;
    return use;
}

}  // namespace tq::test
