// Watching a buffer for a device that has gone (the test buffer, whose cursor the
// test moves, and times given by the test): a BUFFERLOST status at once; a cursor
// that stood still for a second while playing, once it had played half a second;
// never a cursor that stands while the buffer is paused.
#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/sound_test_buffer.h"
#include "audio/sound_watch.h"
#include "lib/engine/engine.h"

#include <gtest/gtest.h>

namespace {

struct SoundWatchTest : ::testing::Test {
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    SoundWatch watch;

    void SetUp() override
    {
        sound_api_use_test_buffer();
        sound_test_reset();
        SoundFormat format;
        SoundBufferDesc desc;
        sound_buffer_desc_fill(&desc, &format, SOUND_BUFFER_BYTES);
        ASSERT_EQ(sound_device_create(&device), SOUND_OK);
        ASSERT_EQ(sound_device_create_buffer(device, &desc, &buffer), SOUND_OK);
        ASSERT_EQ(sound_buffer_play(buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
        sound_watch_begin(&watch, buffer, 1000);
    }
    void TearDown() override
    {
        sound_buffer_release(buffer);
        sound_device_release(device);
        sound_api_use_system();
    }
};

// One step: at time now_ms, the cursor moved by `advance` bytes first, with the
// buffer meant to be playing or not; the watch must say `lost`.
struct WatchStep {
    uint32_t now_ms;
    uint32_t advance;
    bool playing;
    bool lost;
};

TEST_F(SoundWatchTest, ACursorThatStandsASecondWhilePlayingIsADeviceGone)
{
    const WatchStep steps[] = {
        {4000, 0, true, false},     // not started yet: a device may take its time
        {4010, 1024, true, false},  // one period, then a wait: a fresh stream may do that
        {5500, 0, true, false},
        {5510, 30976, true, false}, // half a second played: started
        {6509, 0, true, false},
        {6510, 0, true, true},      // a second without a move
        {6520, 1024, true, false},  // moving again
        {6530, 0, false, false},    // paused: the cursor stands by right
        {9000, 0, false, false},
        {9999, 0, true, false},     // resumed: a second from the last look while paused
        {10000, 0, true, true},
    };
    for (const WatchStep& step : steps) {
        SCOPED_TRACE(step.now_ms);
        if (step.advance) {
            ASSERT_EQ(sound_test_advance(step.advance), step.advance);
        }
        EXPECT_EQ(sound_watch_lost(&watch, buffer, step.playing, step.now_ms), step.lost);
    }
}

TEST_F(SoundWatchTest, ALostStatusOrAnUnreadableCursorCountsAsGone)
{
    EXPECT_FALSE(sound_watch_lost(&watch, buffer, true, 1000));
    ASSERT_EQ(sound_test_advance(SOUND_WATCH_START_BYTES), SOUND_WATCH_START_BYTES);
    EXPECT_FALSE(sound_watch_lost(&watch, buffer, true, 1010));
    sound_test_fail(SOUND_OP_GET_POSITION, SOUND_FAILED);
    EXPECT_FALSE(sound_watch_lost(&watch, buffer, true, 2009));
    EXPECT_TRUE(sound_watch_lost(&watch, buffer, true, 2010));
    sound_test_fail(SOUND_OP_GET_POSITION, SOUND_OK);

    sound_watch_begin(&watch, buffer, 3000);
    sound_test_lose_output();
    EXPECT_TRUE(sound_watch_lost(&watch, buffer, false, 3000)); // paused or not
    EXPECT_TRUE(sound_watch_lost(&watch, buffer, true, 3000));
}

} // namespace
