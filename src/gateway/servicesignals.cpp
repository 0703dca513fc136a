/*
 * Moves SIGHUP, SIGTERM and SIGINT from a signal handler onto the Qt event loop. install() makes
 * the socket pair, attaches the notifier and then sets the handlers; OnSignal writes one byte to
 * g_fds[0], and readPending reads g_fds[1] and emits a request. The pair is global because a
 * handler gets no object.
 */
#include "gateway/servicesignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace tq::gateway {

namespace {

int g_fds[2] = {-1, -1};

void OnSignal(int number) {
    // write() may change errno, which the interrupted code could be about to read, so it is put
    // back.
    const int saved = errno;
    const char byte = char(number);
    // Only async-signal-safe calls here; a full pair (a storm of signals)
    // drops the byte, and one request of each kind is enough.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

}  // namespace

ServiceSignals::ServiceSignals(QObject* parent) : QObject(parent) {}

ServiceSignals::~ServiceSignals() {
    // Without a notifier install() did not reach the handlers, so none are reset; the descriptors
    // stay open for a later install().
    if (!notifier_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGHUP, SIGTERM, SIGINT}) ::sigaction(number, &action, nullptr);
}

bool ServiceSignals::install() {
    if (notifier_) return true;
    if (g_fds[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return false;
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ServiceSignals::readPending);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGHUP, SIGTERM, SIGINT}) ::sigaction(number, &action, nullptr);
    return true;
}

void ServiceSignals::readPending() {
    char bytes[64];
    const ssize_t n = ::read(g_fds[1], bytes, sizeof bytes);
    bool reload = false;
    bool stop = false;
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == SIGHUP) reload = true;
        if (bytes[i] == SIGTERM || bytes[i] == SIGINT) stop = true;
    }
    // A stop wins over a reload that came with it.
    if (stop)
        emit stopRequested();
    else if (reload)
        emit reloadRequested();
}

}  // namespace tq::gateway
