// The terminal player's signals and wait (terminal_signals.h), through the
// platform's console (platform/console.h): a signalfd on POSIX, a console control
// handler on Windows.
#include "player/terminal_signals.h"

#include "platform/console.h"

bool terminal_signals_begin()
{
    return console_stops_begin();
}

void terminal_signals_end()
{
    console_stops_end();
}

TerminalSignal terminal_signals_take(int* number)
{
    // One call takes one stop, so a caller loops until NONE, as render_stop_asked does.
    switch (console_stop_take(number)) {
    case CONSOLE_STOP_QUIT:
        return TERMINAL_SIGNAL_QUIT;
    case CONSOLE_STOP_SUSPEND:
        return TERMINAL_SIGNAL_SUSPEND;
    case CONSOLE_STOP_CONTINUE:
        return TERMINAL_SIGNAL_CONTINUE;
    case CONSOLE_STOP_RESIZE:
        return TERMINAL_SIGNAL_RESIZE;
    case CONSOLE_STOP_NONE:
        break;
    }
    return TERMINAL_SIGNAL_NONE;
}

void terminal_signals_exit(int number)
{
    // This can return; the caller then exits with 128 plus number itself, as wav_render_main does.
    console_stop_exit(number);
}

void terminal_signals_suspend_self()
{
    console_suspend();
}

const char* terminal_signal_name(int number)
{
    return console_stop_name(number);
}

int terminal_wait(int key_fd, int timeout_ms)
{
    const int ready = console_wait(key_fd, timeout_ms);
    // Tested before the bits: a negative value such as -1 has both flag bits set and would read as
    // a signal and keys.
    if (ready < 0)
        return TERMINAL_WAIT_ERROR;
    // Starts with no bits, so a signal and keys arriving together give 3.
    int result = TERMINAL_WAIT_TIMEOUT;
    if (ready & CONSOLE_READY_STOP)
        result |= TERMINAL_WAIT_SIGNAL;
    if (ready & CONSOLE_READY_KEYS)
        result |= TERMINAL_WAIT_KEYS;
    return result;
}
