// POSIX console: termios raw mode, and the stop signals received through a
// signalfd. SIGINT, SIGTERM, SIGHUP, SIGQUIT (those not ignored at the start) and
// job control's SIGTSTP and SIGCONT, and SIGWINCH, are blocked before any other thread exists, so
// every thread inherits the mask and no handler runs: the main thread reads them
// when its poll says so. A quit ends the process by its own signal once all is
// cleaned up.
#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

int signal_fd = -1;

// The settings to put back, read by the crash handler too: written only while raw
// mode is off, so the handler never sees them half written.
struct termios saved_settings;
int saved_fd = -1;
volatile sig_atomic_t raw_on = 0;

// The signals whose default ends the process without exit(): a crash, an abort, a
// broken pipe. SIGINT, SIGTERM, SIGHUP and SIGQUIT come through the signalfd.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE};
constexpr int FATAL_COUNT = int(sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]);
struct sigaction previous_actions[FATAL_COUNT];
bool handlers_installed = false;

void settings_put_back()
{
    if (raw_on) {
        tcsetattr(saved_fd, TCSAFLUSH, &saved_settings);
        raw_on = 0;
    }
}

// Restores the terminal, then hands the signal to the handler that was there before
// (a sanitizer's, or the default): reinstalled, it gets the signal again as soon
// as this handler returns, re-raised here or, for a fault, by the faulting
// instruction running once more.
extern "C" void fatal_signal_restore(int signal_number)
{
    settings_put_back();
    for (int i = 0; i < FATAL_COUNT; ++i)
        if (FATAL_SIGNALS[i] == signal_number)
            sigaction(signal_number, &previous_actions[i], nullptr);
    raise(signal_number);
}

void handlers_install()
{
    if (handlers_installed)
        return;
    handlers_installed = true;
    std::atexit(settings_put_back);
    struct sigaction action {};
    action.sa_handler = fatal_signal_restore;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FATAL_COUNT; ++i) {
        sigaction(FATAL_SIGNALS[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN)
            sigaction(FATAL_SIGNALS[i], &action, nullptr);
    }
}

} // namespace

bool console_stops_begin()
{
    sigset_t signals;
    sigemptyset(&signals);
    // A stop signal that whoever started us ignores (nohup's SIGHUP, SIGINT for a
    // script's background job) stays ignored: blocked, it would reach the signalfd.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&signals, signal_number);
    }
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    sigaddset(&signals, SIGWINCH); // ignored by default: blocked, it only wakes the wait
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    return signal_fd >= 0;
}

void console_stops_end()
{
    if (signal_fd >= 0)
        close(signal_fd);
    signal_fd = -1;
}

ConsoleStop console_stop_take(int* number)
{
    signalfd_siginfo info;
    if (signal_fd < 0 || read(signal_fd, &info, sizeof info) != ssize_t(sizeof info))
        return CONSOLE_STOP_NONE;
    *number = int(info.ssi_signo);
    if (*number == SIGTSTP)
        return CONSOLE_STOP_SUSPEND;
    if (*number == SIGCONT)
        return CONSOLE_STOP_CONTINUE;
    if (*number == SIGWINCH)
        return CONSOLE_STOP_RESIZE;
    return CONSOLE_STOP_QUIT;
}

const char* console_stop_name(int number)
{
    return strsignal(number);
}

void console_stop_exit(int number)
{
    if (number != SIGINT && number != SIGTERM && number != SIGHUP)
        return;
    settings_put_back();
    std::fflush(nullptr); // no exit() runs stdio's flush after a killing signal
    std::signal(number, SIG_DFL);
    // Raised while still blocked it waits; unblocked, it ends the process at once.
    raise(number);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

void console_suspend()
{
    kill(getpid(), SIGSTOP);
}

int console_wait(int key_fd, int timeout_ms)
{
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {key_fd, POLLIN, 0}};
    const int ready = poll(fds, key_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    int found = 0;
    if (fds[0].revents & POLLIN)
        found |= CONSOLE_READY_STOP;
    if (key_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        found |= CONSOLE_READY_KEYS;
    return found;
}

bool console_keys_available(int fd)
{
    return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

bool console_keys_raw_begin(int fd)
{
    if (raw_on)
        return true;
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0)
        return false;
    handlers_install();
    saved_settings = settings;
    saved_fd = fd;
    settings.c_lflag &= tcflag_t(~(ICANON | ECHO));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    raw_on = 1;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        raw_on = 0;
        return false;
    }
    return true;
}

void console_keys_restore()
{
    settings_put_back();
}

int console_columns(int fd)
{
    struct winsize size {};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? int(size.ws_col) : 0;
}

int console_keys_read(int fd, uint8_t* bytes, int size)
{
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0)
        return 0;
    const ssize_t got = read(fd, bytes, size_t(size));
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    return got > 0 ? int(got) : -1;
}
