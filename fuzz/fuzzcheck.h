#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by every fuzz target: the entry point that libFuzzer (or the corpus
// replay) calls, and the check of an invariant. A broken invariant aborts, so
// libFuzzer keeps the input that broke it as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace tq::fuzz {

inline void Require(bool holds, const char* invariant, const QString& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    if (!detail.isEmpty()) std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Reads the input from the front: a few bytes of choices, then the rest.
class Input {
public:
    Input(const uint8_t* data, size_t size) : bytes_(Bytes(data, size)) {}
    // The next byte, 0 once the input is used up.
    quint8 byte() { return at_ < bytes_.size() ? static_cast<quint8>(bytes_[at_++]) : 0; }
    // Up to `count` bytes.
    QByteArray take(qsizetype count) {
        const QByteArray part = bytes_.mid(at_, count);
        at_ += part.size();
        return part;
    }
    QByteArray rest() { return take(bytes_.size() - at_); }
    bool atEnd() const { return at_ >= bytes_.size(); }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

}  // namespace tq::fuzz
