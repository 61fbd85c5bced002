#include "desktop/desktop_main.h"

#include "desktop/about_box.h"
#include "desktop/desktop_tune.h"
#include "desktop/dialog_run.h"
#include "desktop/display.h"
#include "desktop/main_loop.h"
#include "desktop/main_window.h"
#include "desktop/message_box_gtk.h"
#include "desktop/mpris.h"
#include "desktop/play_queue.h"
#include "desktop/skin.h"
#include "player/desktop_options.h"
#include "player/player.h"
#include "player/player_seam.h"
#include "platform/message_box.h"
#include "platform/standard_output.h"
#include "platform/version.h"
#include "resources/skin.h"
#include "lib/tune/tune_text.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    PlayQueue queue;                 // the files given so far, and the current turn
    TerminalSidLengths* sid_lengths; // --songlengths, or none
    SidStream* loaded_stream;        // the last load's .sid import, until playback control takes it
    std::vector<TerminalSidLengths*> handed_lengths; // the --songlengths of later runs, for the files they handed over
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
        display_lines_song_add(&shell.lines, shell.queue.tune.song, shell.queue.tune.songs);
        display_cache_forget(&shell.display);
    }
    shell.lines_tune = shown_tune;
}

// Builds the picture off screen, then copies it to the window in one go; the
// window clips what lies beyond its client area. Only the rows the toolkit is
// repainting are built (the time's, at the once-a-second redraw): the copy shows
// no others.
void operation_paint(void*, intptr_t lparam)
{
    auto* cr = reinterpret_cast<cairo_t*>(lparam);
    display_lines_refresh();
    GdkRectangle damaged{0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT};
    if (!gdk_cairo_get_clip_rectangle(cr, &damaged))
        damaged = GdkRectangle{0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT};
    display_paint_rows(&shell.display, shell.surface, shell.skin, shell.font, shown_tune ? &shell.lines : nullptr,
                       main_loop_paint_text(&shell.loop), damaged.y, damaged.height);
    cairo_set_source_surface(cr, shell.surface, 0, 0);
    cairo_paint(cr);
}

// A drop: the first file dropped plays at once, the others follow it in the queue.
void operation_file_open(void*, const char* const* paths)
{
    std::vector<std::string> dropped;
    for (const char* const* path = paths; *path; ++path)
        dropped.emplace_back(*path);
    play_queue_add(&shell.queue, dropped, true);
}

void operation_next(void*)
{
    play_queue_step(&shell.queue, 1);
}

void operation_previous(void*)
{
    play_queue_step(&shell.queue, -1);
}

// The loader of playback control: the queue says which song of a .sid it is to
// be, and hears what was loaded.
int tune_load_queued(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                     int* samples_per_frame_out, int* file_size_out)
{
    const DesktopTuneRequest request = play_queue_request(&shell.queue, path, shell.sid_lengths);
    DesktopTune tune;
    // A stream the player did not take (its load failed after all) ends here.
    terminal_sid_stream_close(shell.loaded_stream);
    shell.loaded_stream = nullptr;
    const int result = desktop_tune_load(path, request, raw_out, engine, frame_count_out, samples_per_frame_out,
                                         file_size_out, &tune, &shell.loaded_stream);
    play_queue_loaded(&shell.queue, tune, result == 0);
    return result;
}

SidStream* loaded_stream_take()
{
    SidStream* stream = shell.loaded_stream;
    shell.loaded_stream = nullptr;
    return stream;
}

// The playing time the display counts.
uint32_t played_ms()
{
    const uint32_t clock_ms = time_get_time() - play_start_time;
    return clock_ms > PLAY_CLOCK_HEAD_START_MS ? clock_ms - PLAY_CLOCK_HEAD_START_MS : 0;
}

// Once per pass, outside every command and dialog: a tune that has played its
// length, or a file that failed, makes way for the next turn, and the turn due is
// played (the same file is stopped first, so that another song of it is read).
// After the last turn has played its length the tune stops.
void queue_pass()
{
    PlayQueue* queue = &shell.queue;
    if (queue->failed && !queue->turn_due && player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED)
        play_queue_turn_end(queue, PLAYLIST_TURN_FAILED);
    if (!queue->turn_due && player_state == PLAYER_PLAYING && play_queue_ended(queue, played_ms()) &&
        !play_queue_turn_end(queue, PLAYLIST_TURN_PLAYED))
        player_stop();
    if (!queue->turn_due)
        return;
    queue->turn_due = false;
    const std::string path = *play_queue_path(queue);
    player_stop();
    player_open(path);
}

// A file handed over while the window runs (OpenUri): it waits its turn while
// a tune plays or is paused, and plays at once otherwise.
void queue_file_add(const char* path)
{
    play_queue_add(&shell.queue, {path}, player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED);
}

void queue_next()
{
    play_queue_step(&shell.queue, 1);
}

void queue_previous()
{
    play_queue_step(&shell.queue, -1);
}

bool queue_can_next()
{
    return play_queue_can_step(&shell.queue, 1);
}

bool queue_can_previous()
{
    return play_queue_can_step(&shell.queue, -1);
}

uint32_t queue_length_ms()
{
    return shell.queue.tune.length_ms;
}

void operation_seek_by(void*, int64_t delta_ms)
{
    player_seek_by(delta_ms);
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

// A seek: the time shows the new place at once, the media controls are told.
void player_seeked()
{
    main_loop_seeked(&shell.loop, player_played_ms());
    mpris_seeked();
}

// A sound device counts as gone after a second without its cursor moving, so a
// look every tenth pass (100 ms) finds it as soon as one at every pass would,
// within a tenth of that second. Each look reads the sound library's status and
// the cursor: a pass that runs after a 10 ms sleep finds none of that in its
// caches, and at every pass it was a good part of what a playing or paused pass
// costs beside an idle one.
constexpr unsigned DEVICE_CHECK_PASSES = 10;

// One pass: at most one round of the toolkit's events without blocking, the
// elapsed-time step, on every tenth pass a look at the sound device, a 10 ms
// sleep. A posted quit ends the loop on the next pass.
int main_loop_run()
{
    for (unsigned pass = 0;; ++pass) {
        if (shell.quit_posted)
            return shell.exit_code;
        main_loop_pass(&shell.loop);
        if (pass % DEVICE_CHECK_PASSES == 0)
            player_device_check();
        player_stream_pass();
        queue_pass();
        mpris_update();
        main_loop_sleep(&shell.loop);
    }
}

constexpr const char* HELP_TEXT =
    "Usage: tarnwell [OPTION]... [FILE]...\n"
    "Play zsid chip-music tunes and .sid tunes (PSID and RSID) in a window. With\n"
    "FILEs, play the first at once, as Load and then Play would; the others wait in\n"
    "the queue. One window a session: while one runs, `tarnwell FILE...' hands the\n"
    "FILEs to it, which plays them the same way (their lengths from the\n"
    "--songlengths given with them, if any), and ends.\n"
    "\n"
    "      --songlengths FILE  the lengths of .sid songs, from this Songlengths\n"
    "                          database (.md5); without it, from DOCUMENTS/Songlengths.md5\n"
    "                          in the .sid's folder or the nearest one above it; without\n"
    "                          an entry a song lasts 3 minutes\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Keys: Page Down (or the keyboard's next key) plays the next song of a .sid, then\n"
    "the next file of the queue; Page Up (or the previous key) the one before. A .sid\n"
    "song goes on to the next file once it has played its length; a zsid tune loops\n"
    "for ever. Left and Right seek 10 s back and on, Shift+Left and Shift+Right 1 s;\n"
    "Ctrl+O opens a tune, Ctrl+Q quits.\n"
    "\n"
    "The toolkit's own options, such as --display=DISPLAY, are taken as well.\n"
    "Exit status: 0 after a normal end, also after handing the FILEs over; 1 when no\n"
    "display opens or the Songlengths file cannot be read; 2 for a wrong command line.\n";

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

// Files named on a command line, as full paths (the open dialog gives those too),
// from the folder the command ran in.
std::vector<std::string> paths_full(GFile** files, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char* path = g_file_get_path(files[i]);
        if (path) {
            paths.emplace_back(path);
        } else {
            char* name = g_file_get_parse_name(files[i]);
            std::fprintf(stderr, "tarnwell: only local files can be played: %s\n", tune_text_to_terminal(name).c_str());
            g_free(name);
        }
        g_free(path);
    }
    return paths;
}

// The hint a later run's open request carries when it was given --songlengths:
// this prefix, then the database's full path.
constexpr const char* SONGLENGTHS_HINT = "songlengths:";

// The databases a handed-over hint names, opened for the files that came with it
// and kept until the end; null (the window's own) without one, or with a line on
// standard error when it cannot be read.
TerminalSidLengths* handed_lengths_open(const char* hint)
{
    const size_t prefix = std::strlen(SONGLENGTHS_HINT);
    if (!hint || std::strncmp(hint, SONGLENGTHS_HINT, prefix) != 0)
        return nullptr;
    std::string why;
    TerminalSidLengths* lengths = terminal_sid_lengths_open(hint + prefix, &why);
    if (!lengths) {
        std::fprintf(stderr, "tarnwell: %s: %s\n", tune_text_to_terminal(hint + prefix).c_str(),
                     tune_text_to_terminal(why).c_str());
        return nullptr;
    }
    shell.handed_lengths.push_back(lengths);
    return lengths;
}

// A second `tarnwell FILE...` of the session hands its files over: the first plays
// at once, as from this window's own command line, with the --songlengths given
// with them, and the window comes to the front.
void on_files_handed(GApplication*, GFile** files, int count, const char* hint, gpointer)
{
    play_queue_add(&shell.queue, paths_full(files, count), true, handed_lengths_open(hint));
    mpris_raise();
}

// A second `tarnwell` without files brings this window to the front.
void on_activated(GApplication*, gpointer)
{
    mpris_raise();
}

// One window a session: the first `tarnwell` of the session holds the
// application's name on the session bus, and a later one hands its files to it
// and ends. True when this process is the later one and has handed them over.
// Without a session bus, or when the name cannot be had, each run stays on its own.
bool files_hand_over(GApplication* application, const DesktopCommandLine& line)
{
    const std::vector<std::string>& files = line.files;
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_clear_error(&error);
        return false;
    }
    if (!g_application_get_is_remote(application))
        return false;
    std::vector<GFile*> handed;
    for (const std::string& file : files)
        handed.push_back(g_file_new_for_commandline_arg(file.c_str()));
    // The Songlengths file goes along by its full path, as the files do: the
    // window runs in a folder of its own.
    std::string hint;
    if (!line.songlengths.empty()) {
        char* path = g_canonicalize_filename(line.songlengths.c_str(), nullptr);
        hint = std::string(SONGLENGTHS_HINT) + path;
        g_free(path);
    }
    if (handed.empty())
        g_application_activate(application);
    else
        g_application_open(application, handed.data(), int(handed.size()), hint.c_str());
    for (GFile* file : handed)
        g_object_unref(file);
    // The request is sent without waiting for an answer: it must have left before
    // the process ends.
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus)
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return true;
}

constexpr const char* APPLICATION_ID = "org.tarnwell.tarnwell";

int window_run(const DesktopCommandLine& line);

} // namespace

int desktop_main(int argc, char** argv)
{
    // The toolkit takes its own options out first; it needs no display for that.
    if (!gtk_parse_args(&argc, &argv))
        return EXIT_USAGE;
    DesktopCommandLine line;
    std::string error;
    switch (desktop_options_read_queue(argc, argv, &line, &error)) {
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
    // Read before anything else, so that a damaged one ends the start at once.
    // Without one, each .sid takes the DOCUMENTS/Songlengths.md5 of the
    // collection it lies in, as tarnwell-play does.
    if (line.songlengths.empty()) {
        shell.sid_lengths = terminal_sid_lengths_search();
    } else {
        std::string why;
        shell.sid_lengths = terminal_sid_lengths_open(line.songlengths.c_str(), &why);
        if (!shell.sid_lengths) {
            std::fprintf(stderr, "tarnwell: %s: %s\n", tune_text_to_terminal(line.songlengths).c_str(),
                         tune_text_to_terminal(why).c_str());
            return 1;
        }
    }
    GApplication* application = g_application_new(APPLICATION_ID, G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application, "open", G_CALLBACK(on_files_handed), nullptr);
    g_signal_connect(application, "activate", G_CALLBACK(on_activated), nullptr);
    const int exit_code = files_hand_over(application, line) ? 0 : window_run(line);
    g_object_unref(application);
    terminal_sid_lengths_close(shell.sid_lengths);
    shell.sid_lengths = nullptr;
    for (TerminalSidLengths* lengths : shell.handed_lengths)
        terminal_sid_lengths_close(lengths);
    shell.handed_lengths.clear();
    return exit_code;
}

namespace {

// The window of the session's first `tarnwell`, until it is closed.
int window_run(const DesktopCommandLine& line)
{
    int argc = 0;
    char** argv = nullptr;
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
                        operation_paint,      operation_file_open, operation_next,
                        operation_previous,   operation_seek_by,   operation_default,
                        nullptr};
    main_window_create(&shell.main_window, &shell.operations);
    shell.loop.display = shell.main_window.display;
    shell.loop.time_bottom = display_time_bottom(shell.font);
    g_object_add_weak_pointer(G_OBJECT(shell.loop.display), reinterpret_cast<gpointer*>(&shell.loop.display));

    message_box_set_hook(message_box_gtk);
    PlayerSeam seam = player_seam_default();
    seam.open_dialog_run = open_dialog_gtk;
    seam.redraw_request = player_redraw_request;
    seam.seeked = player_seeked;
    seam.window = shell.main_window.window;
    seam.tune_load = tune_load_queued;
    seam.tune_stream_take = loaded_stream_take;
    player_seam_install(seam);
    // A .sid's import waits for the emulation's tables, built once per process
    // (some 0.3 s of a core): built now, in the background, the first Play of a
    // .sid finds them there.
    terminal_sid_prepare();

    for (int signal_number : {SIGTERM, SIGHUP, SIGINT})
        g_unix_signal_add(signal_number, on_quit_signal, nullptr);
    main_window_show(&shell.main_window);
    mpris_start(MprisHooks{mpris_raise, mpris_quit, queue_file_add, queue_next, queue_previous, queue_can_next,
                           queue_can_previous, queue_length_ms});
    // The command line's files, played once the loop runs and the window is up.
    std::vector<std::string> files;
    for (const std::string& file : line.files) {
        char* path = g_canonicalize_filename(file.c_str(), nullptr);
        files.emplace_back(path);
        g_free(path);
    }
    play_queue_add(&shell.queue, files, true);
    int exit_code = main_loop_run();
    toolkit_events_end(&shell.loop.events);

    // Shutdown: end a running or paused playback's thread and close its device while
    // the window (and its message boxes) still exist; then the window goes.
    if (player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED)
        player_release_at_exit();
    mpris_stop();
    if (shell.main_window.window)
        gtk_widget_destroy(shell.main_window.window);
    return exit_code;
}

} // namespace
