#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>

namespace tq {

// Telnet (RFC 854) as a byte-stream codec for one connection, either side:
// data bytes with 0xFF doubled on the wire, option negotiation by the
// Q method of RFC 1143 (each side of each option is No, Yes, WantNo or
// WantYes, so that no answer is ever answered again and nothing loops), and
// subnegotiations gathered whole however the stream is cut into reads.
//
// The codec does no I/O: receive() takes what came in and leaves the data,
// the answers to send back and the subnegotiations for the caller to take.
class TelnetCodec {
public:
    // Command bytes.
    static constexpr quint8 Se = 240;
    static constexpr quint8 Sb = 250;
    static constexpr quint8 Will = 251;
    static constexpr quint8 Wont = 252;
    static constexpr quint8 Do = 253;
    static constexpr quint8 Dont = 254;
    static constexpr quint8 Iac = 255;
    // Options.
    static constexpr quint8 TransmitBinary = 0;
    static constexpr quint8 SuppressGoAhead = 3;
    static constexpr quint8 ComPortOption = 44;
    // A longer subnegotiation is dropped: none that this program knows comes
    // near it, and the buffer must not grow on a stream of noise.
    static constexpr int MaxSubnegotiation = 64;

    enum class State { No, Yes, WantNo, WantYes };

    struct Subnegotiation {
        quint8 option = 0;
        QByteArray payload;  // unescaped, without IAC SB option and IAC SE
        bool operator==(const Subnegotiation&) const = default;
    };

    // The options this side agrees to enable on its own side when the peer
    // asks (DO answered by WILL) and on the peer's side when it offers (WILL
    // answered by DO); every other option is refused.
    TelnetCodec(QList<quint8> acceptLocal, QList<quint8> acceptRemote);

    // Asks for an option on this side (WILL) or on the peer's (DO): the
    // bytes to send, empty when it is already on or asked for.
    QByteArray enableLocal(quint8 option);
    QByteArray enableRemote(quint8 option);
    State local(quint8 option) const { return local_[option]; }
    State remote(quint8 option) const { return remote_[option]; }

    // Takes in bytes from the peer, in any cut.
    void receive(QByteArrayView bytes);
    // What receive() has left: data bytes, bytes to send back, and whole
    // subnegotiations in the order they came. Each take empties its store.
    QByteArray takeData();
    QByteArray takeReply();
    QList<Subnegotiation> takeSubnegotiations();

    // Data for the wire: every 0xFF doubled.
    static QByteArray escape(QByteArrayView data);
    // IAC SB option payload IAC SE, the payload escaped.
    static QByteArray subnegotiation(quint8 option, QByteArrayView payload);
    static QByteArray command(quint8 verb, quint8 option);

private:
    enum class Parse { Data, Iac, Verb, SbOption, SbData, SbIac };

    void negotiate(quint8 verb, quint8 option);
    void received(State& side, bool enable, bool accept, quint8 yes, quint8 no, quint8 option);
    bool accepts(const QList<quint8>& list, quint8 option) const { return list.contains(option); }

    QList<quint8> acceptLocal_;
    QList<quint8> acceptRemote_;
    std::array<State, 256> local_{};
    std::array<State, 256> remote_{};
    Parse parse_ = Parse::Data;
    quint8 verb_ = 0;
    bool sbOverflow_ = false;
    Subnegotiation sb_;
    QByteArray data_;
    QByteArray reply_;
    QList<Subnegotiation> subnegotiations_;
};

}  // namespace tq
