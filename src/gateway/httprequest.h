#pragma once

#include <QByteArray>

namespace tq::gateway {

// One request as the gateway's HTTP face takes it: a request line and its
// headers, never a body (the face only reads).
struct HttpRequest {
    QByteArray method;      // "GET", as sent (methods are case-sensitive)
    QByteArray target;      // "/metrics?x=1"
    QByteArray path;        // "/metrics": the target without its query
    int minorVersion = 1;   // HTTP/1.0 or HTTP/1.1
    bool keepAlive = true;  // HTTP/1.1 unless "Connection: close"; 1.0 only with "keep-alive"
};

// Reads one HTTP/1.x request head at a time from the bytes of a connection,
// line by line as they come, so that a request sent a byte at a time costs
// no more than one sent whole. The head (request line, headers, and any
// empty lines before the request line) is bounded by MaxHeadBytes; a
// request that announces a body is refused once its head is in, and a
// first byte that cannot begin a method (a TLS hello) is refused at once.
class HttpRequestReader {
public:
    static constexpr int MaxHeadBytes = 8 * 1024;

    enum class Status {
        Incomplete,          // more bytes are needed
        Complete,            // request() holds the request
        BadRequest,          // 400: not an HTTP/1.x request head
        HeadTooLarge,        // 431: the head passed MaxHeadBytes
        BodyRefused,         // 413: Content-Length above 0, Transfer-Encoding, Expect
        VersionUnsupported,  // 505: HTTP/2 and later, or 0.9
    };

    // Takes the bytes that came; the status of the request they belong to.
    // After Complete the bytes beyond the head wait for next().
    Status feed(const QByteArray& bytes);
    Status status() const { return status_; }
    const HttpRequest& request() const { return request_; }
    // The head's bytes that may still come before it is too large.
    int room() const { return MaxHeadBytes - int(head_.size()); }
    // Whether any byte of a request has come (the request's clock runs).
    bool begun() const { return !head_.isEmpty(); }
    // Begins the next request with the bytes that came after this one;
    // its status then.
    Status next();

private:
    void takeLines();
    void line(const QByteArray& text);
    void header(const QByteArray& text);
    void endOfHead();

    QByteArray head_;  // this request's bytes so far
    QByteArray rest_;  // bytes after a complete head
    qsizetype scanned_ = 0;
    Status status_ = Status::Incomplete;
    bool requestLine_ = false;  // the request line is in
    bool close_ = false;
    bool keepAliveAsked_ = false;
    bool body_ = false;
    HttpRequest request_;
};

}  // namespace tq::gateway
