// Inside the sound stand-in: the device and buffer records that both
// implementations share, and the table of hooks through which one implementation
// differs from the other. Only audio/sound_*.cpp include this.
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
    // Told of each accepted unlock (streaming thread). May be null.
    void (*unlocked)(SoundBuffer* buffer, const void* region1, uint32_t bytes1,
                     const void* region2, uint32_t bytes2);
};

// The platform's sound output (audio/sdl on Linux).
extern const SoundImpl sound_system_impl;
extern const SoundImpl sound_test_impl;

struct SoundDevice {
    const SoundImpl* impl;
    uint32_t refs;                   // main thread only
    SoundBuffer* buffer;             // the one buffer, read by the output under its lock
    uint32_t output_id;              // the implementation's handle of the audio output
    uint32_t period_bytes;           // bytes the output takes at a time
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
};

// The output's side of a buffer (the SDL audio thread, or the test's thread):
// when playing, copies bytes from the cursor on, wrapping, into out and moves the
// cursor past them. Returns the bytes copied: bytes, or 0 when stopped.
uint32_t sound_buffer_output(SoundBuffer* buffer, uint8_t* out, uint32_t bytes);

// Keeps text as the reason of a failed device creation (main thread).
void sound_api_set_error(const char* text);
