#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "platform/terminationsignal.h"

namespace tq {

namespace {

int g_fds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here: one write to the self-pipe.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

}  // namespace

TerminationSignal& TerminationSignal::instance() {
    static TerminationSignal signal;
    return signal;
}

void TerminationSignal::install() {
    if (installed_ || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) return;
    installed_ = true;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_fds[1], &byte, 1);
        markRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A hang-up (the terminal closed, the ssh session dropped) would
    // otherwise end the program wherever it is, a write half made.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

void TerminationSignal::markRequested() {
    requested_ = true;
    emit requested();
}

}  // namespace tq
