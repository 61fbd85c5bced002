// The main loop on a real display (run on a virtual X server): what the window
// shows after the once-a-second redraw is the text of the pass that asked for it,
// even when the toolkit paints only after further passes.
#include "desktop/dialog_run.h"
#include "desktop/display.h"
#include "desktop/main_loop.h"
#include "desktop/main_window.h"
#include "desktop/skin.h"
#include "player/player.h"
#include "player/player_seam.h"
#include "lib/engine/engine.h"
#include "resources/skin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t clock_ms = 0;
uint32_t clock_now()
{
    return clock_ms;
}

struct Painter {
    MainLoop loop{};
    cairo_surface_t* surface = display_surface_create();
    cairo_surface_t* skin = skin_surface_create(skin_bmp, skin_bmp_size);
    PangoFontDescription* font = display_font_create();
    DisplayLines lines;
    DisplayCache cache{};
    ~Painter()
    {
        display_cache_release(&cache);
        pango_font_description_free(font);
        cairo_surface_destroy(skin);
        cairo_surface_destroy(surface);
    }
};

Painter* painter = nullptr;

void paint(void*, intptr_t lparam)
{
    auto* cr = reinterpret_cast<cairo_t*>(lparam);
    display_paint(&painter->cache, painter->surface, painter->skin, painter->font, &painter->lines,
                  main_loop_paint_text(&painter->loop));
    cairo_set_source_surface(cr, painter->surface, 0, 0);
    cairo_paint(cr);
}

void nothing(void*)
{
}

// Lets the toolkit paint, with no main-loop pass in between.
void events_settle()
{
    for (int i = 0; i < 30; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        g_usleep(10000);
    }
}

// The display's rows y0..y1 as the X server holds them, as RGB bytes.
std::string window_rows(GtkWidget* display, int y0, int y1)
{
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gtk_widget_get_window(display), 0, y0, DISPLAY_WIDTH, y1 - y0);
    if (!pixbuf)
        return {};
    std::string rows;
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < DISPLAY_WIDTH; ++x)
            rows.append(reinterpret_cast<const char*>(pixels + y * stride + x * channels), 3);
    g_object_unref(pixbuf);
    return rows;
}

// The same rows of the display painted off screen with text as the elapsed time.
std::string painted_rows(Painter* p, const char* text, int y0, int y1)
{
    display_paint(&p->cache, p->surface, p->skin, p->font, &p->lines, text);
    cairo_surface_flush(p->surface);
    const uint8_t* data = cairo_image_surface_get_data(p->surface);
    int stride = cairo_image_surface_get_stride(p->surface);
    std::string rows;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < DISPLAY_WIDTH; ++x) {
            uint32_t pixel = reinterpret_cast<const uint32_t*>(data + stride * y)[x];
            const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                 static_cast<char>(pixel)};
            rows.append(rgb, 3);
        }
    return rows;
}

TEST(GuiMainLoop, TheRedrawShowsTheTextOfThePassThatAskedForIt)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Painter p;
    painter = &p;
    WindowOperations ops{};
    ops.play = ops.stop = ops.pause = ops.load = ops.about_show = nothing;
    ops.quit_post = [](void*, int) {};
    ops.paint = paint;
    ops.default_proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    MainWindow window{};
    main_window_create(&window, &ops);
    main_window_show(&window);
    p.loop.display = window.display;
    events_settle();

    PlayerSeam seam = player_seam_default();
    seam.time_get_time = clock_now;
    PlayerSeam previous = player_seam_install(seam);
    static TuneInfo tune = {"Clock", "Test", "2026"};
    shown_tune = &tune;
    display_lines_prepare(&p.lines, &tune);
    player_state = PLAYER_PLAYING;
    play_start_time = 0; // the clock reads the playing time itself

    // Passes 10 ms apart, straight through a second's redraw window and into the
    // next second, while the toolkit holds its paints back (as its frame clock
    // does, by 10 to 30 ms): the redraw asked for in the window paints only after
    // the pass that formats "00:02".
    GdkWindow* display_window = gtk_widget_get_window(window.display);
    gdk_window_freeze_updates(display_window);
    for (uint32_t t : {1960u, 1970u, 1980u, 1990u, 2000u, 2010u}) {
        clock_ms = t;
        main_loop_pass(&p.loop);
    }
    ASSERT_STREQ(p.loop.elapsed.elapsed_text, "Time elapsed: 00:02");
    gdk_window_thaw_updates(display_window);
    events_settle();
    // The time's line, above the buttons (whose focus rings reach a little above y 120).
    std::string shown = window_rows(window.display, 100, 116);
    ASSERT_EQ(shown.size(), 3u * DISPLAY_WIDTH * 16);
    EXPECT_TRUE(shown == painted_rows(&p, "Time elapsed: 00:01", 100, 116)) << "the window does not show 00:01";
    EXPECT_FALSE(shown == painted_rows(&p, "Time elapsed: 00:02", 100, 116)) << "the window shows the next second";

    player_state = PLAYER_NOTHING_CHOSEN;
    shown_tune = nullptr;
    player_seam_install(previous);
    gtk_widget_destroy(window.window);
    painter = nullptr;
}

// The once-a-second redraw painted by the pass itself: the window shows the new
// time before the toolkit has run a single event, in the same pixels as the
// toolkit's own repaint shows. When the rows the time changes would reach under
// the buttons' focus rings (a font whose digits reach lower), the pass leaves the
// paint to the toolkit, which draws the rings over the display again.
TEST(GuiMainLoop, ThePassPaintsTheTimeAtOnceWhereNoButtonLiesOverIt)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    struct Case {
        const char* name;
        bool reaching_the_buttons; // time_bottom at the buttons' own row, y 120
        bool painted_at_once;
    };
    for (const Case& c : {Case{"the display's font", false, true}, Case{"digits down to y 120", true, false}}) {
        SCOPED_TRACE(c.name);
        Painter p;
        painter = &p;
        WindowOperations ops{};
        ops.play = ops.stop = ops.pause = ops.load = ops.about_show = nothing;
        ops.quit_post = [](void*, int) {};
        ops.paint = paint;
        ops.default_proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
        MainWindow window{};
        main_window_create(&window, &ops);
        main_window_show(&window);
        p.loop.display = window.display;
        p.loop.time_bottom = c.reaching_the_buttons ? DISPLAY_TIME_Y + DISPLAY_TIME_HEIGHT : display_time_bottom(p.font);
        ASSERT_GT(p.loop.time_bottom, DISPLAY_TIME_Y);
        events_settle();

        PlayerSeam seam = player_seam_default();
        seam.time_get_time = clock_now;
        PlayerSeam previous = player_seam_install(seam);
        static TuneInfo tune = {"Clock", "Test", "2026"};
        shown_tune = &tune;
        display_lines_prepare(&p.lines, &tune);
        player_state = PLAYER_PLAYING;
        play_start_time = 0;
        const std::string before = window_rows(window.display, 100, 116);
        for (uint32_t t : {6960u, 6970u, 6980u, 6990u}) {
            clock_ms = t;
            main_loop_pass(&p.loop);
        }
        const std::string six = painted_rows(&p, "Time elapsed: 00:06", 100, 116);
        ASSERT_FALSE(before == six);
        // No toolkit event has run since the passes.
        EXPECT_EQ(window_rows(window.display, 100, 116) == six, c.painted_at_once);
        EXPECT_EQ(window_rows(window.display, 100, 116) == before, !c.painted_at_once);
        events_settle();
        EXPECT_TRUE(window_rows(window.display, 100, 116) == six) << "the window does not show 00:06";

        player_state = PLAYER_NOTHING_CHOSEN;
        shown_tune = nullptr;
        player_seam_install(previous);
        gtk_widget_destroy(window.window);
        painter = nullptr;
    }
}

// A dialog up for 20 s while playing (no pass runs meanwhile): the pass after it
// closes shows the time of then, not the one painted before it opened.
TEST(GuiMainLoop, TheTimeCatchesUpAtOnceWhenADialogCloses)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Painter p;
    painter = &p;
    WindowOperations ops{};
    ops.play = ops.stop = ops.pause = ops.load = ops.about_show = nothing;
    ops.quit_post = [](void*, int) {};
    ops.paint = paint;
    ops.default_proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    MainWindow window{};
    main_window_create(&window, &ops);
    main_window_show(&window);
    p.loop.display = window.display;
    events_settle();

    PlayerSeam seam = player_seam_default();
    seam.time_get_time = clock_now;
    PlayerSeam previous = player_seam_install(seam);
    static TuneInfo tune = {"Clock", "Test", "2026"};
    shown_tune = &tune;
    display_lines_prepare(&p.lines, &tune);
    player_state = PLAYER_PLAYING;
    play_start_time = 0;
    for (uint32_t t : {1960u, 1970u, 1980u, 1990u, 2000u}) {
        clock_ms = t;
        main_loop_pass(&p.loop);
    }
    events_settle();
    ASSERT_TRUE(window_rows(window.display, 100, 116) == painted_rows(&p, "Time elapsed: 00:01", 100, 116));

    GtkWidget* dialog = gtk_dialog_new();
    g_timeout_add(50, [](gpointer dialog) {
        clock_ms = 22500;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
        return G_SOURCE_REMOVE;
    }, dialog);
    EXPECT_EQ(dialog_run(GTK_DIALOG(dialog)), GTK_RESPONSE_CLOSE);
    gtk_widget_destroy(dialog);
    clock_ms = 22510;
    main_loop_pass(&p.loop);
    events_settle();
    EXPECT_TRUE(window_rows(window.display, 100, 116) == painted_rows(&p, "Time elapsed: 00:22", 100, 116))
        << "after the dialog the window does not show 00:22";

    player_state = PLAYER_NOTHING_CHOSEN;
    shown_tune = nullptr;
    player_seam_install(previous);
    gtk_widget_destroy(window.window);
    painter = nullptr;
}

} // namespace
