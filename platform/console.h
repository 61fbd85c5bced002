// The terminal player's console: the keys, read without line editing or echo, and
// the requests from outside to stop, waited for together in one call.
//
// Keys come as the bytes a terminal sends: a letter or space as itself, the left
// and right arrows as ESC [ D and ESC [ C (ESC [ 1 ; 2 D / C with Shift). On POSIX
// they are the terminal's own bytes; on Windows the console's key events are
// turned into the same bytes, so one decoder serves both.
//
// Raw mode keeps the console's signal keys: Ctrl+C still arrives as a stop request.
// The settings found at the start are put back by console_keys_restore, at exit(),
// and (POSIX) from a handler on the signals that end a process by default.
//
// Main thread only, once console_stops_begin has been called before any other
// thread starts (POSIX: the threads inherit its signal mask).
#pragma once

#include <cstdint>

enum ConsoleStop : int {
    CONSOLE_STOP_NONE = 0,  // nothing (more) has arrived
    CONSOLE_STOP_QUIT,      // Ctrl+C, a terminate or hang-up signal, the console closed
    CONSOLE_STOP_SUSPEND,   // Ctrl+Z (job control; POSIX only)
    CONSOLE_STOP_CONTINUE,  // continued after a suspend (POSIX only)
    CONSOLE_STOP_RESIZE,    // the terminal's size changed (POSIX only: SIGWINCH)
};

// What console_wait found ready.
enum ConsoleReady : int {
    CONSOLE_READY_STOP = 1,
    CONSOLE_READY_KEYS = 2,
};

// Starts receiving the stop requests instead of letting them end the process.
// False, with errno set, when that cannot be arranged. While they are received,
// interrupt.h's clean-up does not run for them (POSIX: the signals are blocked;
// Windows: its handler passes the events on): the caller abandons its output
// files (platform/file_output.h), which removes their temporary files.
bool console_stops_begin();

// Stops receiving them.
void console_stops_end();

// Takes one stop request that has arrived, and sets *number to its signal number
// (Windows: SIGINT for Ctrl+C, SIGBREAK for Ctrl+Break, SIGTERM for the console
// closed, a log-off or a shutdown), so that the exit status can be 128 + number.
ConsoleStop console_stop_take(int* number);

// What a stop request's number was, for the closing line: "Interrupt", ...
const char* console_stop_name(int number);

// Ends the process by the stop request's own signal, its default action put back,
// once everything is cleaned up and the console's settings are back: the shell
// then sees a process killed by that signal (status 128 + number), and on Ctrl+C it
// stops the script or loop that ran us, which it does not for a plain exit(130).
// Returns where that cannot be done (Windows; SIGQUIT, whose default dumps core):
// the caller then exits with 128 + number itself.
void console_stop_exit(int number);

// Stops this process until it is continued (the shell's fg): after a
// CONSOLE_STOP_SUSPEND, with the console's settings already put back.
void console_suspend();

// Waits up to timeout_ms (negative: without end) for a stop request and, when
// key_fd is not negative, for keys from the console at key_fd (in raw mode). On
// POSIX key_fd may be any descriptor: file_read.h waits so for a file's bytes.
// Returns the CONSOLE_READY_* bits of what is ready (0: the time ran out), or -1
// with errno set when waiting failed.
int console_wait(int key_fd, int timeout_ms);

// True when fd is a console and this process may read keys from it and change its
// settings (POSIX: it runs in the terminal's foreground).
bool console_keys_available(int fd);

// Puts the console at fd into raw mode, keeping its settings for restore. False
// (with nothing changed) when fd is not a console or its settings cannot be set.
bool console_keys_raw_begin(int fd);

// Puts the settings back; does nothing when raw mode is off.
void console_keys_restore();

// The width in columns of the console at fd (Windows: of its window), or 0 when
// fd is no console or its width is unknown (a pseudo-terminal given no size).
int console_columns(int fd);

// Reads the bytes of the keys pressed so far at fd, at most size, without waiting:
// returns how many (0 when nothing usable has arrived), or -1 when the console has
// gone (end of file, or an error other than an interruption).
int console_keys_read(int fd, uint8_t* bytes, int size);
