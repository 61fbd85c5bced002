// Playback control.
//
// Ownership per playback: sound_open hands out the device, the buffer and an empty
// engine; the loader hands out the raw file buffer (also when it then fails);
// sound_close takes all four back. The streaming thread borrows the buffer and the
// engine through stream_context from stream_thread_start until stream_thread_end
// has returned, so nothing it uses is released while it runs.
//
// Seeking borrows the same raw file buffer: the seek table's builder engine is
// loaded from it at the first seek of a playback (a tune nobody seeks costs
// nothing), and the table is closed in playback_release, before sound_close
// frees the tables the builder renders with. A .sid imported while it plays has
// no file buffer: until the import is done the builder is loaded from a copy of
// the frames imported so far, and then from a copy of the whole image.
//
// Message boxes have no owner window, so commands can arrive nested inside the one
// that shows a box. command_running marks Play, Stop and the end-of-program release;
// a command that arrives while it is set is ignored. Load's own dialog is not
// covered: commands given while it is up are carried out, and Load afterwards acts
// on the state as it then is.
#include "player/player.h"

#include "player/player_seam.h"
#include "lib/play_core/seek_table.h"
#include "lib/play_core/terminal_clock.h"
#include "lib/play_core/terminal_sid.h"
#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/sound_watch.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "platform/message_box.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"

#include <cstdio>
#include <string>
#include <vector>

PlayerState player_state = PLAYER_NOTHING_CHOSEN;
std::string tune_path;
std::string previous_path;
SidEngine* tune_engine = nullptr;
uint8_t* raw_buffer = nullptr;
SoundDevice* sound_device = nullptr;
SoundBuffer* sound_buffer = nullptr;
StreamContext stream_context;
StreamThread* stream_thread_handle = nullptr;
const TuneInfo* shown_tune = nullptr;
uint32_t play_start_time = 0;
uint32_t pause_start_time = 0;

namespace {

bool command_running = false;
SoundWatch device_watch; // the playing buffer's, for player_device_check
size_t raw_bytes = 0;    // the size of raw_buffer
SeekTable seek_table;    // the playing tune's; opened at its first seek

// A .sid imported while it plays: the import whose image the engine renders, until
// it is done and taken over (then null, as for a zsid file).
SidStream* tune_stream = nullptr;
// While it runs: a seek past the frames imported waits for it with its target's
// time shown; the buffer stops before it would play past the frames made and
// plays again once they are well ahead, the time standing meanwhile.
bool sid_seek_waiting = false;
uint32_t sid_seek_ms = 0;
bool sid_starved = false;
uint32_t sid_starved_ms = 0;
// The buffer stops when the time comes this near the last frame imported (two
// refill periods and a pass, with room; the time runs some 64 ms ahead of what is
// heard, which only stops it sooner) and plays again once the import is this far
// ahead.
constexpr uint32_t SID_STARVE_MS = 500;
constexpr uint32_t SID_RESUME_MS = 1000;

// Marks a command as running for its lifetime; false when one already runs.
struct CommandScope {
    bool entered;
    CommandScope() : entered(!command_running) { command_running = true; }
    ~CommandScope()
    {
        if (entered)
            command_running = false;
    }
};

// Releases what one Play opened: device, buffer, engine (loaded or not), tables and
// the raw file buffer. The display stops pointing into the tune image first, so a
// paint during a box that sound_close shows finds nothing freed.
void playback_release()
{
    shown_tune = nullptr;
    // The import writes into the engine's image until it has ended.
    terminal_sid_stream_close(tune_stream);
    tune_stream = nullptr;
    sid_seek_waiting = false;
    sid_starved = false;
    seek_table_close(&seek_table);
    raw_bytes = 0;
    sound_close(tune_engine, sound_device, sound_buffer, raw_buffer);
    tune_engine = nullptr;
    raw_buffer = nullptr;
    sound_device = nullptr;
    sound_buffer = nullptr;
}

// Ends a playback in state 1 or 2; elsewhere does nothing.
void stop_run()
{
    if (player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED)
        return;
    stream_thread_end(&stream_context);
    stream_thread_handle = nullptr;
    playback_release();
    player_state = PLAYER_STOPPED;
    redraw_request();
}

// The streaming thread's gate while a .sid is imported.
bool sid_frame_ready(void* user, SidEngine* engine)
{
    return terminal_sid_stream_ready(static_cast<const SidStream*>(user), engine);
}

// The time stands at ms of playing time (while a seek waits, or the sound waits
// for frames): the clock is set so, playing or paused.
void clock_hold(uint32_t ms)
{
    const uint32_t base = player_state == PLAYER_PAUSED ? pause_start_time : time_get_time();
    play_start_time = base - (ms + PLAY_CLOCK_HEAD_START_MS);
}

void play_run()
{
    if (player_state == PLAYER_PLAYING)
        stop_run(); // restart with a fresh read of the file
    if (player_state != PLAYER_STOPPED)
        return;
    if (!sound_open(&tune_engine, &sound_device, &sound_buffer, SOUND_BUFFER_BYTES, player_seam_window()))
        return;
    int frame_count = 0;
    int samples_per_frame = 0;
    int file_size = 0;
    const int result =
        tune_load(tune_path.c_str(), &raw_buffer, tune_engine, &frame_count, &samples_per_frame, &file_size);
    if (result != ZSID_OK) {
        playback_release();
        if (result == ZSID_BAD_MAGIC)
            message_box_show("Unknown format. \nFile might be damaged?");
        else if (result == ZSID_BAD_VERSION)
            message_box_show("Bad version of zsid-file.");
        return;
    }
    raw_bytes = size_t(file_size);
    tune_stream = tune_stream_take();
    shown_tune = engine_tune_info(tune_engine);
    stream_context.sound_buffer = sound_buffer;
    stream_context.engine = tune_engine;
    stream_context.samples_per_frame = samples_per_frame;
    stream_context.buffer_bytes = SOUND_BUFFER_BYTES;
    stream_context.write_pos = STREAM_FIRST_WRITE_POS;
    stream_context.start_full = false; // a seek before may have left it set
    stream_context.frame_gate = StreamFrameGate{};
    if (tune_stream) {
        stream_context.frame_gate = StreamFrameGate{sid_frame_ready, tune_stream};
        // The buffer has played on while the first frames were awaited: the tune
        // goes in as far ahead of its cursor as a tune loaded at once would.
        uint32_t cursor = 0;
        sound_buffer_get_current_position(sound_buffer, &cursor, nullptr);
        stream_context.write_pos = (cursor + STREAM_FIRST_WRITE_POS) % SOUND_BUFFER_BYTES;
    }
    stream_thread_handle = stream_thread_start(&stream_context);
    if (!stream_thread_handle) {
        playback_release();
        message_box_show("Failed to start the streaming thread: the tune cannot be played.");
        return;
    }
    play_start_time = time_get_time() - PLAY_CLOCK_HEAD_START_MS;
    sound_watch_begin(&device_watch, sound_buffer, time_get_time());
    redraw_request();
    player_state = PLAYER_PLAYING;
}

TuneTimeline playing_timeline()
{
    return TuneTimeline{tune_engine->frame_count, tune_engine->loop_frame, stream_context.samples_per_frame};
}

void sid_starve_check();

// In state 1 or 2, with no command running.
void seek_run(uint32_t played_ms)
{
    const bool paused = player_state == PLAYER_PAUSED;
    const TuneTimeline timeline = playing_timeline();
    const int64_t frame = timeline_linear_frame(timeline, played_ms);
    // While a .sid is imported the seek table is that of the frames imported so far.
    const bool table_ready = tune_stream ? terminal_sid_stream_seek_table(tune_stream, &seek_table, frame, 0)
                                         : seek_table.builder || seek_table_open(&seek_table, raw_buffer, raw_bytes);
    if (!tune_stream && !table_ready)
        return; // no memory for the builder: the tune plays on where it is
    stream_thread_end(&stream_context);
    stream_thread_handle = nullptr;
    sound_buffer_stop(sound_buffer); // the cursor stands from here on
    if (tune_stream) {
        sid_starved = false;
        // Past the frames imported: silent, the target's time shown, until the
        // import is done (player_stream_pass); one that waited is overtaken.
        sid_seek_waiting = !table_ready;
        if (sid_seek_waiting) {
            sid_seek_ms = timeline_frame_start_ms(timeline, frame);
            clock_hold(sid_seek_ms);
            seeked_tell();
            return;
        }
    }
    seek_table_seek(&seek_table, tune_engine, frame);
    // A cursor equal to write_pos counts as a ring that has played whole: this
    // refill writes it round once from the cursor, so the first sample heard is
    // the frame's first.
    uint32_t cursor = 0;
    sound_buffer_get_current_position(sound_buffer, &cursor, nullptr);
    stream_context.write_pos = cursor;
    stream_context.ring_full = false;
    // While a .sid is imported, only the frames ready.
    stream_refill(sound_buffer, &stream_context.write_pos, stream_context.samples_per_frame, tune_engine,
                  stream_context.buffer_bytes, &stream_context.ring_full, nullptr, &stream_context.frame_gate);
    stream_context.start_full = stream_context.ring_full;
    stream_thread_handle = stream_thread_start(&stream_context);
    if (!stream_thread_handle) {
        playback_release();
        player_state = PLAYER_STOPPED;
        redraw_request();
        message_box_show("Failed to start the streaming thread: the tune cannot be played.");
        return;
    }
    const uint32_t now = time_get_time();
    play_start_time = now - (timeline_frame_start_ms(timeline, frame) + PLAY_CLOCK_HEAD_START_MS);
    if (paused) {
        pause_start_time = now; // the time holds at the frame's start until resumed
        stream_thread_pause(&stream_context);
    } else {
        sound_buffer_play(sound_buffer, 0, 0, DSBPLAY_LOOPING);
        sound_watch_begin(&device_watch, sound_buffer, now);
    }
    // A target just before the last frame imported: the buffer stops at once.
    if (tune_stream)
        sid_starve_check();
    seeked_tell();
}

// Plays the buffer again after it stood for a .sid's import (unless paused), the
// time going on from where it stood.
void sid_starve_end()
{
    if (!sid_starved)
        return;
    sid_starved = false;
    clock_hold(sid_starved_ms);
    if (player_state == PLAYER_PLAYING) {
        sound_buffer_play(sound_buffer, 0, 0, DSBPLAY_LOOPING);
        sound_watch_begin(&device_watch, sound_buffer, time_get_time());
    }
}

// A stream that failed after its sound started: stopped, with the file and why.
void sid_failed(const std::string& why)
{
    stop_run();
    std::fprintf(stderr, "tarnwell: %s: the import stopped: %s\n", tune_text_to_terminal(tune_path).c_str(),
                 tune_text_to_terminal(why).c_str());
    message_box_show("The .sid import failed: the tune was stopped.");
}

// The import done: the whole tune is taken over (its seek table, the engine's
// loop, which keeps the tune's order for ever) and the streaming thread, ended
// meanwhile, starts again on the ring as it stands, rendering on without asking;
// a seek that waited goes ahead.
void sid_take_over()
{
    int32_t frames = 0;
    int32_t loop = 0;
    TerminalSidTune sid;
    std::vector<uint8_t> image;
    std::string why;
    const int state = terminal_sid_stream_poll(tune_stream, &frames, &loop, &sid, &image, &why);
    if (state == TERMINAL_SID_STREAM_RUNNING)
        return;
    if (state == TERMINAL_SID_STREAM_FAILED) {
        sid_failed(why);
        return;
    }
    const bool running = stream_thread_handle != nullptr;
    stream_thread_end(&stream_context);
    stream_thread_handle = nullptr;
    stream_context.frame_gate = StreamFrameGate{};
    if (!seek_table_open_image(&seek_table, image.data(), image.size())) {
        sid_failed("out of memory");
        return;
    }
    // The import has ended: what the engine renders is its own from here on.
    terminal_sid_stream_close(tune_stream);
    tune_stream = nullptr;
    tune_engine->loop_frame = seek_table.builder->loop_frame;
    sid_starve_end();
    if (sid_seek_waiting) {
        sid_seek_waiting = false;
        seek_run(sid_seek_ms);
        return;
    }
    if (!running)
        return;
    stream_context.start_full = stream_context.ring_full;
    stream_thread_handle = stream_thread_start(&stream_context);
    if (!stream_thread_handle) {
        stop_run();
        message_box_show("Failed to start the streaming thread: the tune cannot be played.");
        return;
    }
    if (player_state == PLAYER_PAUSED)
        stream_thread_pause(&stream_context);
}

// While the import runs and the sound plays: stops the buffer before it plays past
// the frames made, and plays it again once they are well ahead.
void sid_starve_check()
{
    if (sid_seek_waiting)
        return;
    const TuneTimeline timeline = playing_timeline();
    const int64_t ready = terminal_sid_stream_frames_ready(tune_stream);
    if (sid_starved) {
        if (timeline_linear_frame(timeline, sid_starved_ms + SID_RESUME_MS) <= ready)
            sid_starve_end();
        else
            clock_hold(sid_starved_ms);
        return;
    }
    if (player_state != PLAYER_PLAYING)
        return;
    const uint32_t played = player_played_ms();
    if (timeline_linear_frame(timeline, played + SID_STARVE_MS) + 1 < ready)
        return;
    sid_starved = true;
    sid_starved_ms = played;
    sound_buffer_stop(sound_buffer);
}

} // namespace

void player_stop()
{
    const CommandScope scope;
    if (scope.entered)
        stop_run();
}

void player_play()
{
    const CommandScope scope;
    if (scope.entered)
        play_run();
}

void player_pause()
{
    if (command_running)
        return;
    if (player_state == PLAYER_PLAYING) {
        pause_start_time = time_get_time();
        stream_thread_pause(&stream_context);
        sound_buffer_stop(sound_buffer);
        player_state = PLAYER_PAUSED;
    } else if (player_state == PLAYER_PAUSED) {
        // The paused interval does not count as playing time (mod 2^32).
        play_start_time += time_get_time() - pause_start_time;
        stream_thread_resume(&stream_context);
        // A buffer that stands for a .sid's import plays once the frames are there.
        if (!sid_seek_waiting && !sid_starved)
            sound_buffer_play(sound_buffer, 0, 0, DSBPLAY_LOOPING);
        player_state = PLAYER_PLAYING;
    }
}

void player_load()
{
    if (command_running)
        return;
    previous_path = tune_path;
    std::string chosen = tune_path;
    if (!open_dialog_run(tune_path, &chosen))
        return; // cancelled: tune_path was never written
    // Compared with the chosen file as it is now: a Load carried out while this
    // dialog was up may have changed it.
    if (chosen == tune_path)
        return;
    const CommandScope scope; // no command runs beneath a Load: it returned at once otherwise
    tune_path = chosen;
    stop_run();
    player_state = PLAYER_STOPPED;
    play_run();
}

void player_open(const std::string& path)
{
    if (command_running)
        return;
    const CommandScope scope;
    if (path != tune_path) {
        tune_path = path;
        stop_run();
        player_state = PLAYER_STOPPED;
    }
    play_run();
}

uint32_t player_played_ms()
{
    uint32_t clock_ms = 0;
    if (player_state == PLAYER_PLAYING)
        clock_ms = time_get_time() - play_start_time;
    else if (player_state == PLAYER_PAUSED)
        clock_ms = pause_start_time - play_start_time;
    return clock_ms > PLAY_CLOCK_HEAD_START_MS ? clock_ms - PLAY_CLOCK_HEAD_START_MS : 0;
}

void player_seek(uint32_t played_ms)
{
    if (command_running || (player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED))
        return;
    const CommandScope scope; // a box a failed seek shows runs no command beneath it
    seek_run(played_ms);
}

void player_seek_by(int64_t delta_ms)
{
    const int64_t target = int64_t(player_played_ms()) + delta_ms;
    // Well inside the 32-bit clock, whose differences wrap.
    const int64_t limit = int64_t(UINT32_MAX) - 60000;
    player_seek(uint32_t(target <= 0 ? 0 : target < limit ? target : limit));
}

void player_device_check()
{
    if (command_running || (player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED))
        return;
    // A buffer stopped for a .sid's import stands still as a paused one does.
    const bool sounding = player_state == PLAYER_PLAYING && !sid_seek_waiting && !sid_starved;
    if (!sound_watch_lost(&device_watch, sound_buffer, sounding, time_get_time()))
        return;
    {
        const CommandScope scope;
        stop_run();
    }
    // Shown once stopped: Play, while the box is up, tries the device again.
    message_box_show("The sound device has gone: the tune was stopped.");
}

void player_stream_pass()
{
    if (command_running || !tune_stream || (player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED))
        return;
    const CommandScope scope; // the box of a failure runs no command beneath it
    sid_take_over();
    if (tune_stream && sid_seek_waiting)
        clock_hold(sid_seek_ms);
    else if (tune_stream)
        sid_starve_check();
}

void player_release_at_exit()
{
    const CommandScope scope;
    if (!scope.entered || (player_state != PLAYER_PLAYING && player_state != PLAYER_PAUSED))
        return;
    stream_thread_end(&stream_context);
    stream_thread_handle = nullptr;
    playback_release();
    player_state = PLAYER_STOPPED;
}
