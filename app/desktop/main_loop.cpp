#include "app/desktop/main_loop.h"

#include "app/desktop/display.h"
#include "app/player.h"
#include "app/player_seam.h"

#include <cstring>

void main_loop_redraw_request(MainLoop* loop)
{
    std::memcpy(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text);
    if (loop->display)
        gtk_widget_queue_draw(loop->display);
    toolkit_events_touch(&loop->events);
}

namespace {

// The second's redraw: only the time's rows are marked, so the toolkit repaints
// neither the rest of the display nor the buttons, whose pixels stay as they are.
void time_redraw_request(MainLoop* loop)
{
    std::memcpy(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text);
    if (loop->display)
        gtk_widget_queue_draw_area(loop->display, 0, DISPLAY_TIME_Y, DISPLAY_WIDTH, DISPLAY_TIME_HEIGHT);
    toolkit_events_touch(&loop->events);
}

} // namespace

const char* main_loop_paint_text(const MainLoop* loop)
{
    return loop->painted_text;
}

void main_loop_pass(MainLoop* loop)
{
    toolkit_events_pass(&loop->events);
    // The step changes nothing in any other state: the clock is not even read.
    if (player_state != PLAYER_PLAYING)
        return;
    // The passes of a second's redraw window all ask for a redraw; once the first
    // has taken the new text, the others would paint the same picture again.
    if (elapsed_time_step(&loop->elapsed, player_state, time_get_time(), play_start_time) &&
        std::memcmp(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text) != 0)
        time_redraw_request(loop);
}

void main_loop_sleep(MainLoop* loop)
{
    toolkit_events_sleep(&loop->events, MAIN_LOOP_SLEEP_US);
}
