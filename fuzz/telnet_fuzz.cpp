// The Telnet receive path of a device-server port: whatever a server sends,
// cut into reads anywhere, the data that comes out is the same, answers are
// only the three-byte negotiations this side may send, and subnegotiations
// stay within their bound.
#include "fuzzcheck.h"
#include "protocol/telnetcodec.h"

using namespace tq;
using tq::fuzz::Require;

namespace {

struct Received {
    QByteArray data;
    QByteArray reply;
    QList<TelnetCodec::Subnegotiation> subnegotiations;
};

TelnetCodec MakeCodec() {
    return TelnetCodec({TelnetCodec::TransmitBinary, TelnetCodec::ComPortOption},
                       {TelnetCodec::TransmitBinary, TelnetCodec::SuppressGoAhead});
}

// The stream fed in pieces cut at the given lengths (0 ends the cuts).
Received Feed(const QByteArray& stream, const QByteArray& cuts) {
    TelnetCodec codec = MakeCodec();
    Received out;
    qsizetype at = 0;
    for (const char cut : cuts) {
        const qsizetype length = static_cast<quint8>(cut) % 16;
        if (at >= stream.size()) break;
        codec.receive(stream.mid(at, length));
        at += qMin(length, stream.size() - at);
    }
    if (at < stream.size()) codec.receive(stream.mid(at));
    out.data = codec.takeData();
    out.reply = codec.takeReply();
    out.subnegotiations = codec.takeSubnegotiations();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    tq::fuzz::Input in(data, size);
    const QByteArray cuts = in.take(in.byte() % 32);
    const QByteArray stream = in.rest();

    const Received whole = Feed(stream, {});
    const Received pieces = Feed(stream, cuts);
    Require(whole.data == pieces.data, "data does not depend on how the reads are cut");
    Require(whole.subnegotiations == pieces.subnegotiations,
            "subnegotiations do not depend on how the reads are cut");
    Require(whole.reply == pieces.reply, "answers do not depend on how the reads are cut");
    Require(whole.data.size() <= stream.size(), "no data is made up");

    Require(whole.reply.size() % 3 == 0, "answers are whole three-byte commands");
    for (qsizetype i = 0; i < whole.reply.size(); i += 3) {
        const auto verb = static_cast<quint8>(whole.reply[i + 1]);
        Require(static_cast<quint8>(whole.reply[i]) == TelnetCodec::Iac &&
                    verb >= TelnetCodec::Will && verb <= TelnetCodec::Dont,
                "an answer is IAC WILL/WONT/DO/DONT option");
    }
    for (const TelnetCodec::Subnegotiation& sb : whole.subnegotiations)
        Require(sb.payload.size() <= TelnetCodec::MaxSubnegotiation,
                "a subnegotiation stays within its bound");

    // Data escaped for sending comes back as itself.
    TelnetCodec loop = MakeCodec();
    loop.receive(TelnetCodec::escape(stream));
    Require(loop.takeData() == stream, "escaped data reads back unchanged");
    return 0;
}
