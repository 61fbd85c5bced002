// The terminal player's time line: position, frame heard and frame count, and a
// "paused" mark (terminal_clock.h has the text).
//
// On a terminal the line is rewritten in place (carriage return, the text, clear
// to the end of the line) whenever the player asks. Elsewhere (a pipe, a file) the
// player gets plain lines: one for every whole second of position as it is
// reached, "00:01 frame 50/4608", and one at once for the new position after a
// pause or a seek, so a log reads like the display's seconds.
//
// Main thread only.
#pragma once

#include "app/terminal_clock.h"

#include <cstdint>
#include <cstdio>

struct TerminalStatus {
    FILE* out = nullptr;
    bool rewrite = false;     // out is a terminal
    bool line_shown = false;  // rewrite: a line is on screen with the cursor at its end
    int64_t next_second = 0;  // plain: the next whole second of position that gets a line
};

// Starts the time line of a tune from position 0.
void terminal_status_begin(TerminalStatus* status, FILE* out, bool rewrite);

// Brings the time line up to position_ms. Rewrite: draws the line. Plain: prints a
// line for each whole second reached since the last one printed (its frame is the
// one at that very second). With event (pause, resume or seek) plain output also
// prints the line of position_ms itself at once, paused or not, and goes on with
// the next whole second after it.
void terminal_status_show(TerminalStatus* status, const TuneTimeline& timeline, uint32_t position_ms,
                          bool paused, bool event);

// Milliseconds of playing until the plain output's next whole-second line.
uint32_t terminal_status_wait_ms(const TerminalStatus* status, uint32_t position_ms);

// Ends a rewritten line with a newline, so that what follows starts on a line of
// its own; does nothing otherwise.
void terminal_status_end(TerminalStatus* status);
