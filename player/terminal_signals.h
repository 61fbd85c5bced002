// The terminal player's signals and its one wait: the POSIX part of the player's
// main loop, kept here so that the player itself holds no system calls.
//
// The signals that stop the player (SIGINT, SIGTERM, SIGHUP, SIGQUIT, unless ignored
// when it starts, as nohup does), those of job control (SIGTSTP, SIGCONT) and
// SIGWINCH (a new terminal size, so that the status line is fitted again at once)
// are blocked before any other thread exists, so SDL's audio thread and the
// streaming thread inherit the mask, and arrive through a descriptor the main loop
// waits on: no handler runs, and ending the thread, closing the device and
// restoring the terminal all happen on the main thread.
//
// Main thread only.
#pragma once

// What a taken signal asks of the player.
enum TerminalSignal : int {
    TERMINAL_SIGNAL_NONE = 0,
    TERMINAL_SIGNAL_QUIT,     // stop playing and exit with 128 + its number
    TERMINAL_SIGNAL_SUSPEND,  // Ctrl+Z: give the terminal back and stop the process
    TERMINAL_SIGNAL_CONTINUE, // continued after a stop
    TERMINAL_SIGNAL_RESIZE,   // the terminal's size changed (SIGWINCH)
};

// Blocks the signals and opens the descriptor. False (errno set) when it cannot.
bool terminal_signals_begin();
// Unblocks nothing (the process is about to end) but closes the descriptor.
void terminal_signals_end();

// The next signal that has arrived, and its number in *number; NONE when none.
TerminalSignal terminal_signals_take(int* number);

// Ends the process by the quit signal number (POSIX), so that a shell loop over
// tunes stops on Ctrl+C; returns where it cannot (the caller exits 128 + number).
void terminal_signals_exit(int number);

// Stops the process as Ctrl+Z would have; returns once it is continued.
void terminal_signals_suspend_self();

// The name of a signal number, for "Stopped (Interrupt)".
const char* terminal_signal_name(int number);

enum TerminalWaitResult : int {
    TERMINAL_WAIT_ERROR = -1,  // the wait itself failed (errno set)
    TERMINAL_WAIT_TIMEOUT = 0, // nothing arrived
    TERMINAL_WAIT_SIGNAL = 1,  // bit: a signal has arrived
    TERMINAL_WAIT_KEYS = 2,    // bit: key_fd has bytes (or has gone)
};

// Waits up to timeout_ms (negative: without end) for a signal or, when key_fd is
// not negative, for bytes from key_fd. Returns a TerminalWaitResult or its bits.
int terminal_wait(int key_fd, int timeout_ms);
