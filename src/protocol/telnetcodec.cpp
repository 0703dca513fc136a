/*
 * Parses a Telnet byte stream one byte at a time and sorts it into data, replies and
 * subnegotiations, each waiting in a store until the caller takes it. The parser's place is kept
 * in members, so a command cut between two reads goes on where it stopped. A finished option
 * command passes through negotiate to received, which moves that option's state and may queue an
 * answer. The caller must send what takeReply and the enable functions return, because the states
 * have already moved on by then.
 */
#include "protocol/telnetcodec.h"

#include <initializer_list>
#include <utility>

namespace tq {

namespace {

QByteArray Bytes(std::initializer_list<quint8> bytes) {
    QByteArray out;
    for (quint8 b : bytes) out.append(static_cast<char>(b));
    return out;
}

}  // namespace

TelnetCodec::TelnetCodec(QList<quint8> acceptLocal, QList<quint8> acceptRemote)
    : acceptLocal_(std::move(acceptLocal)), acceptRemote_(std::move(acceptRemote)) {}

QByteArray TelnetCodec::command(quint8 verb, quint8 option) {
    return Bytes({Iac, verb, option});
}

QByteArray TelnetCodec::escape(QByteArrayView data) {
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        out.append(c);
        // The second copy keeps a data byte 255 from being read as the start of a command.
        if (static_cast<quint8>(c) == Iac) out.append(c);
    }
    return out;
}

QByteArray TelnetCodec::subnegotiation(quint8 option, QByteArrayView payload) {
    QByteArray out = Bytes({Iac, Sb, option});
    out += escape(payload);
    out += Bytes({Iac, Se});
    return out;
}

QByteArray TelnetCodec::enableLocal(quint8 option) {
    // Asking is possible only from No. WantYes is set before the bytes go out, so that the peer's
    // agreement is taken as the answer and draws no reply.
    if (local_[option] != State::No) return {};
    local_[option] = State::WantYes;
    return command(Will, option);
}

QByteArray TelnetCodec::enableRemote(quint8 option) {
    if (remote_[option] != State::No) return {};
    remote_[option] = State::WantYes;
    return command(Do, option);
}

QByteArray TelnetCodec::takeData() {
    // The store is handed over and left empty, so no byte is taken twice. Until then, further
    // calls to receive append to it.
    return std::exchange(data_, {});
}
QByteArray TelnetCodec::takeReply() {
    return std::exchange(reply_, {});
}
QList<TelnetCodec::Subnegotiation> TelnetCodec::takeSubnegotiations() {
    return std::exchange(subnegotiations_, {});
}

void TelnetCodec::receive(QByteArrayView bytes) {
    for (char c : bytes) {
        const auto b = static_cast<quint8>(c);
        switch (parse_) {
            case Parse::Data:
                if (b == Iac)
                    parse_ = Parse::Iac;
                else
                    data_.append(c);
                break;
            case Parse::Iac:
                if (b == Iac) {
                    data_.append(c);
                    parse_ = Parse::Data;
                } else if (b >= Will && b <= Dont) {
                    // The verb is kept in a member because its option byte may not come until the
                    // next read.
                    verb_ = b;
                    parse_ = Parse::Verb;
                } else if (b == Sb) {
                    parse_ = Parse::SbOption;
                } else {
                    parse_ = Parse::Data;  // NOP, GA, a stray SE and the like carry nothing here
                }
                break;
            case Parse::Verb:
                negotiate(verb_, b);
                parse_ = Parse::Data;
                break;
            case Parse::SbOption:
                sb_ = Subnegotiation{b, {}};
                // The overflow mark belongs to one subnegotiation and must be cleared, or a single
                // long one would cause the next to be dropped too.
                sbOverflow_ = false;
                parse_ = Parse::SbData;
                break;
            case Parse::SbData:
                if (b == Iac) {
                    parse_ = Parse::SbIac;
                } else if (sb_.payload.size() < MaxSubnegotiation) {
                    sb_.payload.append(c);
                } else {
                    // Past 64 payload bytes the parser stays in this state and discards, so the
                    // excess does not spill into the data before IAC SE comes.
                    sbOverflow_ = true;
                }
                break;
            case Parse::SbIac:
                if (b == Iac) {
                    // A doubled 255 is one payload byte and counts once towards the limit.
                    if (sb_.payload.size() < MaxSubnegotiation)
                        sb_.payload.append(c);
                    else
                        sbOverflow_ = true;
                    parse_ = Parse::SbData;
                } else if (b == Se) {
                    if (!sbOverflow_) subnegotiations_.append(sb_);
                    sb_ = {};
                    parse_ = Parse::Data;
                } else {
                    // IAC and a command inside a subnegotiation: the peer has
                    // given it up; the byte is a command of its own.
                    sb_ = {};
                    // The IAC already read now introduces a command. Feeding the byte in again
                    // from that state handles, say, WILL and leaves the parser waiting for its
                    // option. The nesting stops at one level, as the Iac state does not call
                    // receive.
                    parse_ = Parse::Iac;
                    receive(QByteArrayView(&c, 1));
                }
                break;
        }
    }
}

void TelnetCodec::negotiate(quint8 verb, quint8 option) {
    switch (verb) {
        case Will:
            // WILL and WONT speak of the peer's side, so they move remote_ and are answered with
            // DO or DONT; DO and DONT speak of this side and mirror that.
            received(remote_[option], true, accepts(acceptRemote_, option), Do, Dont, option);
            break;
        case Wont:
            // Switching off cannot be refused, so no accept list is consulted.
            received(remote_[option], false, false, Do, Dont, option);
            break;
        case Do:
            received(local_[option], true, accepts(acceptLocal_, option), Will, Wont, option);
            break;
        case Dont:
            received(local_[option], false, false, Will, Wont, option);
            break;
    }
}

// RFC 1143, section 7, without the queue bits: this side never changes its
// mind while a request is out.
void TelnetCodec::received(State& side, bool enable, bool accept, quint8 yes, quint8 no,
                           quint8 option) {
    if (enable) {
        switch (side) {
            case State::No:
                // A refused option stays at No, so a repeated offer is refused again.
                side = accept ? State::Yes : State::No;
                reply_ += command(accept ? yes : no, option);
                break;
            // Already on: an answer here could set both ends answering each other without end.
            case State::Yes:
                break;
            case State::WantNo:  // an answer to our refusal that is not one
                side = State::No;
                break;
            case State::WantYes:
                // The peer has agreed to our own request. The accept list plays no part, so an
                // option that we asked for need not be in it.
                side = State::Yes;
                break;
        }
    } else {
        switch (side) {
            case State::No:
                break;
            case State::Yes:
                side = State::No;
                // The peer's switching off is confirmed once; a repeat finds the state at No and
                // gets nothing.
                reply_ += command(no, option);
                break;
            case State::WantNo:
            case State::WantYes:
                // For WantYes this is the peer's refusal. Back at No, the option may be asked for
                // again.
                side = State::No;
                break;
        }
    }
}

}  // namespace tq
