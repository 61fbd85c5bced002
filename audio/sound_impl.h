// Inside the sound layer: the device and buffer records that every implementation
// shares, and the tables through which one implementation differs from another.
// Only the sound layer's own sources include this.
//
// The ring implementations (SDL2, the test buffer) keep the ring and its play cursor
// in sound_api.cpp and supply only the output, through the hooks of SoundImpl. A
// native implementation (DirectSound) has a ring of its own behind the platform's
// objects: it supplies every operation through SoundNative, and the records then
// carry only its objects.
#pragma once

#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"

#include <atomic>
#include <cstdint>

struct SoundImpl {
    // A new device object takes the output / gives it back (main thread).
    int32_t (*device_open)(SoundDevice* device);
    void (*device_close)(SoundDevice* device);
    // The buffer joins / leaves its device's output: sets device->buffer, so that
    // the output never reads a buffer being freed (main thread).
    void (*buffer_attach)(SoundBuffer* buffer);
    void (*buffer_detach)(SoundBuffer* buffer);
    // Called first by each operation: a result other than SOUND_OK fails it. Null
    // when the implementation never fails on purpose. Any thread.
    int32_t (*enter)(SoundOperation op);
    // Told that the buffer now plays (true) or stands (false), after each accepted
    // Play and Stop (main thread). May be null.
    void (*buffer_playing)(SoundBuffer* buffer, bool playing);
    // Told of each accepted unlock (streaming thread). May be null.
    void (*unlocked)(SoundBuffer* buffer, const void* region1, uint32_t bytes1,
                     const void* region2, uint32_t bytes2);
    // True once the device's audio output has gone for good. May be null (never). Any thread.
    bool (*output_lost)(SoundDevice* device);
    // Non-null for a native implementation: every operation of sound_api.h goes
    // there, and the hooks above are unused.
    const struct SoundNative* native;
};

// A native implementation's operations, with the meanings of sound_api.h.
struct SoundNative {
    int32_t (*device_create)(SoundDevice** device_out);
    int32_t (*device_set_cooperative_level)(SoundDevice* device, void* window, uint32_t level);
    int32_t (*device_create_buffer)(SoundDevice* device, const SoundBufferDesc* desc,
                                    SoundBuffer** buffer_out);
    uint32_t (*device_add_ref)(SoundDevice* device);
    uint32_t (*device_release)(SoundDevice* device);
    int32_t (*buffer_play)(SoundBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags);
    int32_t (*buffer_stop)(SoundBuffer* buffer);
    int32_t (*buffer_get_current_position)(SoundBuffer* buffer, uint32_t* play_cursor,
                                           uint32_t* write_cursor);
    int32_t (*buffer_lock)(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1,
                           uint32_t* bytes1, void** region2, uint32_t* bytes2, uint32_t flags);
    int32_t (*buffer_unlock)(SoundBuffer* buffer, void* region1, uint32_t bytes1, void* region2,
                             uint32_t bytes2);
    uint32_t (*buffer_add_ref)(SoundBuffer* buffer);
    uint32_t (*buffer_release)(SoundBuffer* buffer);
    int32_t (*buffer_get_status)(SoundBuffer* buffer, uint32_t* status);
};

// The platform's own output, the default: SDL2 on Linux (audio/sdl/), DirectSound on
// Windows (audio/dsound/). A build links exactly one of them.
extern const SoundImpl sound_system_impl;
extern const SoundImpl sound_test_impl;

struct SoundDevice {
    const SoundImpl* impl;
    uint32_t refs;                   // main thread only
    SoundBuffer* buffer;             // the one buffer, read by the output under its lock
    uint32_t output_id;              // the implementation's handle of the audio output
    uint32_t period_bytes;           // bytes the output takes at a time
    void* native;                    // a native implementation's device object
};

struct SoundBuffer {
    const SoundImpl* impl;
    uint32_t refs;                   // main thread only
    SoundDevice* device;             // holds one reference
    uint8_t* ring;                   // size bytes of 16-bit little-endian mono samples
    uint32_t size;
    // Byte offset the output reads next. Stored (release) by the output after it has
    // read the bytes before it; loaded (acquire) by the writer, which then writes
    // only behind it, so reads and writes never meet.
    std::atomic<uint32_t> cursor;
    std::atomic<bool> playing;
    // Bumped (release) by every unlock; the output loads it (acquire) before it
    // reads, so every byte written before an unlock is seen when it plays.
    std::atomic<uint32_t> commits;
    void* native;                    // a native implementation's buffer object
};

// The output's side of a buffer (the SDL audio thread, or the test's thread):
// when playing, copies bytes from the cursor on, wrapping, into out and moves the
// cursor past them. Returns the bytes copied: bytes, or 0 when stopped.
uint32_t sound_buffer_output(SoundBuffer* buffer, uint8_t* out, uint32_t bytes);

// Keeps text as the reason of a failed device creation (main thread).
void sound_api_set_error(const char* text);
