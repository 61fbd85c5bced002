#include "app/desktop/main_loop.h"

#include "app/player.h"
#include "app/player_seam.h"

#include <cstring>

void main_loop_redraw_request(MainLoop* loop)
{
    std::memcpy(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text);
    if (loop->display)
        gtk_widget_queue_draw(loop->display);
}

const char* main_loop_paint_text(const MainLoop* loop)
{
    return loop->painted_text;
}

void main_loop_pass(MainLoop* loop)
{
    g_main_context_iteration(nullptr, FALSE);
    if (elapsed_time_step(&loop->elapsed, player_state, time_get_time(), play_start_time))
        main_loop_redraw_request(loop);
}
