// The test implementation of the sound stand-in (select it with
// sound_api_use_test_buffer): no audio output, a play cursor that the test sets or
// advances, a record of every byte that played and of every unlock, and any
// operation made to fail on request.
//
// One test buffer lives at a time (the device holds at most one). Its controls may
// be called from the test's thread while the streaming thread locks and unlocks;
// the record is guarded by the implementation's own lock.
#pragma once

#include "audio/sound_api.h"

#include <chrono>
#include <cstdint>
#include <vector>

enum SoundOperation : int32_t {
    SOUND_OP_DEVICE_CREATE,
    SOUND_OP_SET_COOPERATIVE_LEVEL,
    SOUND_OP_CREATE_BUFFER,
    SOUND_OP_PLAY,
    SOUND_OP_STOP,
    SOUND_OP_GET_POSITION,
    SOUND_OP_LOCK,
    SOUND_OP_UNLOCK,
    SOUND_OP_COUNT,
};

// One unlock as the caller passed it: regions as byte offsets into the ring
// (region2_offset is -1 for a null second region).
struct SoundTestUnlock {
    int64_t region1_offset;
    uint32_t bytes1;
    int64_t region2_offset;
    uint32_t bytes2;
};

// Clears every fault, count and record; the live objects stay.
void sound_test_reset();
// From now on op returns result (SOUND_OK clears the fault).
void sound_test_fail(SoundOperation op, int32_t result);

// The live buffer's output goes, as a sound server that dies: its status says
// BUFFERLOST until the next sound_test_reset; a device created afterwards is a
// working one. The cursor stands unless moved.
void sound_test_lose_output();

// Objects of the test implementation that exist now (leak checks).
int32_t sound_test_live_devices();
int32_t sound_test_live_buffers();
// The live test buffer, or null.
SoundBuffer* sound_test_buffer();

// Moves the cursor to position (taken modulo the ring size); records nothing.
void sound_test_set_cursor(uint32_t position);
// Plays bytes bytes if the buffer is playing: appends them to the record from the
// cursor on, wrapping, and moves the cursor past them. Returns the bytes played.
uint32_t sound_test_advance(uint32_t bytes);
// Every byte played so far, in order.
std::vector<uint8_t> sound_test_played();
// The ring's current contents (only while no streaming thread runs).
std::vector<uint8_t> sound_test_ring();
// The same read round once from position (taken modulo the ring size) on, as the
// cursor would play it from there.
std::vector<uint8_t> sound_test_ring_from(uint32_t position);

// Calls of op that reached the test buffer (failed ones included).
uint32_t sound_test_calls(SoundOperation op);
// Waits until sound_test_calls(op) >= count; false when timeout passes first.
bool sound_test_wait_calls(SoundOperation op, uint32_t count, std::chrono::milliseconds timeout);
std::vector<SoundTestUnlock> sound_test_unlocks();
