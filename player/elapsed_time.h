// The elapsed-time text of the display and the main loop's once-a-second redraw.
//
// elapsed_ms is the playing time as of the main loop's previous pass; the text and
// the redraw test use it before it is brought up to date, so what a redraw shows is
// always the value of one pass (10 ms) earlier. Playback control starts the clock
// 970 ms in the past, so the redraws fall in the first 30 ms of each playing second
// and show its whole seconds.
#pragma once

#include <cstdint>

constexpr int ELAPSED_TEXT_LENGTH = 19; // "Time elapsed: MM:SS"

struct ElapsedTime {
    uint32_t elapsed_ms;  // milliseconds of playing time, 0 at start
    char elapsed_text[ELAPSED_TEXT_LENGTH + 1]; // all NUL until first formatted
};

// One main-loop step in player_state: while playing (state 1) formats the text
// from the current elapsed_ms ("Time elapsed: %02d:%02d", hours dropped), notes
// whether elapsed_ms mod 1000 is above 970, then sets elapsed_ms to
// now_ms - play_start_time (mod 2^32). Returns true when a redraw is due. In any
// other state it changes nothing and returns false.
bool elapsed_time_step(ElapsedTime* elapsed, uint8_t player_state, uint32_t now_ms,
                       uint32_t play_start_time);

// After a seek: elapsed_ms set to played_ms of playing time plus the clock's head
// start, as the playing clock now counts, and the text formatted from played_ms
// itself, so that it shows the whole seconds of playing time at the new place at
// once, whatever the state.
void elapsed_time_seek(ElapsedTime* elapsed, uint32_t played_ms);

// After a time in which no step ran (a dialog's own loop): elapsed_ms brought up
// to date and the text formatted from it at once, whatever the state.
void elapsed_time_catch_up(ElapsedTime* elapsed, uint32_t now_ms, uint32_t play_start_time);
