#include "terminal/terminal_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "lib/engine/engine.h"

#include <chrono>
#include <string>
#include <vector>
#include <thread>

namespace {

// The seek table is built this far past the position of a tune that plays for
// ever: 30 minutes at 50 frames a second.
constexpr int64_t FOREVER_BUILD_AHEAD_FRAMES = 90000;
// How often the end is looked at while a seek waits for a .sid's import, and
// while the import runs.
constexpr int64_t SID_SEEK_POLL_MS = 20;
constexpr int64_t SID_POLL_MS = 50;
// The buffer stops when what is heard comes this near the last frame imported (a
// refill period and a poll, with room), and plays again once the import is this
// far ahead.
constexpr int64_t SID_STARVE_MS = 500;
constexpr int64_t SID_RESUME_MS = 1000;

constexpr int64_t BYTES_PER_SECOND = int64_t(SAMPLE_RATE) * 2;
// A tune queued after another is written from the old span's end on only while the
// cursor is at least this far before that end (50 ms): the refill reads the cursor
// once, and must find it still before the first byte it writes.
constexpr int64_t FOLLOW_MARGIN_BYTES = BYTES_PER_SECOND / 20;
// How often a wait on the cursor looks again, and how long past the time the sound
// should take it goes on waiting for a cursor that does not move.
constexpr int WAIT_STEP_MS = 5;
constexpr int64_t WAIT_SLACK_MS = 1000;

int64_t bytes_to_ms(int64_t bytes)
{
    return bytes * 1000 / BYTES_PER_SECOND;
}

uint32_t clock_now(const TerminalPlayback* playback)
{
    return playback->clock_ms ? playback->clock_ms() : terminal_playback_steady_ms();
}

void shaper_apply(void* user, int16_t* samples, int32_t count)
{
    play_shaper_frame(static_cast<PlayShaper*>(user), samples, count);
}

// The streaming thread's gate while a .sid's import runs.
bool sid_frame_ready(void* user, SidEngine* engine)
{
    return terminal_sid_stream_ready(static_cast<const SidStream*>(user), engine);
}

// Ends the streaming thread, if one runs, and stops the buffer: its cursor stands.
void stream_halt(TerminalPlayback* playback)
{
    stream_thread_end(&playback->context);
    if (playback->buffer)
        sound_buffer_stop(playback->buffer);
}

bool output_lost(SoundBuffer* buffer)
{
    uint32_t status = 0;
    return buffer && sound_buffer_get_status(buffer, &status) == SOUND_OK &&
           (status & DSBSTATUS_BUFFERLOST) != 0;
}

// Waits, polling the cursor, until the heard position reaches heard_bytes; gives
// up when the device is lost or the sound should long have played.
void heard_wait(TerminalPlayback* playback, int64_t heard_bytes)
{
    terminal_playback_poll(playback);
    const int64_t limit_ms = bytes_to_ms(heard_bytes - playback->heard_bytes) + WAIT_SLACK_MS;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (playback->heard_bytes < heard_bytes && !output_lost(playback->buffer) &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_STEP_MS));
        terminal_playback_poll(playback);
    }
}

// Where the tune before the one being started left the ring: a stream that runs on
// after the end of a whole queued span, its thread ended.
struct StreamTail {
    bool follows = false; // the old span's end lies ahead of the cursor
    uint32_t cursor = 0;  // the cursor when the thread had ended
    int64_t bytes = 0;    // from there to the old span's end
};

// With the old tune's thread ended and its buffer playing: where its span ends,
// from the write position and the shaper's count of what was written (the ring
// ahead of the cursor is queued sound up to write_pos; a thread that has written
// right up to the cursor has queued the whole ring).
StreamTail stream_tail(TerminalPlayback* playback)
{
    StreamTail tail;
    const PlayShaper& shaper = playback->shaper;
    if (shaper.total_samples < 0 || shaper.next_sample < shaper.total_samples)
        return tail;
    if (sound_buffer_get_current_position(playback->buffer, &tail.cursor, nullptr) != SOUND_OK)
        return tail;
    uint32_t queued = (playback->context.write_pos + SOUND_BUFFER_BYTES - tail.cursor) % SOUND_BUFFER_BYTES;
    if (queued == 0)
        queued = SOUND_BUFFER_BYTES;
    tail.bytes = int64_t(queued) - 2 * (shaper.next_sample - shaper.total_samples);
    tail.follows = tail.bytes > 0;
    return tail;
}

// With no thread running: puts the engine and the shaper at linear_frame, refills
// the whole ring from the cursor on, and hands the engine to a new thread; plays
// the buffer unless paused. The buffer is stopped, so the cursor stands; or, with
// a tail, it plays the old tune's last samples, and the new ones are written right
// after them when there is still time, or after they have played otherwise.
bool stream_restart(TerminalPlayback* playback, int64_t linear_frame, bool paused,
                    const StreamTail* tail = nullptr)
{
    TerminalTune& tune = playback->tune;
    const int32_t samples_per_frame = tune.timeline.samples_per_frame;
    // While a .sid is imported the table is that of the frames imported so far,
    // opened at the first seek (none at the start: the engine is at frame 0).
    if (playback->seek_table.builder)
        seek_table_seek(&playback->seek_table, tune.engine, linear_frame);
    playback->shaper.next_sample = (linear_frame - playback->span.first_frame) * samples_per_frame;
    const int64_t start_bytes = 2 * playback->shaper.next_sample;

    uint32_t cursor = 0;
    sound_buffer_get_current_position(playback->buffer, &cursor, nullptr);
    uint32_t write_pos = cursor;
    playback->clock_waiting = false;
    int64_t ahead = 0; // bytes of the old tune still to play before the new one
    if (tail && tail->follows) {
        const int64_t moved = (cursor + SOUND_BUFFER_BYTES - tail->cursor) % SOUND_BUFFER_BYTES;
        if (moved + FOLLOW_MARGIN_BYTES <= tail->bytes) {
            ahead = tail->bytes - moved;
            write_pos = uint32_t((cursor + ahead) % SOUND_BUFFER_BYTES);
        } else {
            // Too near: let the old tune end, then begin from the standing cursor.
            playback->heard_cursor = cursor;
            playback->heard_bytes = moved - tail->bytes;
            heard_wait(playback, 0);
            sound_buffer_stop(playback->buffer);
            sound_buffer_get_current_position(playback->buffer, &cursor, nullptr);
            write_pos = cursor;
        }
    } else if (tail) {
        sound_buffer_stop(playback->buffer);
        sound_buffer_get_current_position(playback->buffer, &cursor, nullptr);
        write_pos = cursor;
    }
    playback->heard_cursor = cursor;
    playback->heard_bytes = start_bytes - ahead;
    playback->clock_waiting = ahead > 0;

    StreamContext& context = playback->context;
    context.sound_buffer = playback->buffer;
    context.engine = tune.engine;
    context.samples_per_frame = samples_per_frame;
    context.buffer_bytes = SOUND_BUFFER_BYTES;
    context.write_pos = write_pos;
    context.ring_full = false;
    context.frame_hook.apply = shaper_apply;
    context.frame_hook.user = &playback->shaper;
    // A cursor equal to write_pos counts as a ring that has played whole: this
    // refill writes it round once, and the old sound is gone before it is heard.
    // Written from the old span's end, it fills up to the cursor, where the old
    // tune's queued samples begin.
    context.frame_gate = StreamFrameGate{};
    if (playback->sid_importing) {
        context.frame_gate.ready = sid_frame_ready;
        context.frame_gate.user = tune.stream;
    }
    stream_refill(context.sound_buffer, &context.write_pos, samples_per_frame, context.engine,
                  context.buffer_bytes, &context.ring_full, &context.frame_hook, &context.frame_gate);
    context.start_full = context.ring_full;
    if (!stream_thread_start(&context))
        return false;
    if (paused)
        stream_thread_pause(&context);
    else
        sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
    sound_watch_begin(&playback->watch, playback->buffer, clock_now(playback));
    return true;
}

// Lets the buffer and the device go (either may be missing).
void device_release(TerminalPlayback* playback)
{
    if (playback->buffer)
        sound_buffer_release(playback->buffer);
    if (playback->device)
        sound_device_release(playback->device);
    playback->buffer = nullptr;
    playback->device = nullptr;
}

uint32_t frame_ms(const TerminalPlayback* playback, int64_t linear_frame)
{
    return timeline_frame_start_ms(playback->tune.timeline, linear_frame);
}

// The span's end and the shaper's length from the tune's timeline.
void span_set(TerminalPlayback* playback)
{
    const TuneTimeline& timeline = playback->tune.timeline;
    const int64_t first = playback->span.first_frame;
    playback->span = play_length_span(playback->length, timeline.frame_count, timeline.loop_frame,
                                      timeline.samples_per_frame);
    playback->span.first_frame = first;
    playback->shaper.total_samples = playback->span.end_frame >= 0
                                         ? (playback->span.end_frame - first) * timeline.samples_per_frame
                                         : -1;
}

// The buffer plays again after a stop for want of frames (unless paused), the
// position going on from where it held.
void sid_starve_end(TerminalPlayback* playback)
{
    if (!playback->sid_starved)
        return;
    playback->sid_starved = false;
    terminal_clock_seek(&playback->clock, clock_now(playback), playback->sid_starved_ms);
    if (!playback->clock.paused && playback->buffer) {
        sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
        sound_watch_begin(&playback->watch, playback->buffer, clock_now(playback));
    }
}

// While the import runs: stops the buffer before it plays past the frames made,
// and plays it again once they are well ahead.
void sid_starve_check(TerminalPlayback* playback)
{
    if (!playback->playing || !playback->sid_importing || playback->sid_seek_frame >= 0 ||
        playback->clock_waiting || !playback->buffer)
        return;
    terminal_playback_poll(playback);
    const int64_t frame_bytes = 2 * int64_t(playback->tune.timeline.samples_per_frame);
    const int64_t heard = playback->span.first_frame + (playback->heard_bytes > 0 ? playback->heard_bytes / frame_bytes : 0);
    const int64_t ready = terminal_sid_stream_frames_ready(playback->tune.stream);
    const int64_t frames_per_second = BYTES_PER_SECOND / frame_bytes;
    if (!playback->sid_starved && heard + SID_STARVE_MS * frames_per_second / 1000 + 1 >= ready) {
        // The position as it runs, taken before it stands at sid_starved_ms.
        playback->sid_starved_ms = terminal_playback_position_ms(playback);
        playback->sid_starved = true;
        sound_buffer_stop(playback->buffer);
    } else if (playback->sid_starved && heard + SID_RESUME_MS * frames_per_second / 1000 <= ready) {
        sid_starve_end(playback);
    }
}

// Once the import of a .sid that plays while it is imported has ended: done, the
// whole tune is taken over (its frames and loop for the span and the status line,
// its seek table, the engine's loop) and the streaming thread, ended meanwhile,
// starts again on the ring as it stands, rendering on without asking; a seek that
// waited goes ahead. Failed, the tune has ended where its frames ran out.
void sid_take_over(TerminalPlayback* playback)
{
    if (!playback->playing || !playback->sid_importing)
        return;
    TerminalTune& tune = playback->tune;
    int32_t frames = 0;
    int32_t loop = 0;
    TerminalSidTune sid;
    std::vector<uint8_t> image;
    std::string why;
    const int state = terminal_sid_stream_poll(tune.stream, &frames, &loop, &sid, &image, &why);
    if (state == TERMINAL_SID_STREAM_RUNNING)
        return;
    StreamContext& context = playback->context;
    const bool running = context.stream_state.thread != nullptr;
    stream_thread_end(&context);
    playback->sid_importing = false;
    context.frame_gate = StreamFrameGate{};
    if (state == TERMINAL_SID_STREAM_FAILED ||
        !seek_table_open_image(&playback->seek_table, image.data(), image.size())) {
        playback->sid_starved = false;
        playback->sid_failed = true;
        return;
    }
    sid_starve_end(playback);
    // The image's own loop, which keeps the tune's order for ever; the builder
    // renders the mix the tune started with.
    tune.engine->loop_frame = playback->seek_table.builder->loop_frame;
    playback->seek_table.builder->mute = playback->sid_start_mute;
    tune.timeline.frame_count = frames;
    tune.timeline.loop_frame = loop;
    tune.lost = sid.lost;
    playback->sid_lost_told = sid.lost.empty();
    span_set(playback);
    const bool paused = playback->clock.paused;
    if (playback->sid_seek_frame >= 0) {
        const int64_t frame = playback->sid_seek_frame;
        playback->sid_seek_frame = -1;
        if (!stream_restart(playback, frame, paused)) {
            playback->sid_failed = true;
            return;
        }
        terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, frame));
        return;
    }
    if (!running)
        return;
    // The ring as the thread left it: what it queued stays, and it goes on from there.
    context.start_full = context.ring_full;
    if (!stream_thread_start(&context)) {
        playback->sid_failed = true;
        return;
    }
    if (paused)
        stream_thread_pause(&context);
}

} // namespace

uint32_t terminal_playback_steady_ms()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool terminal_playback_device_open(TerminalPlayback* playback)
{
    if (playback->device)
        return true;
    SoundDevice* device = nullptr;
    if (sound_device_create(&device) != SOUND_OK)
        return false;
    sound_device_set_cooperative_level(device, nullptr, DSSCL_NORMAL);
    // The desktop's buffer description.
    SoundFormat format;
    SoundBufferDesc desc;
    sound_buffer_desc_fill(&desc, &format, SOUND_BUFFER_BYTES);
    SoundBuffer* buffer = nullptr;
    if (sound_device_create_buffer(device, &desc, &buffer) != SOUND_OK) {
        sound_device_release(device);
        return false;
    }
    playback->device = device;
    playback->buffer = buffer;
    return true;
}

TerminalPlaybackResult terminal_playback_start(TerminalPlayback* playback, TerminalTune* tune,
                                               const PlayLength& length)
{
    // A tune that has ended plays its last samples on while the next is set up.
    StreamTail tail;
    const bool after_end =
        playback->playing && !playback->clock.paused && terminal_playback_ended(playback);
    if (after_end) {
        stream_thread_end(&playback->context);
        tail = stream_tail(playback);
        playback->playing = false;
        seek_table_close(&playback->seek_table);
        terminal_tune_close(&playback->tune);
    } else {
        terminal_playback_stop(playback);
    }
    if (!terminal_playback_device_open(playback)) {
        terminal_tune_close(tune);
        return TERMINAL_PLAYBACK_NO_DEVICE;
    }
    terminal_tune_move(&playback->tune, tune);
    playback->sid_importing = playback->tune.stream != nullptr;
    playback->sid_seek_frame = -1;
    playback->sid_failed = false;
    playback->sid_lost_told = true;
    playback->sid_starved = false;
    if (!playback->sid_importing &&
        !seek_table_open(&playback->seek_table, playback->tune.raw, playback->tune.raw_size)) {
        stream_halt(playback);
        terminal_tune_close(&playback->tune);
        return TERMINAL_PLAYBACK_NO_MEMORY;
    }
    // The builder renders the mix the tune starts with, so that the state a seek
    // restores is the state a render straight through would have.
    playback->tune.engine->mute = playback->mute;
    playback->sid_start_mute = playback->mute;
    if (playback->seek_table.builder) // a .sid being imported gets its table once done
        playback->seek_table.builder->mute = playback->mute;
    const TuneTimeline& timeline = playback->tune.timeline;
    playback->length = length;
    playback->span = play_length_span(length, timeline.frame_count, timeline.loop_frame,
                                      timeline.samples_per_frame);
    const int64_t span_frames =
        playback->span.end_frame >= 0 ? playback->span.end_frame - playback->span.first_frame : -1;
    play_shaper_init(&playback->shaper, length, span_frames, timeline.samples_per_frame);
    if (!stream_restart(playback, playback->span.first_frame, false, after_end ? &tail : nullptr)) {
        stream_halt(playback);
        seek_table_close(&playback->seek_table);
        terminal_tune_close(&playback->tune);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    playback->playing = true;
    const uint32_t now = clock_now(playback);
    terminal_clock_start(&playback->clock, now);
    terminal_clock_seek(&playback->clock, now, frame_ms(playback, playback->span.first_frame));
    sid_take_over(playback); // an import already done
    return TERMINAL_PLAYBACK_OK;
}

void terminal_playback_pause(TerminalPlayback* playback)
{
    if (!playback->playing || playback->clock.paused)
        return;
    terminal_clock_pause(&playback->clock, clock_now(playback));
    stream_thread_pause(&playback->context);
    if (playback->buffer) // none while a device that has gone is opened again
        sound_buffer_stop(playback->buffer);
}

void terminal_playback_resume(TerminalPlayback* playback)
{
    if (!playback->playing || !playback->clock.paused)
        return;
    terminal_clock_resume(&playback->clock, clock_now(playback));
    stream_thread_resume(&playback->context);
    if (playback->buffer && playback->sid_seek_frame < 0 && !playback->sid_starved)
        sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
}

TerminalPlaybackResult terminal_playback_seek(TerminalPlayback* playback, int64_t linear_frame)
{
    if (!playback->playing)
        return TERMINAL_PLAYBACK_OK;
    if (linear_frame < 0)
        linear_frame = 0;
    const int64_t end = playback->span.end_frame;
    if (end >= 0 && linear_frame > end)
        linear_frame = end;
    const bool paused = playback->clock.paused;
    stream_halt(playback);
    playback->clock_waiting = false;
    if (playback->sid_importing) {
        playback->sid_starved = false;
        if (!terminal_sid_stream_seek_table(playback->tune.stream, &playback->seek_table, linear_frame,
                                            playback->sid_start_mute)) {
            // Past the frames imported: silent until the import is done; the
            // position shows the target meanwhile.
            playback->sid_seek_frame = linear_frame;
            terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, linear_frame));
            return TERMINAL_PLAYBACK_OK;
        }
        playback->sid_seek_frame = -1; // one that waited is overtaken
    }
    if (!stream_restart(playback, linear_frame, paused)) {
        playback->playing = false;
        terminal_playback_stop(playback);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, linear_frame));
    // A target just before the last frame imported: the buffer stops at once.
    sid_starve_check(playback);
    return TERMINAL_PLAYBACK_OK;
}

TerminalPlaybackResult terminal_playback_mix_set(TerminalPlayback* playback, double gain_db, uint8_t mute)
{
    playback->length.gain_db = gain_db;
    playback->mute = mute;
    if (!playback->playing)
        return TERMINAL_PLAYBACK_OK;
    const int64_t frame = timeline_linear_frame(playback->tune.timeline, terminal_playback_position_ms(playback));
    // The thread ended, the engine and the shaper are this thread's until the seek
    // starts a new one.
    stream_halt(playback);
    playback->shaper.gain = play_gain_factor(gain_db);
    playback->tune.engine->mute = mute;
    return terminal_playback_seek(playback, frame);
}

TerminalPlaybackResult terminal_playback_seek_by(TerminalPlayback* playback, int64_t delta_ms)
{
    const int64_t target_ms = int64_t(terminal_playback_position_ms(playback)) + delta_ms;
    if (target_ms <= 0)
        return terminal_playback_seek(playback, 0);
    const int64_t limit_ms = int64_t(UINT32_MAX) - 60000; // well inside the 32-bit clock
    return terminal_playback_seek(
        playback, timeline_linear_frame(playback->tune.timeline,
                                        uint32_t(target_ms < limit_ms ? target_ms : limit_ms)));
}

bool terminal_playback_build(TerminalPlayback* playback, int64_t budget)
{
    sid_take_over(playback);
    if (!playback->playing || playback->sid_importing)
        return false;
    int64_t goal = playback->span.end_frame;
    if (goal < 0)
        goal = timeline_linear_frame(playback->tune.timeline, terminal_playback_position_ms(playback)) +
               FOREVER_BUILD_AHEAD_FRAMES;
    return seek_table_build(&playback->seek_table, goal, budget);
}

void terminal_playback_stop(TerminalPlayback* playback)
{
    stream_halt(playback);
    playback->playing = false;
    seek_table_close(&playback->seek_table);
    terminal_tune_close(&playback->tune);
}

void terminal_playback_close(TerminalPlayback* playback)
{
    terminal_playback_stop(playback);
    device_release(playback);
}

void terminal_playback_poll(TerminalPlayback* playback)
{
    uint32_t cursor = 0;
    if (!playback->buffer ||
        sound_buffer_get_current_position(playback->buffer, &cursor, nullptr) != SOUND_OK)
        return;
    playback->heard_bytes += (cursor + SOUND_BUFFER_BYTES - playback->heard_cursor) % SOUND_BUFFER_BYTES;
    playback->heard_cursor = cursor;
    if (playback->clock_waiting && playback->heard_bytes >= 0) {
        // The first sample has just played: the clock runs from there.
        playback->clock_waiting = false;
        terminal_clock_seek(&playback->clock, clock_now(playback),
                            frame_ms(playback, playback->span.first_frame) +
                                uint32_t(bytes_to_ms(playback->heard_bytes)));
    }
}

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback)
{
    if (playback->sid_seek_frame >= 0)
        return frame_ms(playback, playback->sid_seek_frame);
    if (playback->sid_starved)
        return playback->sid_starved_ms;
    if (playback->clock_waiting)
        return frame_ms(playback, playback->span.first_frame);
    return terminal_clock_position_ms(&playback->clock, clock_now(playback));
}

uint32_t terminal_playback_end_ms(const TerminalPlayback* playback)
{
    return playback->span.end_frame >= 0 ? frame_ms(playback, playback->span.end_frame) : UINT32_MAX;
}

int64_t terminal_playback_ms_to_end(TerminalPlayback* playback)
{
    sid_take_over(playback);
    if (playback->playing && playback->sid_failed)
        return 0;
    sid_starve_check(playback);
    // A seek that waits for the import: soon looked at again.
    if (playback->playing && playback->sid_seek_frame >= 0)
        return SID_SEEK_POLL_MS;
    // Stopped for want of frames, the end stands still.
    if (playback->playing && playback->sid_starved)
        return SID_POLL_MS;
    if (!playback->playing || playback->shaper.total_samples < 0)
        return playback->playing && playback->sid_importing ? SID_POLL_MS : -1;
    terminal_playback_poll(playback);
    const int64_t left = 2 * playback->shaper.total_samples - playback->heard_bytes;
    // Rounded up: ended means no more than the handover stretch is left.
    const int64_t ms = bytes_to_ms(left + BYTES_PER_SECOND / 1000 - 1) - TERMINAL_PLAYBACK_HANDOVER_MS;
    if (playback->sid_importing && ms > SID_POLL_MS)
        return SID_POLL_MS;
    return ms > 0 ? ms : 0;
}

bool terminal_playback_ended(TerminalPlayback* playback)
{
    return terminal_playback_ms_to_end(playback) == 0;
}

uint64_t terminal_playback_clipped(TerminalPlayback* playback)
{
    // The thread writes only silence after the span's end, and counts nothing
    // there; its last count came before a refill's end, which the lock orders.
    std::lock_guard<std::mutex> guard(playback->context.stream_state.lock);
    return playback->shaper.clipped;
}

void terminal_playback_wait_first(TerminalPlayback* playback)
{
    if (playback->clock_waiting)
        heard_wait(playback, 0);
}

void terminal_playback_drain(TerminalPlayback* playback)
{
    if (!terminal_playback_ended(playback) || playback->clock.paused)
        return;
    heard_wait(playback, 2 * playback->shaper.total_samples +
                             TERMINAL_PLAYBACK_DRAIN_MS * BYTES_PER_SECOND / 1000);
}

bool terminal_playback_lost(TerminalPlayback* playback)
{
    // A buffer stopped for a .sid's import (a seek that waits, frames not yet
    // made) stands still as a paused one does.
    const bool sounding = playback->playing && !playback->clock.paused && !playback->sid_starved &&
                          playback->sid_seek_frame < 0;
    return sound_watch_lost(&playback->watch, playback->buffer, sounding, clock_now(playback));
}

TerminalPlaybackResult terminal_playback_reopen(TerminalPlayback* playback)
{
    if (!playback->playing)
        return TERMINAL_PLAYBACK_NO_DEVICE;
    stream_thread_end(&playback->context);
    terminal_playback_poll(playback); // where the cursor stood still
    device_release(playback);
    if (!terminal_playback_device_open(playback))
        return TERMINAL_PLAYBACK_NO_DEVICE;
    if (playback->sid_importing && playback->sid_seek_frame >= 0)
        return TERMINAL_PLAYBACK_OK; // the waiting seek starts it on the new device
    // The frame at the cursor when the device went (its cursor stood from then on).
    const int64_t frame_bytes = 2 * int64_t(playback->tune.timeline.samples_per_frame);
    int64_t frame = playback->span.first_frame +
                    (playback->heard_bytes > 0 ? playback->heard_bytes / frame_bytes : 0);
    if (playback->span.end_frame >= 0 && frame > playback->span.end_frame)
        frame = playback->span.end_frame;
    if (playback->sid_importing) {
        // The engine has moved on past what was heard: the new device starts there
        // once the import is done and the seek table is built.
        playback->sid_seek_frame = frame;
        terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, frame));
        return TERMINAL_PLAYBACK_OK;
    }
    if (!stream_restart(playback, frame, playback->clock.paused)) {
        playback->playing = false;
        terminal_playback_stop(playback);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, frame));
    return TERMINAL_PLAYBACK_OK;
}
