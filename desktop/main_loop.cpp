#include "desktop/main_loop.h"

#include "desktop/dialog_run.h"
#include "desktop/display.h"
#include "player/player.h"
#include "player/player_seam.h"

#include <gdk/gdkx.h>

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

// The topmost row of the display, from DISPLAY_TIME_Y on, that another child of
// the display's container draws over (its clip: the allocation with its shadows
// and focus ring), in the display's own coordinates.
struct OverScan {
    GtkWidget* display;
    GtkAllocation at; // the display's allocation
    int top;
};

void over_scan_take(GtkWidget* widget, gpointer data)
{
    auto* scan = static_cast<OverScan*>(data);
    if (widget == scan->display || !gtk_widget_get_visible(widget))
        return;
    GtkAllocation clip;
    gtk_widget_get_clip(widget, &clip);
    const int x = clip.x - scan->at.x;
    const int y = clip.y - scan->at.y;
    if (x < DISPLAY_WIDTH && x + clip.width > 0 && y + clip.height > DISPLAY_TIME_Y && y < scan->top)
        scan->top = y;
}

// Paints the time's rows down to time_bottom straight onto the display's window,
// now; false, painting nothing, when the pass cannot (see main_loop_pass). Costs
// a fraction of the toolkit's repaint: no frame, no buffer of the window's, no
// walk over its widgets.
bool time_paint_now(MainLoop* loop)
{
    GtkWidget* display = loop->display;
    if (!display || loop->time_bottom <= DISPLAY_TIME_Y || !gtk_widget_is_drawable(display))
        return false;
    GtkWidget* parent = gtk_widget_get_parent(display);
    GdkWindow* window = gtk_widget_get_window(display);
    // On X a drawing on the window is what the server shows; elsewhere (Wayland)
    // nothing drawn outside a frame is shown until the toolkit's next frame.
    if (!parent || !GTK_IS_CONTAINER(parent) || !window || !GDK_IS_X11_WINDOW(window))
        return false;
    OverScan scan{display, {}, DISPLAY_TIME_Y + DISPLAY_TIME_HEIGHT};
    gtk_widget_get_allocation(display, &scan.at);
    gtk_container_forall(GTK_CONTAINER(parent), over_scan_take, &scan);
    if (scan.top < loop->time_bottom)
        return false;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS // the one way to draw on a window outside its frame
    cairo_t* cr = gdk_cairo_create(window);
    G_GNUC_END_IGNORE_DEPRECATIONS
    cairo_rectangle(cr, 0, DISPLAY_TIME_Y, DISPLAY_WIDTH, loop->time_bottom - DISPLAY_TIME_Y);
    cairo_clip(cr);
    gtk_widget_draw(display, cr);
    cairo_destroy(cr);
    gdk_display_flush(gdk_window_get_display(window));
    return true;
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
    if (!elapsed_time_step(&loop->elapsed, player_state, time_get_time(), play_start_time) ||
        std::memcmp(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text) == 0)
        return;
    std::memcpy(loop->painted_text, loop->elapsed.elapsed_text, sizeof loop->painted_text);
    if (!time_paint_now(loop))
        redraw_request(loop, DISPLAY_TIME_Y, DISPLAY_TIME_HEIGHT);
}

void main_loop_sleep(MainLoop* loop)
{
    toolkit_events_sleep(&loop->events, MAIN_LOOP_SLEEP_US);
}
