// The terminal player's signals and wait (terminal_signals.h), through a signalfd.
#include "app/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Is -1 while closed: terminal_signals_take then reports no signal, and poll in terminal_wait
// skips a negative descriptor.
int signal_fd = -1;

} // namespace

bool terminal_signals_begin()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT})
        sigaddset(&signals, number);
    // Blocked signals stay pending for the signalfd instead of taking their default action;
    // threads started later inherit this mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    return signal_fd >= 0;
}

void terminal_signals_end()
{
    if (signal_fd >= 0)
        close(signal_fd);
    signal_fd = -1;
}

// Takes one pending signal per call. The non-blocking read fails when none is left, and *number
// then stays as it was.
TerminalSignal terminal_signals_take(int* number)
{
    signalfd_siginfo info;
    if (signal_fd < 0 || read(signal_fd, &info, sizeof info) != ssize_t(sizeof info))
        return TERMINAL_SIGNAL_NONE;
    *number = int(info.ssi_signo);
    if (*number == SIGTSTP)
        return TERMINAL_SIGNAL_SUSPEND;
    if (*number == SIGCONT)
        return TERMINAL_SIGNAL_CONTINUE;
    return TERMINAL_SIGNAL_QUIT;
}

void terminal_signals_suspend_self()
{
    // SIGTSTP is blocked here, so the process stops itself with SIGSTOP, which cannot be blocked.
    kill(getpid(), SIGSTOP);
}

const char* terminal_signal_name(int number)
{
    return strsignal(number);
}

int terminal_wait(int key_fd, int timeout_ms)
{
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {key_fd, POLLIN, 0}};
    const int ready = poll(fds, key_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? TERMINAL_WAIT_TIMEOUT : TERMINAL_WAIT_ERROR;
    int result = TERMINAL_WAIT_TIMEOUT;
    if (fds[0].revents & POLLIN)
        result |= TERMINAL_WAIT_SIGNAL;
    // A hangup or an error on key_fd also counts as keys, so the caller's next read can find it.
    if (key_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        result |= TERMINAL_WAIT_KEYS;
    return result;
}
