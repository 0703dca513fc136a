/*
 * Builds Modbus TCP frames and cuts them back out of a byte stream. Fed bytes gather in one
 * buffer; status() judges its front without changing it, and take() removes a frame only once
 * status() finds it whole. Bytes after that frame stay, so the next one may already be complete.
 */
#include "protocol/mbap.h"

namespace tq {

namespace {

quint16 MbapWordAt(const QByteArray& bytes, int at) {
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

void AppendMbapWord(QByteArray& bytes, quint16 word) {
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

}  // namespace

QByteArray MbapBytes(const MbapFrame& frame) {
    QByteArray bytes;
    bytes.reserve(MbapHeaderLength + frame.pdu.size());
    AppendMbapWord(bytes, frame.transaction);
    AppendMbapWord(bytes, 0);
    // The length counts the unit byte too: a 5-byte PDU gives 6.
    AppendMbapWord(bytes, quint16(frame.pdu.size() + 1));
    bytes.append(char(frame.unit));
    bytes.append(frame.pdu);
    return bytes;
}

MbapReader::Status MbapReader::feed(const QByteArray& bytes) {
    buffer_ += bytes;
    return status();
}

MbapReader::Status MbapReader::status() const {
    // The protocol identifier is known at the fourth byte, the length at the sixth.
    if (buffer_.size() >= 4 && MbapWordAt(buffer_, 2) != 0) return Status::Malformed;
    if (buffer_.size() < 6) return Status::Incomplete;
    const int length = MbapWordAt(buffer_, 4);
    if (length < MbapShortestLength || length > MbapLongestLength) return Status::Malformed;
    return buffer_.size() >= 6 + length ? Status::Frame : Status::Incomplete;
}

int MbapReader::room() const {
    if (buffer_.size() < 6) return 6 - int(buffer_.size());
    const int length = MbapWordAt(buffer_, 4);
    // With length 6 and 8 bytes held, 4 are still wanted; the clamp covers a buffer already
    // running past its first frame.
    return qMax(0, 6 + length - int(buffer_.size()));
}

MbapFrame MbapReader::take() {
    MbapFrame frame;
    // Without a whole frame the result is a default one with an empty PDU, and the buffer stays
    // untouched.
    if (status() != Status::Frame) return frame;
    const int length = MbapWordAt(buffer_, 4);
    frame.transaction = MbapWordAt(buffer_, 0);
    frame.unit = quint8(buffer_.at(6));
    frame.pdu = buffer_.mid(MbapHeaderLength, length - 1);
    buffer_.remove(0, 6 + length);
    return frame;
}

}  // namespace tq
