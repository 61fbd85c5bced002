/*
 * Plays one tune at a time by pairing a streaming thread, which fills a looping buffer, with a
 * clock that alone gives the position; the buffer's cursor is never used for that. A start takes
 * the tune over, works out its span and shaper and runs stream_restart, and a seek halts the
 * stream and runs it again at another frame. Pause, resume and seek therefore have to change the
 * clock and the stream together. The thread renders from the tune's engine, so it must have ended
 * before the engine is moved or the tune freed.
 */
#include "app/terminal_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "engine/engine.h"

#include <chrono>

namespace {

// The seek table is built this far past the position of a tune that plays for
// ever: 30 minutes at 50 frames a second.
constexpr int64_t FOREVER_BUILD_AHEAD_FRAMES = 90000;

uint32_t clock_now(const TerminalPlayback* playback)
{
    // Every time in this record is read here, since differences between two unlike clocks would
    // mean nothing.
    return playback->clock_ms ? playback->clock_ms() : terminal_playback_steady_ms();
}

void shaper_apply(void* user, int16_t* samples, int32_t count)
{
    play_shaper_frame(static_cast<PlayShaper*>(user), samples, count);
}

// Ends the streaming thread, if one runs, and stops the buffer: its cursor stands.
void stream_halt(TerminalPlayback* playback)
{
    // The thread goes first, so that it no longer writes to the ring when the buffer stops and the
    // caller can touch the engine. The buffer is still null when the first start stops the
    // playback before opening the device.
    stream_thread_end(&playback->context);
    if (playback->buffer)
        sound_buffer_stop(playback->buffer);
}

// With no thread running and the buffer stopped: puts the engine and the shaper
// at linear_frame, refills the whole ring from the standing cursor on, and hands
// the engine to a new thread; plays the buffer unless paused.
bool stream_restart(TerminalPlayback* playback, int64_t linear_frame, bool paused)
{
    TerminalTune& tune = playback->tune;
    const int32_t samples_per_frame = tune.timeline.samples_per_frame;
    seek_table_seek(&playback->seek_table, tune.engine, linear_frame);
    // The shaper counts samples from the span's first frame, not from the tune's, so fades keep
    // their place after a seek. With a span from frame 100 and 882 samples a frame, a seek to
    // frame 150 gives 44100.
    playback->shaper.next_sample = (linear_frame - playback->span.first_frame) * samples_per_frame;

    uint32_t cursor = 0;
    sound_buffer_get_current_position(playback->buffer, &cursor, nullptr);
    StreamContext& context = playback->context;
    context.sound_buffer = playback->buffer;
    context.engine = tune.engine;
    context.samples_per_frame = samples_per_frame;
    context.buffer_bytes = SOUND_BUFFER_BYTES;
    context.write_pos = cursor;
    context.ring_full = false;
    context.frame_hook.apply = shaper_apply;
    context.frame_hook.user = &playback->shaper;
    // A cursor equal to write_pos counts as a ring that has played whole: this
    // refill writes it round once, and the old sound is gone before it is heard.
    stream_refill(context.sound_buffer, &context.write_pos, samples_per_frame, context.engine,
                  context.buffer_bytes, &context.ring_full, &context.frame_hook);
    context.start_full = context.ring_full;
    if (!stream_thread_start(&context))
        return false;
    // The new thread is already running here, so a seek made while paused has to pause it; the
    // buffer is left stopped until terminal_playback_resume plays it.
    if (paused)
        stream_thread_pause(&context);
    else
        sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
    return true;
}

uint32_t frame_ms(const TerminalPlayback* playback, int64_t linear_frame)
{
    return timeline_frame_start_ms(playback->tune.timeline, linear_frame);
}

} // namespace

uint32_t terminal_playback_steady_ms()
{
    // The steady clock does not jump when the system's time is set. Cutting it to 32 bits is fine
    // because the clock functions only take differences.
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
        // The record gets its device only together with a buffer, so the early return above can
        // take a non-null device to mean that both are there.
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
    // The last tune's thread must end and its engine be freed before the new tune is moved into
    // the same record.
    terminal_playback_stop(playback);
    if (!terminal_playback_device_open(playback)) {
        // Until the move below, the tune is still in the caller's record, so it is closed there;
        // later failures close playback->tune.
        terminal_tune_close(tune);
        return TERMINAL_PLAYBACK_NO_DEVICE;
    }
    terminal_tune_move(&playback->tune, tune);
    if (!seek_table_open(&playback->seek_table, playback->tune.raw, playback->tune.raw_size)) {
        terminal_tune_close(&playback->tune);
        return TERMINAL_PLAYBACK_NO_MEMORY;
    }
    const TuneTimeline& timeline = playback->tune.timeline;
    playback->length = length;
    playback->span = play_length_span(length, timeline.frame_count, timeline.loop_frame,
                                      timeline.samples_per_frame);
    // Stays -1 for a tune that plays for ever, as its span has no end to measure to.
    const int64_t span_frames =
        playback->span.end_frame >= 0 ? playback->span.end_frame - playback->span.first_frame : -1;
    play_shaper_init(&playback->shaper, length, span_frames, timeline.samples_per_frame);
    if (!stream_restart(playback, playback->span.first_frame, false)) {
        seek_table_close(&playback->seek_table);
        terminal_tune_close(&playback->tune);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    playback->playing = true;
    const uint32_t now = clock_now(playback);
    terminal_clock_start(&playback->clock, now);
    // terminal_clock_start puts both position and listened time at 0. The seek then moves the
    // position alone, so a span that starts 5 s into the tune shows 0:05 or its like while
    // listened time still starts at 0.
    terminal_clock_seek(&playback->clock, now, frame_ms(playback, playback->span.first_frame));
    return TERMINAL_PLAYBACK_OK;
}

void terminal_playback_pause(TerminalPlayback* playback)
{
    // clock.paused is the one pause flag for the clock, the thread and the buffer, so a repeated
    // call leaves all three alone.
    if (!playback->playing || playback->clock.paused)
        return;
    terminal_clock_pause(&playback->clock, clock_now(playback));
    stream_thread_pause(&playback->context);
    sound_buffer_stop(playback->buffer);
}

void terminal_playback_resume(TerminalPlayback* playback)
{
    if (!playback->playing || !playback->clock.paused)
        return;
    terminal_clock_resume(&playback->clock, clock_now(playback));
    stream_thread_resume(&playback->context);
    sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
}

TerminalPlaybackResult terminal_playback_seek(TerminalPlayback* playback, int64_t linear_frame)
{
    if (!playback->playing)
        return TERMINAL_PLAYBACK_OK;
    if (linear_frame < 0)
        linear_frame = 0;
    const int64_t end = playback->span.end_frame;
    // The end itself is allowed: the clock then stands at terminal_playback_end_ms, and
    // terminal_playback_ended is true at once.
    if (end >= 0 && linear_frame > end)
        linear_frame = end;
    const bool paused = playback->clock.paused;
    stream_halt(playback);
    if (!stream_restart(playback, linear_frame, paused)) {
        playback->playing = false;
        terminal_playback_stop(playback);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    // Read after the restart, so the time spent refilling the ring is not counted as position.
    // While paused, the clock sets the position against the start of the pause instead.
    terminal_clock_seek(&playback->clock, clock_now(playback), frame_ms(playback, linear_frame));
    return TERMINAL_PLAYBACK_OK;
}

TerminalPlaybackResult terminal_playback_seek_by(TerminalPlayback* playback, int64_t delta_ms)
{
    const int64_t target_ms = int64_t(terminal_playback_position_ms(playback)) + delta_ms;
    if (target_ms <= 0)
        return terminal_playback_seek(playback, 0);
    const int64_t limit_ms = int64_t(UINT32_MAX) - 60000; // well inside the 32-bit clock
    // Lands on the start of the frame that holds the target. At 50 frames a second, 10 s back from
    // 12345 ms is 2345 ms, which is frame 117, starting at 2340 ms.
    return terminal_playback_seek(
        playback, timeline_linear_frame(playback->tune.timeline,
                                        uint32_t(target_ms < limit_ms ? target_ms : limit_ms)));
}

bool terminal_playback_build(TerminalPlayback* playback, int64_t budget)
{
    if (!playback->playing)
        return false;
    int64_t goal = playback->span.end_frame;
    // With no end to build to, the goal moves on with the position, so repeated calls keep the
    // table ahead of what is heard. The budget bounds the work of each call.
    if (goal < 0)
        goal = timeline_linear_frame(playback->tune.timeline, terminal_playback_position_ms(playback)) +
               FOREVER_BUILD_AHEAD_FRAMES;
    return seek_table_build(&playback->seek_table, goal, budget);
}

void terminal_playback_stop(TerminalPlayback* playback)
{
    // Has to come before the closes below, as a running thread would still be rendering from the
    // engine they free.
    stream_halt(playback);
    playback->playing = false;
    seek_table_close(&playback->seek_table);
    terminal_tune_close(&playback->tune);
}

void terminal_playback_close(TerminalPlayback* playback)
{
    terminal_playback_stop(playback);
    if (playback->buffer)
        sound_buffer_release(playback->buffer);
    if (playback->device)
        sound_device_release(playback->device);
    // Cleared so that a later start opens the device again and a second close releases nothing
    // twice.
    playback->buffer = nullptr;
    playback->device = nullptr;
}

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback)
{
    return terminal_clock_position_ms(&playback->clock, clock_now(playback));
}

uint32_t terminal_playback_end_ms(const TerminalPlayback* playback)
{
    return playback->span.end_frame >= 0 ? frame_ms(playback, playback->span.end_frame) : UINT32_MAX;
}

bool terminal_playback_ended(const TerminalPlayback* playback)
{
    return playback->playing && terminal_playback_position_ms(playback) >= terminal_playback_end_ms(playback);
}
