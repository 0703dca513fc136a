/*
 * Turns an event into one prefixed UTF-8 line and passes it to the log's sink, which by default
 * writes to standard error and flushes.
 */
#include "gateway/servicelog.h"

#include <algorithm>
#include <cstdio>

namespace tq::gateway {

QByteArray JournalLine(int priority, const QString& text) {
    // An out-of-range priority is clamped: 9 gives "<7>", so the prefix stays one digit.
    QByteArray line = QByteArray("<") + QByteArray::number(std::clamp(priority, 0, 7)) + '>';
    QByteArray body = text.toUtf8();
    // A trailing line end is the writer's habit, not a second event.
    while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
    body.replace('\r', ' ').replace('\n', ' ');
    return line + body + '\n';
}

ServiceLog::ServiceLog()
    : sink_([](const QByteArray& line) {
          std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
          std::fflush(stderr);
      }) {}

void ServiceLog::write(int priority, const QString& text) {
    sink_(JournalLine(priority, text));
}

}  // namespace tq::gateway
