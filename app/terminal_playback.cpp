#include "app/terminal_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "engine/engine.h"
#include "tune/zsid.h"

#include <chrono>
#include <cstdlib>

namespace {

uint32_t clock_now(const TerminalPlayback* playback)
{
    return playback->clock_ms ? playback->clock_ms() : terminal_playback_steady_ms();
}

// Closes the device with the engine and everything opened since sound_open; the
// raw file bytes stay unless raw_too.
void device_close(TerminalPlayback* playback, bool raw_too)
{
    sound_close(playback->engine, playback->device, playback->buffer, raw_too ? playback->raw : nullptr);
    playback->engine = nullptr;
    playback->device = nullptr;
    playback->buffer = nullptr;
    if (raw_too) {
        playback->raw = nullptr;
        playback->file_size = 0;
    }
}

// Hands the engine to a new streaming thread that writes from byte 4096 on.
bool thread_start(TerminalPlayback* playback)
{
    StreamContext& context = playback->context;
    context.sound_buffer = playback->buffer;
    context.engine = playback->engine;
    context.samples_per_frame = playback->timeline.samples_per_frame;
    context.buffer_bytes = SOUND_BUFFER_BYTES;
    context.write_pos = STREAM_FIRST_WRITE_POS;
    return stream_thread_start(&context) != nullptr;
}

} // namespace

uint32_t terminal_playback_steady_ms()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TerminalPlaybackResult terminal_playback_play(TerminalPlayback* playback, const char* path)
{
    terminal_playback_close(playback);
    playback->path = path;
    playback->load_result = ZSID_OK;
    if (!sound_open(&playback->engine, &playback->device, &playback->buffer, SOUND_BUFFER_BYTES, nullptr))
        return TERMINAL_PLAYBACK_NO_DEVICE;
    int frame_count = 0;
    int samples_per_frame = 0;
    const int result = zsid_load_file(path, &playback->raw, playback->engine, &frame_count,
                                      &samples_per_frame, &playback->file_size);
    if (result != ZSID_OK) {
        playback->load_result = result;
        device_close(playback, true);
        return TERMINAL_PLAYBACK_LOAD_FAILED;
    }
    playback->timeline.frame_count = frame_count;
    playback->timeline.loop_frame = playback->engine->loop_frame;
    playback->timeline.samples_per_frame = samples_per_frame;
    if (!thread_start(playback)) {
        device_close(playback, true);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    playback->playing = true;
    terminal_clock_start(&playback->clock, clock_now(playback));
    return TERMINAL_PLAYBACK_OK;
}

void terminal_playback_pause(TerminalPlayback* playback)
{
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
    const bool paused = playback->clock.paused;
    stream_thread_end(&playback->context);
    device_close(playback, false);
    playback->playing = false;

    if (!sound_open(&playback->engine, &playback->device, &playback->buffer, SOUND_BUFFER_BYTES, nullptr)) {
        std::free(playback->raw);
        playback->raw = nullptr;
        playback->file_size = 0;
        return TERMINAL_PLAYBACK_NO_DEVICE;
    }
    // sound_open starts the buffer at once. It stands still while the engine
    // catches up: playing on, its cursor would pass byte 4096, where the first
    // frame goes, during a long render, and the listener would hear the ring's
    // silence go round once more before the tune.
    sound_buffer_stop(playback->buffer);
    int frame_count = 0;
    int samples_per_frame = 0;
    const int result = zsid_open(playback->engine, playback->raw, size_t(playback->file_size),
                                 &frame_count, &samples_per_frame);
    if (result != ZSID_OK) {
        playback->load_result = result;
        device_close(playback, true);
        return TERMINAL_PLAYBACK_LOAD_FAILED;
    }
    for (int64_t frame = 0; frame < linear_frame; ++frame)
        engine_render_frame(playback->engine);
    if (!thread_start(playback)) {
        device_close(playback, true);
        return TERMINAL_PLAYBACK_NO_THREAD;
    }
    playback->playing = true;
    // Paused, the thread is parked at once, before or after its first refill;
    // resume brings the refill that is due, then plays the buffer.
    if (paused)
        stream_thread_pause(&playback->context);
    else
        sound_buffer_play(playback->buffer, 0, 0, DSBPLAY_LOOPING);
    terminal_clock_seek(&playback->clock, clock_now(playback),
                        timeline_frame_start_ms(playback->timeline, linear_frame));
    return TERMINAL_PLAYBACK_OK;
}

TerminalPlaybackResult terminal_playback_seek_by(TerminalPlayback* playback, int64_t delta_ms)
{
    const int64_t target_ms = int64_t(terminal_playback_position_ms(playback)) + delta_ms;
    if (target_ms <= 0)
        return terminal_playback_seek(playback, 0);
    const int64_t limit_ms = int64_t(UINT32_MAX) - 60000; // well inside the 32-bit clock
    return terminal_playback_seek(
        playback, timeline_linear_frame(playback->timeline, uint32_t(target_ms < limit_ms ? target_ms : limit_ms)));
}

void terminal_playback_close(TerminalPlayback* playback)
{
    if (!playback->playing)
        return;
    stream_thread_end(&playback->context);
    device_close(playback, true);
    playback->playing = false;
}

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback)
{
    return terminal_clock_position_ms(&playback->clock, clock_now(playback));
}

uint32_t terminal_playback_listened_ms(const TerminalPlayback* playback)
{
    return terminal_clock_listened_ms(&playback->clock, clock_now(playback));
}
