#include "platform/desktop/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ovra {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end for the handler; -1 while no instance exists.
std::atomic<int> writeEnd{-1};

extern "C" void onTerminationSignal(int signalNumber) {
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: when the pipe is full, a byte is already waiting.
        [[maybe_unused]] const auto n = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = saved;
}

void restoreDefaults() {
    for (int s : kSignals) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (writeEnd.load() >= 0) return; // another instance owns the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    writeEnd.store(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    for (int s : kSignals) {
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(s, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (fds_[1] < 0) return;
    restoreDefaults();
    writeEnd.store(-1);
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t n;
    int last = 0;
    while ((n = ::recv(fds_[0], bytes, sizeof bytes, MSG_DONTWAIT)) > 0) last = bytes[n - 1];
    if (last == 0) return;
    // One orderly exit per process: a further signal takes the default action.
    restoreDefaults();
    emit received(last);
}

} // namespace ovra
