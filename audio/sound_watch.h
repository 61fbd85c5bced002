// Watching a playing buffer for a sound device that has gone.
//
// Two signs: the buffer's status says BUFFERLOST (SDL reports a removed or stopped
// device so), or its play cursor has stood still for SOUND_WATCH_STALL_MS while it
// was meant to play: DirectSound under Wine, whose sound server has died, says
// nothing and simply stops the cursor. A device plays 64000 bytes a second and
// moves its cursor every 10 to 20 ms, so a second without a move is no device.
// Only a cursor that has played SOUND_WATCH_START_BYTES (half a second) since the
// watch began can stall: a device is given the time it takes to start, and a
// stream on a sound server that has just started may take one period and then
// wait over a second for the next.
//
// The caller's thread only (the main thread of either player); times are the
// caller's 32-bit millisecond clock.
#pragma once

#include <cstdint>

struct SoundBuffer;

constexpr uint32_t SOUND_WATCH_STALL_MS = 1000;
constexpr uint32_t SOUND_WATCH_START_BYTES = 32000;

struct SoundWatch {
    uint32_t cursor = 0;   // the play cursor as last read
    uint32_t moved_ms = 0; // when it was last seen to move (or to be paused)
    uint32_t played = 0;   // bytes it has moved since the watch began, up to SOUND_WATCH_START_BYTES
};

// Starts watching from now: the cursor is read afresh. Call it whenever the buffer
// starts or goes on playing (a Play, a resume, a restart after a seek).
void sound_watch_begin(SoundWatch* watch, SoundBuffer* buffer, uint32_t now_ms);

// True when the device behind buffer has gone. playing: the buffer is meant to be
// playing now (false while paused: then only the status counts).
bool sound_watch_lost(SoundWatch* watch, SoundBuffer* buffer, bool playing, uint32_t now_ms);
