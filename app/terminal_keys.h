// The terminal player's keys: the terminal in raw mode while the player reads
// them, and the bytes it sends turned into keys.
//
// Raw mode here turns off line editing and echo and reads byte by byte, but keeps
// the terminal's signal keys, so Ctrl+C, Ctrl+\ and Ctrl+Z still arrive as
// signals that the player handles like any other. The settings found at the start
// are put back on every way out: by terminal_keys_restore, at exit(), and from a
// handler on the signals that end a process by default (a crash, a broken pipe),
// which then passes the signal on to whatever handled it before.
//
// Main thread only, apart from the crash handler, which calls only tcsetattr.
#pragma once

#include <cstdint>

enum TerminalKey : int {
    TERMINAL_KEY_NONE = 0, // nothing yet (part of a sequence) or a byte of no meaning
    TERMINAL_KEY_PAUSE,    // space
    TERMINAL_KEY_NEXT,     // n
    TERMINAL_KEY_QUIT,     // q
    TERMINAL_KEY_BACK,     // left arrow: 10 s back
    TERMINAL_KEY_FORWARD,  // right arrow: 10 s on
    TERMINAL_KEY_BACK_SHORT,    // shift+left or ",": 1 s back
    TERMINAL_KEY_FORWARD_SHORT, // shift+right or ".": 1 s on
    TERMINAL_KEY_PREVIOUS, // p
    TERMINAL_KEY_HELP,     // h or ?
};

// Decodes one byte at a time; an arrow key is ESC [ D / ESC [ C (or ESC O D / C in
// the terminal's application cursor mode), shift+arrow ESC [ 1 ; 2 D / C, and any
// of them may arrive split across reads.
struct TerminalKeyDecoder {
    uint8_t pending = 0;  // 0: none; 1: after ESC; 2: after ESC [ or ESC O, in its parameters
    uint8_t modifier = 0; // the number after ";" so far (2: shift)
    bool in_modifier = false;
};

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte);

// True when fd is a terminal and this process is in its foreground, so that it may
// read keys from it and change its settings.
bool terminal_keys_available(int fd);

// Puts the terminal at fd into raw mode, keeping its settings for restore. False
// (with nothing changed) when fd is not a terminal or its settings cannot be set.
bool terminal_keys_raw_begin(int fd);

// Puts the settings back; does nothing when raw mode is off.
void terminal_keys_restore();

// Reads the bytes waiting at fd, at most size; 0 when none are waiting, -1 when
// the terminal has gone (end of file or an error other than an interruption).
int terminal_keys_read(int fd, uint8_t* bytes, int size);
