// The terminal player's status line (terminal_clock.h has its text).
//
// On a terminal the line is rewritten in place (carriage return, the text, clear
// to the end of the line) whenever the player asks, and ended with a newline when
// the tune's turn ends. The terminal's width is read at the start and again on
// each terminal_status_resize: the player fits its text to it (a line that
// wrapped would leave a line behind at every redraw), and a text that is still
// too long is cut at the last column but one. Elsewhere (a pipe, a file) there is one line per tune, the
// status at the end of its turn, and one at once for the new position after a
// pause, a resume or a seek, so a log shows what the keys did. Quiet: nothing.
//
// Main thread only.
#pragma once

#include <cstdio>
#include <string>

struct TerminalStatus {
    FILE* out = nullptr;
    bool rewrite = false;    // out is a terminal
    bool quiet = false;      // -q: nothing at all
    bool line_shown = false; // rewrite: a line is on screen with the cursor at its end
    std::string shown;       // rewrite: that line's text, not drawn again while it stands
    int columns = 0;         // rewrite: the terminal's width; 0 when unknown (no limit)
};

void terminal_status_begin(TerminalStatus* status, FILE* out, bool rewrite, bool quiet);
// Reads the terminal's width again (after SIGWINCH, or on every pass where no
// signal tells of a new size). Nothing when out is no terminal.
void terminal_status_resize(TerminalStatus* status);
// The line as it is now: drawn on a terminal, nothing elsewhere.
void terminal_status_show(TerminalStatus* status, const std::string& text);
// After a pause, a resume or a seek: drawn on a terminal, a line elsewhere.
void terminal_status_event(TerminalStatus* status, const std::string& text);
// Ends the line on a terminal, so that other text can follow; the line comes back
// with the next show.
void terminal_status_break(TerminalStatus* status);
// The end of the tune's turn: the last line drawn and ended, or the tune's line.
void terminal_status_end(TerminalStatus* status, const std::string& text);
