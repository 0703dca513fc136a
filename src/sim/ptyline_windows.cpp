#include <QSocketNotifier>

#include "sim/ptyline.h"

namespace tq::sim {

// A pseudo-terminal never opens on Windows (pseudoterminal_windows.cpp):
// the line stays closed and says why.
PtyLine::PtyLine(QObject* parent) : QObject(parent) {}

PtyLine::~PtyLine() = default;

bool PtyLine::open(QString* error) {
    return pty_.open(error);
}

void PtyLine::close() {}

void PtyLine::write(const QByteArray&) {}

}  // namespace tq::sim
