// A .sid import held back, for the tests of what plays while it runs: a stream
// started as the players start theirs (the song's start song, the seconds asked),
// whose import stands still, asking its stop, once the frames ready reach the
// hold, until the hold is moved on. A test then knows which frames are ready and
// that no more come, however busy the machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct SidEngine;
struct SidStream;

struct SidHold {
    std::atomic<SidStream*> stream{nullptr};
    std::atomic<int32_t> frames{INT32_MAX}; // the import stands once this many are ready
    std::atomic<bool> standing{false};      // it stands at the hold (set on its thread)
};

// Starts the import of seconds of the .sid file in bytes, held at hold->frames,
// and loads engine from its image once the first frames are ready. Null when it
// does not start or load.
SidStream* sid_hold_start(SidHold* hold, const std::vector<uint8_t>& bytes, double seconds, SidEngine* engine);

// Moves the hold to frames and waits until the import stands there or has ended;
// returns the frames ready then. INT32_MAX lets the import run to its end (and
// returns 0 at once, the stream untouched: it may be gone).
int32_t sid_hold_move(SidHold* hold, int32_t frames);
