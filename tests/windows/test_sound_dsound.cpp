// The sound operations on the real DirectSound (Windows build only): a device and
// the playback's buffer through sound_open's own description, the two regions of a
// lock that passes the ring's end, a play cursor that moves while playing and
// stands while stopped, and releases that leave nothing.
//
// They need a sound server: under Wine, tests/e2e/win_sound.sh runs them with its
// private PulseAudio (DirectSoundLive.*). Without one DirectSoundCreate fails, and
// they are skipped saying so.
#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

uint32_t play_cursor(SoundBuffer* buffer)
{
    uint32_t cursor = 0xFFFFFFFF;
    EXPECT_EQ(sound_buffer_get_current_position(buffer, &cursor, nullptr), SOUND_OK);
    return cursor;
}

// Device and buffer as a playback opens them (sound_open's description, the
// console player's null window); skips the test when no device can be created.
struct LiveBuffer {
    SidEngine* engine = nullptr;
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    bool opened = false;

    LiveBuffer()
    {
        SoundDevice* probe = nullptr;
        if (sound_device_create(&probe) != SOUND_OK)
            return;
        sound_device_release(probe);
        opened = sound_open(&engine, &device, &buffer, SOUND_BUFFER_BYTES, nullptr);
    }
    ~LiveBuffer()
    {
        if (opened)
            sound_close(engine, device, buffer, nullptr);
    }
};

TEST(DirectSoundLive, TheBufferPlaysLoopingAndStopHoldsTheCursor)
{
    LiveBuffer live;
    if (!live.device)
        GTEST_SKIP() << "no sound server: " << sound_api_error_text();
    ASSERT_TRUE(live.opened);
    // No window of its own: the desktop window stands in.
    EXPECT_EQ(sound_device_set_cooperative_level(live.device, nullptr, DSSCL_NORMAL), SOUND_OK);
    // sound_open has started it: the cursor moves, always inside the ring, on a sample.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint32_t cursor = 0;
    while ((cursor = play_cursor(live.buffer)) < 6400 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(cursor, 6400u);
    EXPECT_LT(cursor, SOUND_BUFFER_BYTES);
    EXPECT_EQ(cursor % 2, 0u);

    ASSERT_EQ(sound_buffer_stop(live.buffer), SOUND_OK);
    const uint32_t stopped = play_cursor(live.buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(play_cursor(live.buffer), stopped);
    ASSERT_EQ(sound_buffer_play(live.buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_NE(play_cursor(live.buffer), stopped);
}

TEST(DirectSoundLive, LockHandsOutTwoRegionsAcrossTheEndAndOneOtherwise)
{
    LiveBuffer live;
    if (!live.device)
        GTEST_SKIP() << "no sound server: " << sound_api_error_text();
    ASSERT_TRUE(live.opened);
    ASSERT_EQ(sound_buffer_stop(live.buffer), SOUND_OK);

    struct Case {
        uint32_t offset;
        uint32_t bytes;
        uint32_t bytes1;
        uint32_t bytes2;
    };
    const Case cases[] = {
        {4096, 1280, 1280, 0},           // inside the ring
        {254976, 1280, 1024, 256},       // a frame straddling the end (from the start value 4096)
        {255120, 1280, 880, 400},
        {0, SOUND_BUFFER_BYTES, SOUND_BUFFER_BYTES, 0}, // the whole ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        void* region1 = nullptr;
        void* region2 = reinterpret_cast<void*>(1); // must be overwritten
        uint32_t bytes1 = 0;
        uint32_t bytes2 = 1;
        ASSERT_EQ(sound_buffer_lock(live.buffer, c.offset, c.bytes, &region1, &bytes1, &region2,
                                    &bytes2, 0),
                  SOUND_OK);
        EXPECT_EQ(bytes1, c.bytes1);
        EXPECT_EQ(bytes2, c.bytes2);
        ASSERT_NE(region1, nullptr);
        if (c.bytes2) {
            // The second region is the ring's byte 0, below the first region's offset.
            EXPECT_EQ(static_cast<uint8_t*>(region1) - c.offset, static_cast<uint8_t*>(region2));
            std::memset(region2, 0x5A, bytes2);
        } else {
            EXPECT_EQ(region2, nullptr);
        }
        std::memset(region1, 0x5A, bytes1);
        EXPECT_EQ(sound_buffer_unlock(live.buffer, region1, bytes1, region2, bytes2), SOUND_OK);
    }
}

TEST(DirectSoundLive, ReleasesLeaveNoReference)
{
    LiveBuffer live;
    if (!live.device)
        GTEST_SKIP() << "no sound server: " << sound_api_error_text();
    ASSERT_TRUE(live.opened);
    live.opened = false;
    EXPECT_EQ(sound_buffer_add_ref(live.buffer), 2u);
    EXPECT_EQ(sound_buffer_release(live.buffer), 1u);
    EXPECT_EQ(sound_buffer_stop(live.buffer), SOUND_OK);
    EXPECT_EQ(sound_buffer_release(live.buffer), 0u);
    EXPECT_EQ(sound_device_release(live.device), 0u);
    engine_free(live.engine);
    tables_free();
}

} // namespace
