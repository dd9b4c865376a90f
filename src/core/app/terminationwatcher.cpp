/*
 * Routes SIGINT and SIGTERM through a socket pair: the handler writes the signal number to one
 * end, and a socket notifier on the other end reads it on the event loop and emits
 * terminationRequested.
 */
#include "terminationwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tallowick {

namespace {
int g_pipe[2] = {-1, -1};
}

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        int sig = 0;
        if (::read(g_pipe[1], &sig, sizeof sig) == sizeof sig)
            Q_EMIT terminationRequested(sig);
    });
    struct sigaction sa = {};
    sa.sa_handler = &TerminationWatcher::handle;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

TerminationWatcher::~TerminationWatcher()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void TerminationWatcher::handle(int signalNumber)
{
    // Only async-signal-safe work here: hand the number to the event loop.
    if (g_pipe[0] >= 0) {
        const ssize_t ignored = ::write(g_pipe[0], &signalNumber, sizeof signalNumber);
        (void)ignored;
    }
}

} // namespace tallowick
