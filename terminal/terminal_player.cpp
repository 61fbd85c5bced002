// The terminal player: plays each FILE for its span (play_length.h) through one
// sound device, then the next; keys on a terminal move about.
//
// The main thread waits in one wait (terminal_signals.h) for the keys (when stdin
// is the terminal in whose foreground we run, read in raw mode), the signals, and
// the next moment the status line changes or the tune ends; while the tune's seek
// table is still being built it works on that between the waits, a slice at a
// time, so keys are answered within a couple of milliseconds. Ctrl+Z pauses the
// tune, restores the terminal and stops the process; on fg both come back. Ctrl+C
// or SIGTERM ends the tune, closes the device, restores the terminal, and then the
// process ends by that signal (so a shell loop over tunes stops too).
//
// Each FILE is read and checked (terminal_tune.h) before the sound device is
// opened for it, so a bad FILE is reported at once on any machine, and the device,
// once open, serves every tune to the end. A .sid FILE is imported at its turn,
// one song at a time; the order of the turns is terminal_playlist.h's.
//
// Seek keys that arrive together, or while a seek runs, add up into one seek; a
// key that goes to a place (home, end, alt+digit) sets where that seek goes, and
// seek keys after it add to that. The gain and voice keys of one read are one
// change of the mix, made before the seek. Every byte read is a key: those read
// after an n or a p are the next turn's. The gain and the mutes hold for the tunes
// that follow.
#include "terminal/terminal_player.h"

#include "player/play_list.h"
#include "player/play_options.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_playback.h"
#include "player/terminal_playlist.h"
#include "player/terminal_signals.h"
#include "terminal/terminal_status.h"
#include "lib/play_core/terminal_tune.h"
#include "audio/sound_api.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/text_output.h"
#include "lib/tune/tune_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* PROGRAM = "tarnwell-play";
constexpr int64_t SEEK_LONG_MS = 10000; // left and right
constexpr int64_t SEEK_SHORT_MS = 1000; // shift+left and shift+right, "," and "."
constexpr int64_t SEEK_MINUTE_MS = 60000; // ctrl+left and ctrl+right, page up and page down
constexpr int64_t END_BEFORE_MS = 10000; // end: this long before the play's end
constexpr double GAIN_STEP_DB = 1;
constexpr uint32_t REDRAW_PERIOD_MS = 100; // a rewritten status line follows the frames
constexpr int64_t BUILD_SLICE_FRAMES = 256; // seek table work between waits: about 2 ms
// The longest wait: the play cursor is read this often, so that the end of a tune
// is found by what has played and a lost sound device is noticed.
constexpr int64_t POLL_MS = 200;
// A sound device that has gone is looked for again this often, for this long.
constexpr int REOPEN_STEP_MS = 500;
constexpr int REOPEN_FOR_MS = 5000;

// How one tune's turn ended.
enum TuneEnd {
    TUNE_NEXT,      // its span has played, or n
    TUNE_PREVIOUS,  // p
    TUNE_QUIT,      // q or a stop signal: no more tunes
    TUNE_FAILED,    // it could not start; go on with the next
    TUNE_NO_SOUND,  // no sound device: no tune can play
    TUNE_BROKEN,    // the player itself cannot go on (it has said why)
};

struct Session {
    const PlayOptions* options = nullptr;
    bool keys_wanted = false; // stdin was the foreground terminal at the start
    bool keys_on = false;     // raw mode is on and stdin is read
    TerminalKeyDecoder decoder;
    TerminalStatus status;
    TerminalPlayback playback;
    bool driver_shown = false; // -v: the sound driver's line is printed
    int quit_signal = 0;      // the signal that ended the session, if one did
    bool next_key = false;    // the tune's turn ended with n
    StatusExtras extras;      // the song and file counters, the gain and the mutes
    bool mix_changed = false; // a gain or voice key waits to be made
    uint32_t escape_ms = 0;   // when a read last ended in a lone ESC
    // The bytes read after the key that ended a turn (n, p): the next turn's keys.
    uint8_t keys_waiting[64];
    int keys_waiting_count = 0;
};

void keys_start(Session* session)
{
    session->keys_on = session->keys_wanted && terminal_keys_available(STDIN_FILENO) &&
                       terminal_keys_raw_begin(STDIN_FILENO);
    session->decoder = TerminalKeyDecoder{};
}

void keys_stop(Session* session)
{
    terminal_keys_restore();
    session->keys_on = false;
}

// The status at the position heard, or at the span's end once the tune has ended.
std::string status_text(const Session* session, bool at_end = false)
{
    const TerminalPlayback& playback = session->playback;
    uint32_t position = terminal_playback_position_ms(&playback);
    const uint32_t end = terminal_playback_end_ms(&playback);
    if (position > end || at_end)
        position = end;
    return timeline_status_text(playback.tune.timeline, position, playback.span.end_frame,
                                playback.clock.paused, session->status.columns, session->extras);
}

void no_sound_report()
{
    const char* why = sound_api_error_text();
    text_print(stderr, "%s: no usable sound device%s%s; tarnwell-play --render OUT.wav FILE "
               "writes the tune to a file instead\n",
               PROGRAM, *why ? ": " : "", why);
}

// Ctrl+Z: pause, hand the terminal back in its own settings, stop. Once continued,
// take the keys again if still in the foreground, and play on if we were playing.
void suspend(Session* session)
{
    TerminalPlayback& playback = session->playback;
    const bool was_playing = !playback.clock.paused;
    terminal_playback_pause(&playback);
    terminal_status_break(&session->status);
    keys_stop(session);
    terminal_signals_suspend_self();
    keys_start(session);
    if (was_playing)
        terminal_playback_resume(&playback);
}

// Takes every signal that has arrived. Returns true when one says quit.
bool signals_take(Session* session)
{
    int number = 0;
    for (;;) {
        const TerminalSignal signal = terminal_signals_take(&number);
        if (signal == TERMINAL_SIGNAL_NONE)
            return false;
        if (signal == TERMINAL_SIGNAL_SUSPEND) {
            suspend(session);
        } else if (signal == TERMINAL_SIGNAL_RESIZE) {
            // Only a wake-up: the next pass reads the new width and redraws.
        } else if (signal == TERMINAL_SIGNAL_CONTINUE) {
            // Continued by fg after bg, or by someone else: the keys, if they are ours now.
            if (session->keys_wanted && !session->keys_on)
                keys_start(session);
        } else {
            session->quit_signal = number;
            return true;
        }
    }
}

// What the keys have asked for: the change of the mix, then the seek, the sum of
// their steps.
int seek_apply(Session* session, int64_t delta_ms)
{
    if (session->mix_changed) {
        session->mix_changed = false;
        if (terminal_playback_mix_set(&session->playback, session->extras.gain_db, session->extras.mute) !=
            TERMINAL_PLAYBACK_OK) {
            terminal_status_break(&session->status);
            text_print(stderr, "%s: cannot go on playing after the change of the gain or the voices\n",
                       PROGRAM);
            return TUNE_FAILED;
        }
        if (delta_ms == 0)
            terminal_status_event(&session->status, status_text(session));
    }
    if (delta_ms == 0)
        return -1;
    if (terminal_playback_seek_by(&session->playback, delta_ms) != TERMINAL_PLAYBACK_OK) {
        terminal_status_break(&session->status);
        text_print(stderr, "%s: cannot go on playing after the seek\n", PROGRAM);
        return TUNE_FAILED;
    }
    terminal_status_event(&session->status, status_text(session));
    return -1;
}

// Where home (the start), end (the last 10 s) and alt+digit (0 %, 10 % .. 90 %)
// go: parts of the play's length, or of one pass for a play without end.
int64_t place_ms(const Session* session, TerminalKey key)
{
    const TerminalPlayback& playback = session->playback;
    const TuneTimeline& timeline = playback.tune.timeline;
    const int64_t end_ms = playback.span.end_frame >= 0 ? terminal_playback_end_ms(&playback)
                                                         : timeline_frame_start_ms(timeline, timeline.frame_count);
    if (key == TERMINAL_KEY_END)
        return end_ms > END_BEFORE_MS ? end_ms - END_BEFORE_MS : 0;
    if (key >= TERMINAL_KEY_JUMP_0 && key <= TERMINAL_KEY_JUMP_9)
        return end_ms * (key - TERMINAL_KEY_JUMP_0) / 10;
    return 0;
}

// Acts on the keys in bytes, in order, adding the seek keys into *seek_ms; returns
// how the tune's turn ends, or -1 to go on. The bytes after a key that ends the
// turn wait for the next turn: every byte read is a key.
int key_bytes_act(Session* session, const uint8_t* bytes, int count, int64_t* seek_ms)
{
    TerminalPlayback& playback = session->playback;
    for (int i = 0; i < count; ++i) {
        const TerminalKey key = terminal_key_decode(&session->decoder, bytes[i]);
        int end = -1;
        switch (key) {
        case TERMINAL_KEY_BACK: *seek_ms -= SEEK_LONG_MS; break;
        case TERMINAL_KEY_FORWARD: *seek_ms += SEEK_LONG_MS; break;
        case TERMINAL_KEY_BACK_SHORT: *seek_ms -= SEEK_SHORT_MS; break;
        case TERMINAL_KEY_FORWARD_SHORT: *seek_ms += SEEK_SHORT_MS; break;
        case TERMINAL_KEY_BACK_MINUTE: *seek_ms -= SEEK_MINUTE_MS; break;
        case TERMINAL_KEY_FORWARD_MINUTE: *seek_ms += SEEK_MINUTE_MS; break;
        case TERMINAL_KEY_HOME:
        case TERMINAL_KEY_END:
            *seek_ms = place_ms(session, key) - int64_t(terminal_playback_position_ms(&playback));
            break;
        case TERMINAL_KEY_GAIN_DOWN:
        case TERMINAL_KEY_GAIN_UP: {
            double& gain = session->extras.gain_db;
            gain += key == TERMINAL_KEY_GAIN_UP ? GAIN_STEP_DB : -GAIN_STEP_DB;
            gain = gain < PLAY_MIN_GAIN_DB ? PLAY_MIN_GAIN_DB : gain > PLAY_MAX_GAIN_DB ? PLAY_MAX_GAIN_DB : gain;
            session->mix_changed = true;
            break;
        }
        case TERMINAL_KEY_PAUSE:
            end = seek_apply(session, *seek_ms);
            *seek_ms = 0;
            if (end >= 0)
                break; // the seek ended the turn: the space is spent, the rest waits
            if (playback.clock.paused)
                terminal_playback_resume(&playback);
            else
                terminal_playback_pause(&playback);
            terminal_status_event(&session->status, status_text(session));
            break;
        case TERMINAL_KEY_NEXT:
            session->next_key = true;
            end = TUNE_NEXT;
            break;
        case TERMINAL_KEY_PREVIOUS: end = TUNE_PREVIOUS; break;
        case TERMINAL_KEY_QUIT: return TUNE_QUIT;
        case TERMINAL_KEY_HELP:
            if (!session->options->quiet) {
                terminal_status_break(&session->status);
                text_put(stdout, PLAY_KEYS);
                std::fflush(stdout);
            }
            break;
        case TERMINAL_KEY_NONE: break;
        default:
            if (key >= TERMINAL_KEY_JUMP_0 && key <= TERMINAL_KEY_JUMP_9) {
                *seek_ms = place_ms(session, key) - int64_t(terminal_playback_position_ms(&playback));
            } else if (key >= TERMINAL_KEY_MUTE_1 && key <= TERMINAL_KEY_MUTE_4) {
                session->extras.mute ^= uint8_t(1 << (key - TERMINAL_KEY_MUTE_1));
                session->mix_changed = true;
            }
            break;
        }
        if (end >= 0) {
            session->keys_waiting_count = count - i - 1;
            std::memcpy(session->keys_waiting, bytes + i + 1, size_t(session->keys_waiting_count));
            return end;
        }
    }
    return -1;
}

// Acts on every key that is waiting: those left from the turn before, then those
// the terminal has; returns how the tune's turn ends, or -1 to go on. The seek
// keys among them add up, and the sum is one seek.
int keys_take(Session* session)
{
    int64_t seek_ms = 0;
    uint8_t bytes[sizeof session->keys_waiting];
    int got = session->keys_waiting_count;
    std::memcpy(bytes, session->keys_waiting, size_t(got));
    session->keys_waiting_count = 0;
    if (got > 0) {
        const int end = key_bytes_act(session, bytes, got, &seek_ms);
        if (end >= 0)
            return end;
        if (terminal_key_escape_waiting(&session->decoder))
            session->escape_ms = terminal_playback_steady_ms();
    }
    while ((got = terminal_keys_read(STDIN_FILENO, bytes, int(sizeof bytes))) != 0) {
        if (got < 0) {
            keys_stop(session); // the terminal has gone: play on without keys
            break;
        }
        const int end = key_bytes_act(session, bytes, got, &seek_ms);
        if (end >= 0)
            return end;
        if (terminal_key_escape_waiting(&session->decoder))
            session->escape_ms = terminal_playback_steady_ms();
        if (!session->keys_on)
            break;
    }
    return seek_apply(session, seek_ms);
}

// The sound device has gone: says so, and tries to open it again for a few
// seconds (a sound server restarted, a device plugged in again). TUNE_NEXT when
// the tune plays on, TUNE_NO_SOUND when no device came, TUNE_QUIT on a stop signal.
TuneEnd device_regain(Session* session)
{
    terminal_status_break(&session->status);
    text_print(stderr, "%s: the sound device has gone\n", PROGRAM);
    for (int waited = 0; waited < REOPEN_FOR_MS; waited += REOPEN_STEP_MS) {
        const int ready = terminal_wait(-1, REOPEN_STEP_MS);
        if (ready != TERMINAL_WAIT_ERROR && (ready & TERMINAL_WAIT_SIGNAL) && signals_take(session))
            return TUNE_QUIT;
        const TerminalPlaybackResult result = terminal_playback_reopen(&session->playback);
        if (result == TERMINAL_PLAYBACK_OK) {
            text_print(stderr, "%s: the sound device is back\n", PROGRAM);
            return TUNE_NEXT;
        }
        if (result != TERMINAL_PLAYBACK_NO_DEVICE)
            break;
    }
    return TUNE_NO_SOUND;
}

// The tune's turn, once it plays: the status line, the keys and the signals until
// the turn ends.
TuneEnd tune_run(Session* session)
{
    TerminalPlayback& playback = session->playback;
    for (;;) {
        if (terminal_playback_lost(&playback)) {
            const TuneEnd regained = device_regain(session);
            if (regained != TUNE_NEXT)
                return regained;
        }
        // A tune that has ended still hears, once, the keys and signals that came
        // (a wait of 0 below): a list of tunes too short for any other wait, over
        // and over under --repeat, still stops on q or Ctrl+C.
        const bool ended = terminal_playback_ended(&playback);
        bool building = false;
        if (!ended && !playback.sid_lost_told) {
            // A .sid imported while it plays tells what zsid cannot carry at its end.
            playback.sid_lost_told = true;
            terminal_status_break(&session->status);
            if (!session->options->quiet)
                std::fprintf(stderr, "%s: warning: %s: zsid cannot carry %s\n", PROGRAM,
                             tune_text_to_terminal(playback.tune.path).c_str(), playback.tune.lost.c_str());
        }
        if (!ended) {
            // The width read on every pass: a Windows console tells of no new size.
            terminal_status_resize(&session->status);
            terminal_status_show(&session->status, status_text(session));
            building = terminal_playback_build(&playback, BUILD_SLICE_FRAMES);
        }

        // Paused, only a key or a signal changes anything, but the device may go.
        int64_t wait = POLL_MS;
        if (building) {
            wait = 0;
        } else if (!playback.clock.paused) {
            const int64_t to_end = terminal_playback_ms_to_end(&playback);
            if (to_end >= 0 && to_end < wait)
                wait = to_end;
            if (session->status.rewrite && !session->status.quiet) {
                const int64_t redraw =
                    REDRAW_PERIOD_MS - terminal_playback_position_ms(&playback) % REDRAW_PERIOD_MS;
                if (redraw < wait)
                    wait = redraw;
            }
        }
        // A lone ESC is Esc once nothing has followed it for a moment.
        const bool escape = session->keys_on && terminal_key_escape_waiting(&session->decoder);
        if (escape) {
            const int64_t since = int64_t(uint32_t(terminal_playback_steady_ms() - session->escape_ms));
            const int64_t left = since < TERMINAL_KEY_ESCAPE_MS ? TERMINAL_KEY_ESCAPE_MS - since : 0;
            if (left < wait)
                wait = left;
        }
        int timeout = int(wait);
        // Keys left from the turn before are acted on before any wait.
        if (ended || (session->keys_on && session->keys_waiting_count > 0))
            timeout = 0;
        const int ready = terminal_wait(session->keys_on ? STDIN_FILENO : -1, timeout);
        if (ready == TERMINAL_WAIT_ERROR) {
            terminal_status_break(&session->status);
            text_print(stderr, "%s: cannot wait for keys and signals: %s\n", PROGRAM,
                       std::strerror(errno));
            return TUNE_BROKEN;
        }
        if ((ready & TERMINAL_WAIT_SIGNAL) && signals_take(session))
            return TUNE_QUIT;
        if (session->keys_on && ((ready & TERMINAL_WAIT_KEYS) || session->keys_waiting_count > 0)) {
            const int end = keys_take(session);
            if (end >= 0)
                return TuneEnd(end);
        } else if (escape && uint32_t(terminal_playback_steady_ms() - session->escape_ms) >=
                                 uint32_t(TERMINAL_KEY_ESCAPE_MS)) {
            terminal_key_decode_idle(&session->decoder);
            return TUNE_QUIT;
        }
        if (ended)
            return TUNE_NEXT;
    }
}

// A name that ends in .sid: a hint only (a .sid is known by its content).
bool file_name_is_sid(const std::string& name)
{
    return name.size() > 4 && (name.compare(name.size() - 4, 4, ".sid") == 0 ||
                               name.compare(name.size() - 4, 4, ".SID") == 0);
}

void strings_print(const SidEngine* engine)
{
    const TuneInfo* info = engine_tune_info(engine);
    text_print(stdout, "Title:     %s\nComposer:  %s\nCopyright: %s\n", tune_text_to_terminal(info->title).c_str(),
               tune_text_to_terminal(info->composer).c_str(), tune_text_to_terminal(info->copyright).c_str());
}

// Plays song (0: the tune's own choice; or its last) of path; *played gets the song
// that played, or was refused, and *songs the songs of a .sid tune (0 and 0 for a
// zsid file, or a file not read).
TuneEnd tune_play(Session* session, const char* path, unsigned song, unsigned* played, unsigned* songs)
{
    const PlayOptions& options = *session->options;
    session->next_key = false;
    session->mix_changed = false; // the tune starts with the mix as it stands
    const std::string name = tune_text_to_terminal(path); // the file's name, as printed
    TerminalTune tune;
    std::string why;
    TerminalSidRequest request = play_options_sid_request(options, song);
    // A .sid plays while it is imported, unless the play's start or its fade
    // needs the whole tune first.
    request.while_playing = options.length.start <= 0 && options.length.fade < 0;
    if (!options.quiet)
        request.importing = [&name](unsigned number, double seconds) {
            char length[32];
            play_time_format(int64_t(seconds * 1000), length, sizeof length);
            text_print(stdout, "Importing %s: song %u, %s\n", name.c_str(), number, length);
            std::fflush(stdout);
        };
    // While the file is read (a FIFO waits for its writer, a pipe for its bytes) the
    // signals are taken as they come: a quit gives the read up, Ctrl+Z stops the
    // process and the read goes on once it is continued.
    FileReadStops stops;
    stops.stop = [](void* context) { return signals_take(static_cast<Session*>(context)); };
    stops.context = session;
    // A .sid import of a long recording takes a while (a minute for an hour):
    // Ctrl+C or a terminate signal gives it up, and the turn ends as on a stop
    // while playing, before anything is opened or printed.
    request.stop = [session] { return terminal_wait(-1, 0) > 0 && signals_take(session); };
    const bool opened = terminal_tune_open_song(&tune, path, request, &why, &stops);
    if (!tune.lengths_warning.empty())
        text_print(stderr, "%s: warning: %s\n", PROGRAM, tune_text_to_terminal(tune.lengths_warning).c_str());
    *songs = tune.songs;
    *played = opened ? tune.song : song == TERMINAL_SID_LAST_SONG ? tune.songs : song;
    if (!opened && session->quit_signal)
        return TUNE_QUIT;
    if (!opened) {
        text_print(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), tune_text_to_terminal(why).c_str());
        return TUNE_FAILED;
    }
    const TuneTimeline& timeline = tune.timeline;
    if (!play_length_start_fits(options.length, timeline.frame_count, timeline.loop_frame,
                                timeline.samples_per_frame, &why)) {
        text_print(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), why.c_str());
        terminal_tune_close(&tune);
        return TUNE_FAILED;
    }
    const std::string lost = tune.lost;
    const std::string length_source = tune.length_source;
    TerminalPlayback& playback = session->playback;
    session->extras.song = tune.song;
    session->extras.songs = tune.songs;
    PlayLength length = options.length;
    length.gain_db = session->extras.gain_db;
    playback.mute = session->extras.mute;
    const TerminalPlaybackResult result = terminal_playback_start(&playback, &tune, length);
    if (result == TERMINAL_PLAYBACK_NO_DEVICE) {
        no_sound_report();
        return TUNE_NO_SOUND;
    }
    if (options.verbose && !session->driver_shown && result == TERMINAL_PLAYBACK_OK) {
        // Known only once a device is open: the first tune's.
        const char* driver = sound_api_driver_text();
        text_print(stdout, "Sound driver: %s\n", *driver ? driver : sound_api_library_text());
        session->driver_shown = true;
    }
    if (result != TERMINAL_PLAYBACK_OK) {
        text_print(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(),
                   result == TERMINAL_PLAYBACK_NO_THREAD ? "cannot start the streaming thread"
                                                         : "out of memory");
        return TUNE_FAILED;
    }
    // After a tune that played to its end: shown once it is heard.
    terminal_playback_wait_first(&playback);
    if (!options.quiet) {
        strings_print(playback.tune.engine);
        if (*played)
            text_print(stdout, "Song:      %u of %u\n", *played, *songs);
        if (*played && options.verbose)
            text_print(stdout, "Lengths:   %s\n", tune_text_to_terminal(length_source).c_str());
        if (!lost.empty())
            text_print(stderr, "%s: warning: %s: zsid cannot carry %s\n", PROGRAM, name.c_str(), lost.c_str());
        text_print(stdout, "Playing %s (%s)\n", name.c_str(), session->keys_on ? "h lists the keys" : "Ctrl+C stops");
        std::fflush(stdout);
    }
    terminal_status_begin(&session->status, stdout, file_is_terminal(stdout), options.quiet);
    const TuneEnd end = tune_run(session);
    // Played to its end, the tune's last samples are still queued: they play on
    // while the next tune is made ready, and it follows right after them.
    const bool played_out = end == TUNE_NEXT && !session->next_key;
    if (end != TUNE_NO_SOUND)
        terminal_status_end(&session->status, status_text(session, played_out));
    if (!played_out)
        terminal_playback_stop(&playback);
    const uint64_t clipped = terminal_playback_clipped(&playback);
    if (clipped && !options.quiet)
        text_print(stdout, "%s: %llu samples clipped by --gain\n", name.c_str(),
                   static_cast<unsigned long long>(clipped));
    return end;
}

} // namespace

int terminal_player_main(const PlayOptions& options)
{
    Session session;
    session.options = &options;
    if (!terminal_signals_begin()) {
        text_print(stderr, "%s: cannot receive signals: %s\n", PROGRAM, std::strerror(errno));
        return TERMINAL_PLAYER_FAILED;
    }
    // A FILE of - is read from standard input, which then brings no keys.
    bool tune_on_stdin = false;
    for (const std::string& file : options.files)
        tune_on_stdin = tune_on_stdin || file == "-";
    // The files in the order of this round (--repeat plays round after round).
    std::vector<std::string> files = options.files;
    uint64_t shuffle_state = options.shuffle_state;
    session.keys_wanted = !tune_on_stdin && terminal_keys_available(STDIN_FILENO);
    session.extras.gain_db = options.length.gain_db;
    session.extras.mute = options.mute;
    keys_start(&session);
    // A .sid's import waits for the emulation's tables, built once per process:
    // begun now, they are built while the engine's are and the file is read.
    for (const std::string& file : options.files)
        if (file_name_is_sid(file)) {
            terminal_sid_prepare();
            break;
        }
    tables_init();

    int status = TERMINAL_PLAYER_OK;
    Playlist playlist = playlist_begin(int(files.size()), play_options_first_song(options), options.all_subtunes);
    bool round_played = false; // a tune of this round has played: another round may follow
    for (bool more = playlist.files > 0; more;) {
        unsigned played = 0;
        unsigned songs = 0;
        session.extras.file = playlist.file + 1;
        session.extras.files = playlist.files;
        const TuneEnd end = tune_play(&session, files[size_t(playlist.file)].c_str(), playlist.song, &played, &songs);
        round_played = round_played || end != TUNE_FAILED;
        if (end == TUNE_BROKEN || end == TUNE_FAILED)
            status = TERMINAL_PLAYER_FAILED;
        if (end == TUNE_BROKEN)
            break;
        if (end == TUNE_NO_SOUND) {
            status = TERMINAL_PLAYER_NO_SOUND;
            break;
        }
        if (end == TUNE_QUIT)
            break;
        const PlaylistTurnEnd turn = end == TUNE_FAILED   ? PLAYLIST_TURN_FAILED
                                     : end == TUNE_PREVIOUS ? PLAYLIST_TURN_PREVIOUS
                                     : session.next_key     ? PLAYLIST_TURN_NEXT
                                                            : PLAYLIST_TURN_PLAYED;
        more = playlist_advance(&playlist, turn, played, songs);
        // --repeat: on from the end into the list again, in a new order under
        // --shuffle; a round in which nothing could play ends it.
        if (!more && options.repeat && round_played && playlist.file >= playlist.files) {
            if (options.shuffle)
                play_files_shuffle(&files, &shuffle_state);
            playlist = playlist_begin(int(files.size()), play_options_first_song(options), options.all_subtunes);
            round_played = false;
            more = true;
        }
    }
    terminal_playback_drain(&session.playback);
    terminal_playback_close(&session.playback);
    tables_free();
    keys_stop(&session);
    terminal_signals_end();
    if (session.quit_signal) {
        if (!options.quiet)
            text_print(stdout, "Stopped (%s)\n", terminal_signal_name(session.quit_signal));
        terminal_signals_exit(session.quit_signal);
        return 128 + session.quit_signal;
    }
    return status;
}
