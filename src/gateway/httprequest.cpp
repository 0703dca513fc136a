#include "gateway/httprequest.h"

#include <QByteArrayList>

namespace tq::gateway {

namespace {

// RFC 9110's tchar: the characters of a method and of a header's name.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

bool IsToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

bool HasControlChar(const QByteArray& text) {
    for (const char c : text)
        if (quint8(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The path of an origin-form target ("/metrics?x") or of an absolute one
// ("http://host:9742/metrics").
QByteArray PathOf(const QByteArray& target) {
    QByteArray path = target;
    const qsizetype scheme = path.indexOf("://");
    if (scheme > 0 && !path.startsWith('/')) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const qsizetype end = path.indexOf('?');
    if (end >= 0) path.truncate(end);
    const qsizetype fragment = path.indexOf('#');
    if (fragment >= 0) path.truncate(fragment);
    return path;
}

}  // namespace

HttpRequestReader::Status HttpRequestReader::feed(const QByteArray& bytes) {
    if (status_ != Status::Incomplete) {
        rest_ += bytes;
        return status_;
    }
    head_ += bytes;
    takeLines();
    return status_;
}

HttpRequestReader::Status HttpRequestReader::next() {
    head_ = std::move(rest_);
    rest_.clear();
    scanned_ = 0;
    status_ = Status::Incomplete;
    requestLine_ = close_ = keepAliveAsked_ = body_ = false;
    request_ = HttpRequest{};
    takeLines();
    return status_;
}

void HttpRequestReader::takeLines() {
    while (status_ == Status::Incomplete) {
        const qsizetype end = head_.indexOf('\n', scanned_);
        if (end < 0) {
            if (head_.size() > MaxHeadBytes) {
                status_ = Status::HeadTooLarge;
                return;
            }
            // A request line begins with a method: a first byte that cannot
            // (a TLS hello's 0x16) needs no more bytes to be refused.
            if (!requestLine_ && scanned_ < head_.size() && head_.at(scanned_) != '\r' &&
                !IsTokenChar(head_.at(scanned_)))
                status_ = Status::BadRequest;
            return;
        }
        if (end + 1 > MaxHeadBytes) {
            status_ = Status::HeadTooLarge;
            return;
        }
        QByteArray text = head_.mid(scanned_, end - scanned_);
        if (text.endsWith('\r')) text.chop(1);
        scanned_ = end + 1;
        line(text);
    }
}

void HttpRequestReader::line(const QByteArray& text) {
    if (!requestLine_) {
        // Empty lines before a request line are let pass (RFC 9112 2.2);
        // they count towards the head's bound all the same.
        if (text.isEmpty()) return;
        const QByteArrayList parts = text.split(' ');
        if (parts.size() != 3 || !IsToken(parts[0]) || parts[1].isEmpty() ||
            HasControlChar(parts[1])) {
            status_ = Status::BadRequest;
            return;
        }
        const QByteArray& version = parts[2];
        if (version == "HTTP/1.1" || version == "HTTP/1.0") {
            request_.minorVersion = version.back() - '0';
        } else {
            // "HTTP/2.0", "HTTP/0.9": a version this face does not speak.
            status_ = version.startsWith("HTTP/") ? Status::VersionUnsupported : Status::BadRequest;
            return;
        }
        request_.method = parts[0];
        request_.target = parts[1];
        request_.path = PathOf(parts[1]);
        if (!request_.path.startsWith('/') && request_.target != "*") {
            status_ = Status::BadRequest;
            return;
        }
        requestLine_ = true;
        return;
    }
    if (text.isEmpty()) return endOfHead();
    header(text);
}

void HttpRequestReader::header(const QByteArray& text) {
    const qsizetype colon = text.indexOf(':');
    // A folded line (one beginning with white space) or a name with white
    // space before its colon is refused, as RFC 9112 5.1 and 5.2 ask.
    if (colon <= 0 || !IsToken(text.left(colon))) {
        status_ = Status::BadRequest;
        return;
    }
    const QByteArray name = text.left(colon).toLower();
    const QByteArray value = text.mid(colon + 1).trimmed();
    if (name == "content-length") {
        bool ok = false;
        const qulonglong length = value.toULongLong(&ok);
        if (!ok || value.startsWith('+')) {
            status_ = Status::BadRequest;
            return;
        }
        if (length > 0) body_ = true;
    } else if (name == "transfer-encoding" || name == "expect") {
        // Chunked or not, a body follows; "Expect: 100-continue" waits to send one.
        body_ = true;
    } else if (name == "connection") {
        for (const QByteArray& option : value.split(',')) {
            const QByteArray word = option.trimmed().toLower();
            if (word == "close") close_ = true;
            if (word == "keep-alive") keepAliveAsked_ = true;
        }
    }
}

void HttpRequestReader::endOfHead() {
    rest_ = head_.mid(scanned_) + rest_;
    head_.truncate(scanned_);
    if (body_) {
        status_ = Status::BodyRefused;
        return;
    }
    request_.keepAlive = !close_ && (request_.minorVersion == 1 || keepAliveAsked_);
    status_ = Status::Complete;
}

}  // namespace tq::gateway
