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
    TERMINAL_KEY_BACK_MINUTE,    // ctrl+left or page up: 60 s back
    TERMINAL_KEY_FORWARD_MINUTE, // ctrl+right or page down: 60 s on
    TERMINAL_KEY_HOME,     // home: the start
    TERMINAL_KEY_END,      // end: the last 10 s
    TERMINAL_KEY_GAIN_DOWN, // - or /: 1 dB down
    TERMINAL_KEY_GAIN_UP,   // + (or =) or *: 1 dB up
    TERMINAL_KEY_JUMP_0,   // alt+0 .. alt+9: to 0 %, 10 % .. 90 % of the play
    TERMINAL_KEY_JUMP_9 = TERMINAL_KEY_JUMP_0 + 9,
    TERMINAL_KEY_MUTE_1,   // 1, 2, 3: voice 1, 2, 3 muted or heard again; 4: the sample channel
    TERMINAL_KEY_MUTE_4 = TERMINAL_KEY_MUTE_1 + 3,
};

// Decodes one byte at a time. An arrow key is ESC [ D / ESC [ C (or ESC O D / C in
// the terminal's application cursor mode), with a modifier ESC [ 1 ; M D / C (M 2
// shift, 5 ctrl; ctrl+arrow is also ESC O d / c); page up and down ESC [ 5 ~ and
// ESC [ 6 ~; home ESC [ H, ESC O H, ESC [ 1 ~ or ESC [ 7 ~, end ESC [ F, ESC O F,
// ESC [ 4 ~ or ESC [ 8 ~; the keypad's - + / * in application mode ESC O m, k, o,
// j. Alt (or Meta) with a digit is ESC and the digit. Any of them may arrive split
// across reads.
//
// Esc itself is a lone ESC: the decoder cannot tell it from the start of a
// sequence until the next byte comes. When no byte has come a short while after
// an ESC (TERMINAL_KEY_ESCAPE_MS: a terminal writes a sequence in one go, so its
// bytes arrive within one read, or a split one within milliseconds), the caller
// asks terminal_key_decode_idle, which makes it the Esc key: a quit. A byte that
// follows an ESC directly is never Esc: it begins the sequence, or it is Alt with
// that byte, which counts as the byte alone (Alt+digit apart).
struct TerminalKeyDecoder {
    uint8_t pending = 0;  // 0: none; 1: after ESC; 2: after ESC [ or ESC O, in its parameters
    bool ss3 = false;     // pending 2: after ESC O (application mode) rather than ESC [
    uint8_t number = 0;   // the first parameter so far (ESC [ 5 ~: 5)
    uint8_t modifier = 0; // the number after ";" so far (2: shift, 5: ctrl)
    bool in_modifier = false;
};

constexpr int TERMINAL_KEY_ESCAPE_MS = 100;

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte);
// True while a lone ESC waits to be told from the start of a sequence.
bool terminal_key_escape_waiting(const TerminalKeyDecoder* decoder);
// No byte came within TERMINAL_KEY_ESCAPE_MS: a waiting ESC is the Esc key
// (TERMINAL_KEY_QUIT); otherwise nothing.
TerminalKey terminal_key_decode_idle(TerminalKeyDecoder* decoder);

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
