#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tq {

// Modbus TCP's application header (MBAP) and the frames it carries: a
// transaction identifier the answer repeats, protocol identifier 0, the
// length of what follows (the unit identifier and the PDU), the unit
// identifier. A length outside 2..254 or another protocol identifier is no
// Modbus frame: the connection it came on is not to be trusted further.
inline constexpr int MbapHeaderLength = 7;
inline constexpr int MbapShortestLength = 2;   // the unit identifier and a function
inline constexpr int MbapLongestLength = 254;  // the unit identifier and 253 PDU bytes

struct MbapFrame {
    quint16 transaction = 0;
    quint8 unit = 0;
    QByteArray pdu;  // function first
};

// The frame's bytes: its header, then its PDU.
QByteArray MbapBytes(const MbapFrame& frame);

// Splits frames off the bytes of one connection as they come.
class MbapReader {
public:
    enum class Status {
        Incomplete,  // more bytes are needed
        Frame,       // take() gives the frame
        Malformed,   // a protocol identifier other than 0, or a length outside 2..254
    };

    Status feed(const QByteArray& bytes);
    // The frame whole; the bytes after it wait for the next.
    MbapFrame take();
    Status status() const;
    // Bytes of a frame have come, and it is not whole yet.
    bool begun() const { return !buffer_.isEmpty(); }
    // The bytes it may take before a frame is whole (so that a reader
    // never holds more than one frame and its header).
    int room() const;

private:
    QByteArray buffer_;
};

}  // namespace tq
