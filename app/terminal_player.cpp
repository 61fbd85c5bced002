// The terminal player: tarnwell-play [--seconds S] FILE... plays each tune exactly
// as a desktop Play does (terminal_playback.h) until --seconds of playing have
// passed, n is pressed, or the player is told to quit; then the next tune.
//
// The main thread waits in one poll for three things: the keys (when stdin is the
// terminal in whose foreground we run, read in raw mode), the signals, and the
// next moment the time line changes or --seconds runs out. The signals that stop
// the player (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and those of job control (SIGTSTP,
// SIGCONT) are blocked before any other thread exists, so SDL's audio thread and
// the streaming thread inherit the mask, and arrive through a signalfd: no handler
// runs, and ending the thread, closing the device and restoring the terminal all
// happen here on the main thread. Ctrl+Z pauses the tune, restores the terminal
// and stops the process; on fg both come back.
#include "app/terminal_player.h"

#include "app/terminal_keys.h"
#include "app/terminal_playback.h"
#include "app/terminal_status.h"
#include "audio/sound_api.h"
#include "engine/engine.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tune/zsid.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* const TERMINAL_PLAYER_USAGE = "usage: tarnwell-play [--seconds S] FILE...\n";

namespace {

constexpr const char* PROGRAM = "tarnwell-play";
constexpr double MAX_SECONDS = 1e6;
constexpr int64_t SEEK_STEP_MS = 10000;   // the arrow keys move 10 seconds
constexpr uint32_t REDRAW_PERIOD_MS = 100; // a rewritten time line follows the frames
constexpr int STDIN_FD = 0;

struct PlayerOptions {
    std::vector<const char*> tune_paths;
    int64_t limit_ms = -1; // --seconds in milliseconds; negative: no limit
};

bool options_parse(int argc, char** argv, PlayerOptions* options)
{
    bool files_only = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (files_only || arg[0] != '-' || arg[1] == '\0') {
            options->tune_paths.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            files_only = true;
        } else if (std::strcmp(arg, "--seconds") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --seconds needs a number of seconds\n", PROGRAM);
                return false;
            }
            if (options->limit_ms >= 0) {
                std::fprintf(stderr, "%s: --seconds given twice\n", PROGRAM);
                return false;
            }
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(text, &end);
            if (!*text || *end || errno == ERANGE || !std::isfinite(value) || value <= 0 ||
                value > MAX_SECONDS) {
                std::fprintf(stderr, "%s: --seconds \"%s\" is not a number of seconds above 0 "
                                     "and at most 1000000\n",
                             PROGRAM, text);
                return false;
            }
            options->limit_ms = int64_t(std::ceil(value * 1000 - 1e-6));
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", PROGRAM, arg);
            return false;
        }
    }
    if (options->tune_paths.empty()) {
        std::fprintf(stderr, "%s: no FILE to play\n", PROGRAM);
        return false;
    }
    return true;
}

// How one tune's turn ended.
enum TuneEnd {
    TUNE_DONE,      // --seconds passed, or n
    TUNE_QUIT,      // q or a stop signal: no more tunes
    TUNE_FAILED,    // it did not load or could not start; go on with the next
    TUNE_NO_SOUND,  // no sound device: no tune can play
    TUNE_BROKEN,    // the player itself cannot go on (it has said why)
};

struct Session {
    PlayerOptions options;
    bool keys_wanted = false; // stdin was the foreground terminal at the start
    bool keys_on = false;     // raw mode is on and stdin is polled
    TerminalKeyDecoder decoder;
    TerminalStatus status;
    TerminalPlayback playback;
    const char* quit_signal = nullptr; // what ended the session, if a stop request did
};

void keys_start(Session* session)
{
    session->keys_on = session->keys_wanted && terminal_keys_available(STDIN_FD) &&
                       terminal_keys_raw_begin(STDIN_FD);
    session->decoder = TerminalKeyDecoder{};
}

void keys_stop(Session* session)
{
    terminal_keys_restore();
    session->keys_on = false;
}

void status_show(Session* session, bool event)
{
    TerminalPlayback& playback = session->playback;
    terminal_status_show(&session->status, playback.timeline, terminal_playback_position_ms(&playback),
                         playback.clock.paused, event);
}

void no_sound_report()
{
    const char* why = sound_api_error_text();
    std::fprintf(stderr, "%s: no usable sound device%s%s; tarnwell-play --render OUT.wav FILE "
                         "writes the tune to a file instead\n",
                 PROGRAM, *why ? ": " : "", why);
}

// A playback that a seek could not reopen.
TuneEnd seek_failure(Session* session, TerminalPlaybackResult result)
{
    terminal_status_end(&session->status);
    if (result == TERMINAL_PLAYBACK_NO_DEVICE) {
        no_sound_report();
        return TUNE_NO_SOUND;
    }
    std::fprintf(stderr, "%s: cannot go on playing %s after the seek\n", PROGRAM,
                 session->playback.path.c_str());
    return TUNE_FAILED;
}

// Ctrl+Z: pause, hand the terminal back in its own settings, stop. Once continued,
// take the keys again if still in the foreground, and play on if we were playing.
void suspend(Session* session)
{
    TerminalPlayback& playback = session->playback;
    const bool was_playing = !playback.clock.paused;
    terminal_playback_pause(&playback);
    terminal_status_end(&session->status);
    keys_stop(session);
    console_suspend();
    keys_start(session);
    if (was_playing)
        terminal_playback_resume(&playback);
    status_show(session, false);
}

// Takes every signal that has arrived. Returns true when one says quit.
bool signals_take(Session* session)
{
    const char* name = nullptr;
    for (ConsoleStop stop; (stop = console_stop_take(&name)) != CONSOLE_STOP_NONE;) {
        if (stop == CONSOLE_STOP_SUSPEND) {
            suspend(session);
        } else if (stop == CONSOLE_STOP_CONTINUE) {
            // Continued by fg after bg, or by someone else: the keys, if they are ours now.
            if (session->keys_wanted && !session->keys_on)
                keys_start(session);
        } else {
            session->quit_signal = name;
            return true;
        }
    }
    return false;
}

// Acts on the keys that have arrived; returns how the tune's turn ends, or -1 to
// go on.
int keys_take(Session* session)
{
    uint8_t bytes[64];
    const int got = console_keys_read(bytes, int(sizeof bytes));
    if (got <= 0) {
        if (got < 0)
            keys_stop(session); // the terminal has gone: play on without keys
        return -1;
    }
    TerminalPlayback& playback = session->playback;
    for (int i = 0; i < got; ++i) {
        const TerminalKey key = terminal_key_decode(&session->decoder, bytes[i]);
        switch (key) {
        case TERMINAL_KEY_PAUSE:
            if (playback.clock.paused)
                terminal_playback_resume(&playback);
            else
                terminal_playback_pause(&playback);
            status_show(session, true);
            break;
        case TERMINAL_KEY_NEXT:
            return TUNE_DONE;
        case TERMINAL_KEY_QUIT:
            return TUNE_QUIT;
        case TERMINAL_KEY_BACK:
        case TERMINAL_KEY_FORWARD: {
            const int64_t delta = key == TERMINAL_KEY_BACK ? -SEEK_STEP_MS : SEEK_STEP_MS;
            const TerminalPlaybackResult result = terminal_playback_seek_by(&playback, delta);
            if (result != TERMINAL_PLAYBACK_OK)
                return seek_failure(session, result);
            status_show(session, true);
            break;
        }
        case TERMINAL_KEY_NONE:
            break;
        }
    }
    return -1;
}

// The tune's turn, once it plays: the time line, the keys and the signals until
// the turn ends.
TuneEnd tune_run(Session* session)
{
    TerminalPlayback& playback = session->playback;
    terminal_status_begin(&session->status, stdout, file_is_terminal(stdout));
    for (;;) {
        status_show(session, false);
        const uint32_t position = terminal_playback_position_ms(&playback);
        const int64_t listened = terminal_playback_listened_ms(&playback);
        const int64_t limit = session->options.limit_ms;
        if (limit >= 0 && listened >= limit)
            return TUNE_DONE;

        int timeout = -1; // paused: only a key or a signal changes anything
        if (!playback.clock.paused) {
            int64_t wait = session->status.rewrite
                               ? REDRAW_PERIOD_MS - position % REDRAW_PERIOD_MS
                               : terminal_status_wait_ms(&session->status, position);
            if (limit >= 0 && limit - listened < wait)
                wait = limit - listened;
            timeout = int(wait);
        }
        const int ready = console_wait(timeout, session->keys_on);
        if (ready < 0) {
            std::fprintf(stderr, "%s: cannot wait for keys and signals: %s\n", PROGRAM,
                         std::strerror(errno));
            return TUNE_BROKEN;
        }
        if (ready <= 0)
            continue;
        if ((ready & CONSOLE_READY_STOP) && signals_take(session))
            return TUNE_QUIT;
        if (session->keys_on && (ready & CONSOLE_READY_KEYS)) {
            const int end = keys_take(session);
            if (end >= 0)
                return TuneEnd(end);
        }
    }
}

TuneEnd tune_play(Session* session, const char* path)
{
    TerminalPlayback& playback = session->playback;
    const TerminalPlaybackResult result = terminal_playback_play(&playback, path);
    if (result == TERMINAL_PLAYBACK_NO_DEVICE) {
        no_sound_report();
        return TUNE_NO_SOUND;
    }
    if (result == TERMINAL_PLAYBACK_LOAD_FAILED) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", PROGRAM, path,
                     zsid_result_text(playback.load_result));
        return TUNE_FAILED;
    }
    if (result == TERMINAL_PLAYBACK_NO_THREAD) {
        std::fprintf(stderr, "%s: cannot start the streaming thread for %s\n", PROGRAM, path);
        return TUNE_FAILED;
    }
    const TuneInfo* info = engine_tune_info(playback.engine);
    std::printf("Title:     %s\nComposer:  %s\nCopyright: %s\n", info->title, info->composer,
                info->copyright);
    std::printf("Playing %s (%s)\n", path,
                session->keys_on ? "space pauses, n next, q quits, left and right arrows seek 10 s"
                                 : "Ctrl+C stops");
    std::fflush(stdout);
    const TuneEnd end = tune_run(session);
    terminal_playback_close(&playback);
    terminal_status_end(&session->status);
    return end;
}

} // namespace

int terminal_player_main(int argc, char** argv)
{
    Session session;
    if (!options_parse(argc, argv, &session.options))
        return TERMINAL_PLAYER_BAD_USAGE;

    if (!console_stops_begin()) {
        std::fprintf(stderr, "%s: cannot receive signals: %s\n", PROGRAM, std::strerror(errno));
        return TERMINAL_PLAYER_FAILED;
    }
    session.keys_wanted = terminal_keys_available(STDIN_FD);
    keys_start(&session);

    int status = TERMINAL_PLAYER_OK;
    for (const char* path : session.options.tune_paths) {
        const TuneEnd end = tune_play(&session, path);
        if (end == TUNE_FAILED)
            status = TERMINAL_PLAYER_FAILED;
        if (end == TUNE_BROKEN) {
            status = TERMINAL_PLAYER_FAILED;
            break;
        }
        if (end == TUNE_NO_SOUND) {
            status = TERMINAL_PLAYER_NO_SOUND;
            break;
        }
        if (end == TUNE_QUIT)
            break;
    }
    keys_stop(&session);
    console_stops_end();
    if (session.quit_signal)
        std::printf("Stopped (%s)\n", session.quit_signal);
    return status;
}
