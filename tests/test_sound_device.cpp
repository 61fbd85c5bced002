// Opening and closing the sound device of a playback on the test buffer: each
// opening failure's message and result, releases that leave references, and a
// second open after a close that builds everything anew.
#include "support/fixtures.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/sound_test_buffer.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Selects the test implementation with no faults for the life of the record.
struct TestSoundApi {
    TestSoundApi()
    {
        sound_api_use_test_buffer();
        sound_test_reset();
        tables_free(); // so that a table build shows
    }
    ~TestSoundApi()
    {
        sound_test_reset();
        sound_api_use_system();
    }
};

uint32_t play_cursor(SoundBuffer* buffer)
{
    uint32_t cursor = 0xFFFFFFFF;
    EXPECT_EQ(sound_buffer_get_current_position(buffer, &cursor, nullptr), SOUND_OK);
    return cursor;
}

// A Play's opening: the device with its buffer and engine, then a small tune loaded
// into the engine. False (with the test failed) when either step fails.
bool playback_open(SidEngine** engine, SoundDevice** device, SoundBuffer** buffer)
{
    *engine = nullptr;
    *device = nullptr;
    *buffer = nullptr;
    if (!sound_open(engine, device, buffer, SOUND_BUFFER_BYTES, nullptr)) {
        ADD_FAILURE() << "sound_open failed";
        return false;
    }
    const std::vector<uint8_t> file = fixture_file(fixture_tune(5));
    int frames = 0;
    int samples = 0;
    const int result = zsid_open(*engine, file.data(), file.size(), &frames, &samples);
    EXPECT_EQ(result, ZSID_OK);
    return result == ZSID_OK;
}

} // namespace

TEST(SoundDevice, EachOpeningFailureShowsItsMessage)
{
    struct Case {
        SoundOperation op;
        const char* message;
        bool opened;  // sound_open's result
        bool playing; // the buffer plays once open
    };
    const Case cases[] = {
        {SOUND_OP_DEVICE_CREATE, "Failed to create DirectSound object!", false, false},
        {SOUND_OP_SET_COOPERATIVE_LEVEL, "Failed to set cooperative level!", true, true},
        {SOUND_OP_CREATE_BUFFER, "Failed to create DirectSound secondary buffer!", false, false},
        {SOUND_OP_PLAY, "Failed to start playing", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TestSoundApi api;
        MessageRecorder recorder;
        sound_test_fail(c.op, SOUND_FAILED);
        SidEngine* engine = nullptr;
        SoundDevice* device = nullptr;
        SoundBuffer* buffer = nullptr;
        const bool opened = sound_open(&engine, &device, &buffer, SOUND_BUFFER_BYTES, nullptr);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.message});
        for (const auto& box : recorder.boxes)
            EXPECT_EQ(box.second, "Error!");
        if (!c.opened) {
            EXPECT_EQ(engine, nullptr);
            EXPECT_EQ(device, nullptr);
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(sound_test_live_devices(), 0);
            EXPECT_EQ(sound_test_live_buffers(), 0);
            EXPECT_EQ(engine_tables.saw_tables, nullptr); // no tables built
            continue;
        }
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(buffer, nullptr);
        EXPECT_NE(engine_tables.saw_tables, nullptr);
        EXPECT_EQ(sound_test_advance(2), c.playing ? 2u : 0u);
        uint8_t* raw = static_cast<uint8_t*>(std::malloc(16)); // freed by sound_close
        sound_close(engine, device, buffer, raw);
        EXPECT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        EXPECT_EQ(engine_tables.saw_tables, nullptr);
    }
}

// A reference held elsewhere keeps the object alive and is reported, and the close
// goes on: the engine (with a loaded tune) and the tables are freed all the same.
// The buffer holds its device, so a buffer left behind leaves its device too.
TEST(SoundDevice, AReleaseThatLeavesReferencesIsReportedAndCloseGoesOn)
{
    struct Case {
        bool buffer_ref;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {true, {"Failed to release DirectSound secondary buffer!", "Failed to release DirectSound object!"}},
        {false, {"Failed to release DirectSound object!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer_ref ? "buffer" : "device");
        TestSoundApi api;
        MessageRecorder recorder;
        SidEngine* engine;
        SoundDevice* device;
        SoundBuffer* buffer;
        ASSERT_TRUE(playback_open(&engine, &device, &buffer));
        if (c.buffer_ref)
            sound_buffer_add_ref(buffer);
        else
            sound_device_add_ref(device);
        sound_close(engine, device, buffer, nullptr);
        EXPECT_EQ(recorder.texts(), c.messages);
        EXPECT_EQ(engine_tables.saw_tables, nullptr);
        // The one left behind still works; release it as its holder would.
        if (c.buffer_ref) {
            EXPECT_EQ(sound_test_live_buffers(), 1);
            EXPECT_EQ(play_cursor(buffer), 0u);
            EXPECT_EQ(sound_buffer_release(buffer), 0u);
        } else {
            EXPECT_EQ(sound_test_live_buffers(), 0);
            EXPECT_EQ(sound_device_release(device), 0u);
        }
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
    }
}

TEST(SoundDevice, PlayStopPlayOpensEverythingAnew)
{
    TestSoundApi api;
    MessageRecorder recorder;
    SidEngine* engine;
    SoundDevice* device;
    SoundBuffer* buffer;
    ASSERT_TRUE(playback_open(&engine, &device, &buffer));
    // Leave marks a reused object would carry over: sound in the ring, a moved cursor.
    void* r1 = nullptr;
    uint32_t b1 = 0;
    ASSERT_EQ(sound_buffer_lock(buffer, 0, 64, &r1, &b1, nullptr, nullptr, 0), SOUND_OK);
    std::fill_n(static_cast<uint8_t*>(r1), b1, uint8_t(0x55));
    ASSERT_EQ(sound_buffer_unlock(buffer, r1, b1, nullptr, 0), SOUND_OK);
    sound_test_advance(5000);
    sound_close(engine, device, buffer, nullptr);
    EXPECT_EQ(sound_test_live_devices(), 0);
    EXPECT_EQ(engine_tables.saw_tables, nullptr);

    ASSERT_TRUE(sound_open(&engine, &device, &buffer, SOUND_BUFFER_BYTES, nullptr));
    EXPECT_EQ(sound_test_live_devices(), 1);
    EXPECT_EQ(sound_test_live_buffers(), 1);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 2u);
    EXPECT_EQ(sound_test_calls(SOUND_OP_CREATE_BUFFER), 2u);
    EXPECT_EQ(play_cursor(buffer), 0u);
    EXPECT_EQ(sound_test_ring(), std::vector<uint8_t>(SOUND_BUFFER_BYTES, 0));
    EXPECT_EQ(sound_test_advance(2), 2u); // playing again
    EXPECT_NE(engine_tables.saw_tables, nullptr);
    EXPECT_EQ(engine->image, nullptr); // an empty engine, ready for the next load
    EXPECT_EQ(engine->frame_count, 0);
    EXPECT_TRUE(recorder.boxes.empty());
    sound_close(engine, device, buffer, nullptr);
}
