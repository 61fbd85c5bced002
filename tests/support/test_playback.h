// A playback on the test sound buffer, opened as playback control opens one:
// sound_open with the test implementation, then the sounding tune loaded into the
// new engine. A second engine holds the same tune, to render the frames that the
// stream is expected to write. When sound_open fails the test has failed and
// buffer is null.
#pragma once

#include <cstdint>
#include <vector>

struct SidEngine;
struct SoundDevice;
struct SoundBuffer;

struct TestPlayback {
    explicit TestPlayback(int frame_count = 300);
    ~TestPlayback();
    TestPlayback(const TestPlayback&) = delete;
    TestPlayback& operator=(const TestPlayback&) = delete;

    // The bytes of the reference engine's next frames, as the ring holds them.
    std::vector<uint8_t> next_reference_bytes(uint32_t frames);

    SidEngine* engine = nullptr;
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    SidEngine* reference = nullptr;
    int32_t samples_per_frame = 0;
};
