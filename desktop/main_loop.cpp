#include "desktop/main_loop.h"

#include "desktop/dialog_run.h"
#include "desktop/display.h"
#include "player/player.h"
#include "player/player_seam.h"

#include <cstring>

namespace {

// Keeps the text the paint is to show, marks rows y .. y + height of the display
// for painting, and has the next pass run the toolkit's events, which paint them.
void redraw_request(MainLoop* loop, int y, int height)
{
    std::memcpy(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text);
    if (loop->display)
        gtk_widget_queue_draw_area(loop->display, 0, y, DISPLAY_WIDTH, height);
    toolkit_events_touch(&loop->events);
}

} // namespace

void main_loop_redraw_request(MainLoop* loop)
{
    redraw_request(loop, 0, DISPLAY_HEIGHT);
}

void main_loop_seeked(MainLoop* loop, uint32_t played_ms)
{
    elapsed_time_seek(&loop->elapsed, played_ms);
    redraw_request(loop, DISPLAY_TIME_Y, DISPLAY_TIME_HEIGHT);
}

const char* main_loop_paint_text(const MainLoop* loop)
{
    return loop->painted_text;
}

void main_loop_pass(MainLoop* loop)
{
    toolkit_events_pass(&loop->events);
    // A dialog ran its own loop, in which no pass ran and the window showed the
    // time of before it: the time catches up at once rather than at the next
    // second's redraw.
    if (dialogs_closed() != loop->dialogs_closed) {
        loop->dialogs_closed = dialogs_closed();
        if (player_state == PLAYER_PLAYING) {
            elapsed_time_catch_up(&loop->elapsed, time_get_time(), play_start_time);
            main_loop_redraw_request(loop);
        }
    }
    // The step changes nothing in any other state: the clock is not even read.
    if (player_state != PLAYER_PLAYING)
        return;
    // The passes of a second's redraw window all ask for a redraw; once the first
    // has taken the new text, the others would paint the same picture again. Only
    // the time's rows are marked: the toolkit repaints neither the rest of the
    // display nor the buttons, whose pixels stay as they are.
    if (elapsed_time_step(&loop->elapsed, player_state, time_get_time(), play_start_time) &&
        std::memcmp(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text) != 0)
        redraw_request(loop, DISPLAY_TIME_Y, DISPLAY_TIME_HEIGHT);
}

void main_loop_sleep(MainLoop* loop)
{
    toolkit_events_sleep(&loop->events, MAIN_LOOP_SLEEP_US);
}
