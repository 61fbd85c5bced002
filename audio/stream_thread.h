// The streaming thread: keeps the looping sound buffer filled from the engine.
//
// Every 200 ms, counted from the end of the previous refill, the thread reads the
// play cursor once and renders and writes as many whole frames as fit between
// write_pos and the cursor, so the buffer runs about its own length ahead of what
// is heard. Pause parks it between refills; end cuts a wait short and joins it.
//
// Threads: the main thread fills the StreamContext before stream_thread_start and
// calls the four control operations; while the thread exists only the thread reads
// the data fields and advances write_pos, and stream_state is the one field both
// use, always under its mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct SidEngine;
struct SoundBuffer;
struct StreamThread; // a running streaming thread; null when none

enum StreamRequest : uint8_t {
    STREAM_RUN = 0,
    STREAM_PAUSE = 1,
    STREAM_END = 2,
};

// Thread control, owned by the four control operations.
struct StreamState {
    std::mutex lock;
    std::condition_variable changed; // request changed, or a refill finished
    StreamRequest request = STREAM_RUN;
    bool refilling = false;          // a refill is running
    StreamThread* thread = nullptr;  // the running thread; main thread only
};

// Something a player does to each frame between the engine and the ring (a fade,
// a gain): called by the refill with the engine's own frame buffer, which it may
// change in place. Runs on whatever thread refills; it must not allocate or block.
struct StreamFrameHook {
    void (*apply)(void* user, int16_t* samples, int32_t count) = nullptr;
    void* user = nullptr;
};

// Whether the engine's next frame may be rendered yet, for a tune whose frames are
// still being made while it plays (lib/import/sid_stream.h): when it says no, the
// refill ends there and the next one, a period later, tries again; the end of the
// thread cuts that wait short. Runs on whatever thread refills; it must not
// allocate or block.
struct StreamFrameGate {
    bool (*ready)(void* user, SidEngine* engine) = nullptr;
    void* user = nullptr;
};

struct StreamContext {
    SoundBuffer* sound_buffer = nullptr;
    SidEngine* engine = nullptr;
    int32_t samples_per_frame = 0;   // 640 for a 50 Hz tune
    uint32_t buffer_bytes = 0;       // SOUND_BUFFER_BYTES
    uint32_t write_pos = 0;          // byte offset of the next frame; playback starts it at 4096
    bool ring_full = false;          // the last refill wrote right up to the cursor it read
    bool start_full = false;         // the caller filled the ring up to the cursor before the start
    StreamFrameHook frame_hook;      // none by default: the frames go in as rendered
    StreamFrameGate frame_gate;      // none by default: every frame is there
    StreamState stream_state;
};

constexpr uint32_t STREAM_FIRST_WRITE_POS = 4096; // where the tune's first frame goes
constexpr int32_t STREAM_PERIOD_MS = 200;        // wait between refills

// Main thread. Starts the thread on a filled context (its first refill begins at
// once) and returns its handle; null when no thread could be started.
StreamThread* stream_thread_start(StreamContext* context);
// Main thread. Returns once no refill runs; none starts until resume or end.
void stream_thread_pause(StreamContext* context);
// Main thread. The next refill comes 200 ms after the last one ended, or at once.
void stream_thread_resume(StreamContext* context);
// Main thread. Cuts a wait short, lets a running refill finish, returns once the
// thread has exited and frees its handle. Does nothing when no thread runs.
void stream_thread_end(StreamContext* context);

// The streaming thread's body.
void stream_thread(StreamContext* context);

// Streaming thread (or a test, alone with the engine and the buffer). One refill:
// reads the play cursor once, writes every whole frame that fits behind it from
// *write_pos on and advances *write_pos. A failed cursor read or lock ends the
// refill with *write_pos unchanged for that frame.
//
// A cursor equal to *write_pos means the whole buffer has played, so the whole
// buffer is refilled; except when ring_full says the previous refill already
// filled it up to this very cursor, which has not moved since (a stopped buffer,
// as around a pause): then nothing has played, and nothing queued is overwritten.
// ring_full may be null (no previous refill to remember). hook, when given, goes
// over each frame after it is rendered and before it is copied; gate, when given,
// ends the refill before a frame that is not there yet.
void stream_refill(SoundBuffer* sound_buffer, uint32_t* write_pos, int32_t samples_per_frame,
                   SidEngine* engine, uint32_t buffer_bytes, bool* ring_full = nullptr,
                   const StreamFrameHook* hook = nullptr, const StreamFrameGate* gate = nullptr);
