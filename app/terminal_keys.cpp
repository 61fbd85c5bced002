#include "app/terminal_keys.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uint8_t ESCAPE = 0x1B;

// The settings to put back, read by the crash handler too: written only while raw
// mode is off, so the handler never sees them half written.
struct termios saved_settings;
int saved_fd = -1;
volatile sig_atomic_t raw_on = 0;

// The signals whose default ends the process without exit(): a crash, an abort, a
// broken pipe. SIGINT, SIGTERM, SIGHUP and SIGQUIT the player takes itself.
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

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte)
{
    if (decoder->pending == 2) {
        // Parameters: digits and ";" (ESC [ 1 ; 2 C); the modifier is the number
        // after the semicolon.
        if (byte >= '0' && byte <= '9') {
            if (decoder->in_modifier && decoder->modifier < 100)
                decoder->modifier = uint8_t(decoder->modifier * 10 + (byte - '0'));
            return TERMINAL_KEY_NONE;
        }
        if (byte == ';') {
            decoder->in_modifier = true;
            decoder->modifier = 0;
            return TERMINAL_KEY_NONE;
        }
        const bool shift = decoder->in_modifier && decoder->modifier == 2;
        *decoder = TerminalKeyDecoder{};
        if (byte == 'C')
            return shift ? TERMINAL_KEY_FORWARD_SHORT : TERMINAL_KEY_FORWARD;
        if (byte == 'D')
            return shift ? TERMINAL_KEY_BACK_SHORT : TERMINAL_KEY_BACK;
        return TERMINAL_KEY_NONE; // another sequence (up, down, ...): ignored
    }
    if (decoder->pending == 1) {
        decoder->pending = 0;
        if (byte == '[' || byte == 'O') {
            decoder->pending = 2;
            decoder->in_modifier = false;
            decoder->modifier = 0;
            return TERMINAL_KEY_NONE;
        }
        // A lone ESC: the byte after it counts as itself.
    }
    switch (byte) {
    case ESCAPE:
        decoder->pending = 1;
        return TERMINAL_KEY_NONE;
    case ' ':
        return TERMINAL_KEY_PAUSE;
    case 'n':
    case 'N':
        return TERMINAL_KEY_NEXT;
    case 'q':
    case 'Q':
        return TERMINAL_KEY_QUIT;
    case 'p':
    case 'P':
        return TERMINAL_KEY_PREVIOUS;
    case 'h':
    case 'H':
    case '?':
        return TERMINAL_KEY_HELP;
    case ',':
        return TERMINAL_KEY_BACK_SHORT;
    case '.':
        return TERMINAL_KEY_FORWARD_SHORT;
    default:
        return TERMINAL_KEY_NONE;
    }
}

bool terminal_keys_available(int fd)
{
    return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

bool terminal_keys_raw_begin(int fd)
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

void terminal_keys_restore()
{
    settings_put_back();
}

int terminal_keys_read(int fd, uint8_t* bytes, int size)
{
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0)
        return 0;
    const ssize_t got = read(fd, bytes, size_t(size));
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    return got > 0 ? int(got) : -1;
}
