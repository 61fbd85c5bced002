// The polling main loop: each pass handles at most one round of the toolkit's
// events without blocking (none when nothing waits: see toolkit_events.h), then the
// elapsed-time step, then sleeps 10 ms.
//
// A redraw request only marks the display for painting; the toolkit paints on a
// later pass, once its frame clock ticks (10 to 30 ms later). By then the next pass
// may have formatted the next second. So a request also takes a copy of the elapsed
// text as it is at that moment, and a paint shows that copy: the text of the pass
// that asked for it.
#pragma once

#include "player/elapsed_time.h"
#include "desktop/toolkit_events.h"

#include <gtk/gtk.h>

struct MainLoop {
    ElapsedTime elapsed;
    char painted_text[ELAPSED_TEXT_LENGTH + 1]; // the elapsed text as of the last redraw request
    GtkWidget* display;                         // the widget redrawn; null when none
    ToolkitEvents events;                       // the toolkit's sources between passes
    unsigned dialogs_closed;                    // dialogs_closed() as the last pass saw it
    int time_bottom;                            // display_time_bottom of the display's font;
                                                // 0: the time is painted by the toolkit
};

constexpr unsigned MAIN_LOOP_SLEEP_US = 10000; // every pass sleeps 10 ms, whatever the state

// Marks the whole display for painting and keeps the text the paint is to show;
// the next pass runs a full round of the toolkit's events, which paints it.
void main_loop_redraw_request(MainLoop* loop);

// After a seek to played_ms of playing time: the elapsed text shows it at once
// (elapsed_time_seek) and the time's rows are redrawn with it, whatever the
// state; a paint from then on shows no time of before the seek.
void main_loop_seeked(MainLoop* loop, uint32_t played_ms);

// The elapsed text a paint shows.
const char* main_loop_paint_text(const MainLoop* loop);

// One pass without its sleep: the toolkit's events (at most one round, without
// blocking); while playing, after a dialog has closed, the time brought up to date
// and the whole display redrawn with it; then the elapsed-time step with the player's state and clock; a redraw
// it finds due is requested, unless the text it would show is already the one the
// last request took. That request marks only the display's time rows
// (DISPLAY_TIME_Y, DISPLAY_TIME_HEIGHT), the one part of the picture it changes.
//
// The once-a-second redraw is painted by the pass itself, at once, when it can be:
// the display is on screen, time_bottom is known, and no other widget the toolkit
// draws over the display (a button's focus ring) reaches into the rows from
// DISPLAY_TIME_Y to time_bottom. Those rows are then drawn straight onto the
// display's window, with no frame of the toolkit's: the same pixels as its repaint
// of the time's rows, since the rows below time_bottom do not change. Otherwise
// the toolkit repaints the time's rows, as for any other request.
void main_loop_pass(MainLoop* loop);

// The pass's sleep, MAIN_LOOP_SLEEP_US, whatever the state; it also watches for the
// toolkit's events, which the next pass handles.
void main_loop_sleep(MainLoop* loop);
