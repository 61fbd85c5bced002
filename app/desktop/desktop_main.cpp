#include "app/desktop/desktop_main.h"

#include "app/desktop/about_box.h"
#include "app/desktop/dialog_run.h"
#include "app/desktop/display.h"
#include "app/desktop/main_loop.h"
#include "app/desktop/main_window.h"
#include "app/desktop/message_box_gtk.h"
#include "app/desktop/mpris.h"
#include "app/desktop/skin.h"
#include "app/desktop_options.h"
#include "app/player.h"
#include "app/player_seam.h"
#include "platform/message_box.h"
#include "platform/standard_output.h"
#include "platform/version.h"
#include "resources/skin.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The shell's variables: one each, main thread only.
struct Shell {
    MainWindow main_window;
    WindowOperations operations;
    cairo_surface_t* surface; // the off-screen 300 x 200 picture
    cairo_surface_t* skin;    // the skin picture, in the display's colour format
    PangoFontDescription* font; // the display's fixed-size font
    MainLoop loop;
    DisplayLines lines;            // the shown tune's strings, ready to draw
    DisplayCache display;          // the picture but the time, kept from paint to paint
    const TuneInfo* lines_tune;    // the tune they were prepared from; null: none
    bool quit_posted; // the quit message, seen by the loop's next pass
    int exit_code;
};

Shell shell;

void operation_play(void*)
{
    player_play();
}

void operation_stop(void*)
{
    player_stop();
}

void operation_pause(void*)
{
    player_pause();
}

void operation_load(void*)
{
    player_load();
}

void operation_about_show(void*)
{
    if (!shell.main_window.window)
        return;
    int x = 0;
    int y = 0;
    main_window_client_origin(&shell.main_window, &x, &y);
    about_box_run(GTK_WINDOW(shell.main_window.window), x, y);
}

// A quit ends every dialog that is up, so the commands running beneath them
// return and the loop's next pass sees the quit.
void operation_quit_post(void*, int exit_code)
{
    shell.quit_posted = true;
    shell.exit_code = exit_code;
    dialogs_end_all();
}

// SIGTERM (a session ending), SIGHUP (its terminal gone) and SIGINT quit as the
// close box does, so a playing tune is released in order.
gboolean on_quit_signal(gpointer)
{
    operation_quit_post(nullptr, 0);
    return G_SOURCE_CONTINUE;
}

// The strings are converted, and laid out, once per shown tune, not at every
// paint: a tune's strings can be megabytes long, and the paints while playing
// come once a second.
void display_lines_refresh()
{
    if (shown_tune && shown_tune != shell.lines_tune) {
        display_lines_prepare(&shell.lines, shown_tune);
        display_cache_forget(&shell.display);
    }
    shell.lines_tune = shown_tune;
}

// Builds the whole picture off screen, then copies it to the window in one go; the
// window clips what lies beyond its client area.
void operation_paint(void*, intptr_t lparam)
{
    auto* cr = reinterpret_cast<cairo_t*>(lparam);
    display_lines_refresh();
    display_paint(&shell.display, shell.surface, shell.skin, shell.font, shown_tune ? &shell.lines : nullptr,
                  main_loop_paint_text(&shell.loop));
    cairo_set_source_surface(cr, shell.surface, 0, 0);
    cairo_paint(cr);
}

void operation_file_open(void*, const char* path)
{
    player_open(path);
}

intptr_t operation_default(void*, uint32_t, uintptr_t, intptr_t)
{
    return 0;
}

// Playback control asks for a redraw after every change of shown_tune. A new Play
// may reuse the address of the tune before it, so the strings are prepared anew.
void player_redraw_request()
{
    // Play asks for its redraw once the tune is shown; Stop, with none.
    if (shown_tune)
        mpris_play_started();
    shell.lines_tune = nullptr;
    display_lines_refresh();
    main_loop_redraw_request(&shell.loop);
}

// One pass: at most one round of the toolkit's events without blocking, the
// elapsed-time step, a look at the sound device, a 10 ms sleep. A posted quit
// ends the loop on the next pass.
int main_loop_run()
{
    for (;;) {
        if (shell.quit_posted)
            return shell.exit_code;
        main_loop_pass(&shell.loop);
        player_device_check();
        mpris_update();
        main_loop_sleep(&shell.loop);
    }
}

constexpr const char* HELP_TEXT =
    "Usage: tarnwell [OPTION]... [FILE]\n"
    "Play zsid chip-music tunes in a window. With FILE, choose that tune and play it\n"
    "at once, as Load and then Play would.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The toolkit's own options, such as --display=DISPLAY, are taken as well.\n"
    "Exit status: 0 after a normal end, 1 when no display opens, 2 for a wrong\n"
    "command line.\n";

constexpr int EXIT_USAGE = 2;

void mpris_raise()
{
    if (shell.main_window.window)
        gtk_window_present(GTK_WINDOW(shell.main_window.window));
}

void mpris_quit()
{
    operation_quit_post(nullptr, 0);
}

// The command line's file, played once the loop runs and the window is up. Kept
// as a full path, as the open dialog gives it.
gboolean on_file_open(gpointer data)
{
    player_open(static_cast<const char*>(data));
    return G_SOURCE_REMOVE;
}

} // namespace

int desktop_main(int argc, char** argv)
{
    // The toolkit takes its own options out first; it needs no display for that.
    if (!gtk_parse_args(&argc, &argv))
        return EXIT_USAGE;
    std::string file;
    std::string error;
    switch (desktop_options_read(argc, argv, &file, &error)) {
    case DesktopOptions::WRONG:
        std::fprintf(stderr, "tarnwell: %s\nTry 'tarnwell --help'.\n", error.c_str());
        return EXIT_USAGE;
    // The help and the version are all this program prints: a lost one is told.
    case DesktopOptions::HELP:
        std::fputs(HELP_TEXT, stdout);
        return standard_output_end("tarnwell", 0);
    case DesktopOptions::VERSION:
        std::printf("tarnwell %s\n", TARNWELL_VERSION);
        return standard_output_end("tarnwell", 0);
    case DesktopOptions::RUN:
        break;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "tarnwell: cannot open the display; is DISPLAY set to a running X server?\n");
        return 1;
    }
    shell.skin = skin_surface_create(skin_bmp, skin_bmp_size);
    if (!shell.skin) {
        std::fprintf(stderr, "tarnwell: the built-in skin picture cannot be decoded\n");
        return 1;
    }
    shell.surface = display_surface_create();
    shell.font = display_font_create();
    shell.operations = {operation_play,       operation_stop,      operation_pause,
                        operation_load,       operation_about_show, operation_quit_post,
                        operation_paint,      operation_file_open, operation_default,
                        nullptr};
    main_window_create(&shell.main_window, &shell.operations);
    shell.loop.display = shell.main_window.display;
    g_object_add_weak_pointer(G_OBJECT(shell.loop.display), reinterpret_cast<gpointer*>(&shell.loop.display));

    message_box_set_hook(message_box_gtk);
    PlayerSeam seam = player_seam_default();
    seam.open_dialog_run = open_dialog_gtk;
    seam.redraw_request = player_redraw_request;
    seam.window = shell.main_window.window;
    player_seam_install(seam);

    for (int signal_number : {SIGTERM, SIGHUP, SIGINT})
        g_unix_signal_add(signal_number, on_quit_signal, nullptr);
    main_window_show(&shell.main_window);
    mpris_start(MprisHooks{mpris_raise, mpris_quit});
    if (!file.empty())
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_file_open, g_canonicalize_filename(file.c_str(), nullptr),
                        g_free);
    int exit_code = main_loop_run();
    toolkit_events_end(&shell.loop.events);

    // Shutdown: end a running or paused playback's thread and close its device while
    // the window (and its message boxes) still exist; then the window goes.
    if (stream_thread_handle)
        player_release_at_exit();
    mpris_stop();
    if (shell.main_window.window)
        gtk_widget_destroy(shell.main_window.window);
    return exit_code;
}
