// The streaming thread: one per playback, it alone renders while it exists.
//
// Each cycle reads the play cursor once and fills the space behind it with whole
// frames, rendering a frame only when it is written, so the engine advances by
// exactly the frames written. A frame is 2 * samples_per_frame bytes; with 640
// samples (1280 bytes) and the start at byte 4096 a frame regularly straddles the
// ring's end and is written as two regions, from sample (first region bytes / 2).
#include "audio/stream_thread.h"

#include "audio/sound_api.h"
#include "lib/engine/engine.h"

#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

struct StreamThread {
    std::thread thread;
};

void stream_refill(SoundBuffer* sound_buffer, uint32_t* write_pos, int32_t samples_per_frame,
                   SidEngine* engine, uint32_t buffer_bytes, bool* ring_full,
                   const StreamFrameHook* hook, const StreamFrameGate* gate)
{
    if (samples_per_frame <= 0)
        return;
    uint32_t play = 0;
    if (sound_buffer_get_current_position(sound_buffer, &play, nullptr) != SOUND_OK)
        return;
    const uint32_t frame_bytes = 2 * uint32_t(samples_per_frame);
    // Equal positions count as a whole free buffer: everything has played. Unless
    // the buffer is still full from the previous refill: the cursor stood still.
    const bool still_full = ring_full && *ring_full && play == *write_pos;
    const uint32_t free_bytes = still_full ? 0
                                : play > *write_pos ? play - *write_pos
                                                    : play + buffer_bytes - *write_pos;
    const uint32_t frames = free_bytes / frame_bytes;
    for (uint32_t frame = 0; frame < frames; frame++) {
        if (gate && gate->ready && !gate->ready(gate->user, engine))
            return;
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t bytes1 = 0;
        uint32_t bytes2 = 0;
        if (sound_buffer_lock(sound_buffer, *write_pos, frame_bytes, &region1, &bytes1, &region2,
                              &bytes2, 0) != SOUND_OK)
            return;
        int16_t* samples = engine_render_frame(engine);
        if (hook && hook->apply)
            hook->apply(hook->user, samples, samples_per_frame);
        std::memcpy(region1, samples, bytes1);
        if (region2)
            std::memcpy(region2, samples + bytes1 / 2, bytes2);
        *write_pos = (*write_pos + bytes1 + bytes2) % buffer_bytes;
        sound_buffer_unlock(sound_buffer, region1, bytes1, region2, bytes2);
        if (ring_full)
            *ring_full = *write_pos == play;
    }
}

// Streaming thread. Reads the data fields and advances write_pos; touches
// stream_state only under its lock, and never holds the lock while refilling.
void stream_thread(StreamContext* context)
{
    StreamState& state = context->stream_state;
    std::unique_lock<std::mutex> guard(state.lock);
    for (;;) {
        if (state.request == STREAM_END)
            return;
        if (state.request == STREAM_PAUSE) {
            state.changed.wait(guard, [&] { return state.request != STREAM_PAUSE; });
            continue;
        }
        state.refilling = true;
        guard.unlock();
        stream_refill(context->sound_buffer, &context->write_pos, context->samples_per_frame,
                      context->engine, context->buffer_bytes, &context->ring_full,
                      &context->frame_hook, &context->frame_gate);
        // The wait runs from the end of the refill; a pause that arrives meanwhile
        // does not shorten or restart it, so resume keeps this rhythm.
        const auto next_refill =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(STREAM_PERIOD_MS);
        guard.lock();
        state.refilling = false;
        state.changed.notify_all();
        state.changed.wait_until(guard, next_refill, [&] { return state.request == STREAM_END; });
    }
}

// Main thread, while no streaming thread exists for this context.
StreamThread* stream_thread_start(StreamContext* context)
{
    StreamState& state = context->stream_state;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.request = STREAM_RUN;
        state.refilling = false;
    }
    // A new playback starts with nothing queued, unless its first refill was the caller's.
    context->ring_full = context->start_full;
    StreamThread* handle = new (std::nothrow) StreamThread;
    if (!handle)
        return nullptr;
    try {
        handle->thread = std::thread(stream_thread, context);
    } catch (const std::system_error&) {
        delete handle;
        return nullptr;
    }
    state.thread = handle; // the handle itself is the main thread's alone
    return handle;
}

// Main thread.
void stream_thread_pause(StreamContext* context)
{
    StreamState& state = context->stream_state;
    std::unique_lock<std::mutex> guard(state.lock);
    if (state.request == STREAM_RUN)
        state.request = STREAM_PAUSE;
    state.changed.wait(guard, [&] { return !state.refilling; });
}

// Main thread.
void stream_thread_resume(StreamContext* context)
{
    StreamState& state = context->stream_state;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.request == STREAM_PAUSE)
            state.request = STREAM_RUN;
    }
    state.changed.notify_all();
}

// Main thread.
void stream_thread_end(StreamContext* context)
{
    StreamState& state = context->stream_state;
    if (!state.thread)
        return;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.request = STREAM_END;
    }
    state.changed.notify_all();
    state.thread->thread.join();
    delete state.thread;
    state.thread = nullptr;
}
