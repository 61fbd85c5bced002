// The terminal player's playback: seeks restart the stream at the target frame,
// paused or playing; the clock counts playing time across pauses and seeks; what
// fails leaves nothing open. The sound goes to the test buffer, whose cursor stands
// still, so each new stream's first refill writes 196 frames from byte 4096 and no
// more. Real streaming threads run, so the suite is named Thread*.
#include "support/fixtures.h"
#include "support/sounding_tune.h"

#include "app/terminal_playback.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "engine/engine.h"
#include "tune/zsid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int FRAMES = 120;               // the sounding tune loops to frame 60
constexpr uint32_t FRAME_BYTES = 1280;
constexpr uint32_t FIRST_REFILL_FRAMES = 196; // (256000 - 4096) / 1280
constexpr std::chrono::milliseconds PATIENCE(5000);

uint32_t fake_now = 0;
uint32_t fake_clock()
{
    return fake_now;
}

struct PlaybackTest : ::testing::Test {
    ZsidTune tune = sounding_tune(FRAMES);
    std::string path;
    TerminalPlayback playback;
    uint32_t streams = 0; // streams started since the last reset, each one first refill

    void SetUp() override
    {
        sound_api_use_test_buffer();
        sound_test_reset();
        path = fixture_write("terminal-playback.zsid", fixture_file(tune));
        fake_now = 5000;
        playback.clock_ms = fake_clock;
    }
    void TearDown() override
    {
        terminal_playback_close(&playback);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        sound_api_use_system();
    }

    // A stream has just started: waits until its first refill is done, so that
    // the next one's unlocks are counted apart.
    void stream_started()
    {
        ++streams;
        EXPECT_TRUE(sound_test_wait_calls(SOUND_OP_UNLOCK, streams * FIRST_REFILL_FRAMES, PATIENCE));
    }

    // Ends the last stream's thread and returns the frames its first refill wrote
    // from byte 4096 on (195 fit before the end of the ring).
    std::vector<uint8_t> stream_frames()
    {
        stream_thread_end(&playback.context);
        const std::vector<uint8_t> ring = sound_test_ring();
        return std::vector<uint8_t>(ring.begin() + STREAM_FIRST_WRITE_POS,
                                    ring.begin() + STREAM_FIRST_WRITE_POS + 195 * FRAME_BYTES);
    }

    // Frames first .. first + 194 of the tune, rendered by an engine of its own.
    std::vector<uint8_t> reference_frames(int64_t first)
    {
        SidEngine* reference = fixture_engine(tune);
        for (int64_t k = 0; k < first; ++k)
            engine_render_frame(reference);
        std::vector<uint8_t> bytes(195 * FRAME_BYTES);
        for (uint32_t f = 0; f < 195; ++f)
            std::memcpy(bytes.data() + f * FRAME_BYTES, engine_render_frame(reference), FRAME_BYTES);
        engine_free(reference);
        return bytes;
    }
};

using ThreadTerminalPlayback = PlaybackTest;

// Each case plays from frame 0 and seeks to each target in turn (a linear frame),
// then jumps by jump_ms from there if asked; the last stream must hold the tune
// from frame `expected` on, and the position be that frame's start (20 ms a frame).
struct SeekCase {
    const char* what;
    std::vector<int64_t> targets;
    int64_t jump_ms;
    int64_t expected;
};

TEST_F(ThreadTerminalPlayback, SeekRestartsTheStreamAtTheTargetFrame)
{
    const SeekCase cases[] = {
        {"forward inside the first pass", {37}, 0, 37},
        {"past the end, into the loop", {250}, 0, 250},
        {"back after a seek forward", {250, 10}, 0, 10},
        {"back to the start", {80, 0}, 0, 0},
        {"10 s on from frame 20", {20}, 10000, 520},
        {"10 s back from frame 700", {700}, -10000, 200},
        {"10 s back from frame 30: the start", {30}, -10000, 0},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(terminal_playback_play(&playback, path.c_str()), TERMINAL_PLAYBACK_OK);
        stream_started();
        for (const int64_t target : c.targets) {
            ASSERT_EQ(terminal_playback_seek(&playback, target), TERMINAL_PLAYBACK_OK);
            stream_started();
        }
        if (c.jump_ms) {
            ASSERT_EQ(terminal_playback_seek_by(&playback, c.jump_ms), TERMINAL_PLAYBACK_OK);
            stream_started();
        }
        // The old device and buffer are gone: one of each is open.
        EXPECT_EQ(sound_test_live_devices(), 1);
        EXPECT_EQ(sound_test_live_buffers(), 1);
        EXPECT_EQ(terminal_playback_position_ms(&playback), uint32_t(c.expected * 20));
        EXPECT_TRUE(stream_frames() == reference_frames(c.expected));
        terminal_playback_close(&playback);
        sound_test_reset();
        streams = 0;
    }
}

// Paused, a seek keeps the pause: the buffer stays stopped and the time holds at
// the target; resume plays the new stream from there.
TEST_F(ThreadTerminalPlayback, SeekWhilePausedStaysPausedAtTheTarget)
{
    ASSERT_EQ(terminal_playback_play(&playback, path.c_str()), TERMINAL_PLAYBACK_OK);
    stream_started();
    fake_now += 3000;
    terminal_playback_pause(&playback);
    fake_now += 1000;
    ASSERT_EQ(terminal_playback_seek_by(&playback, 10000), TERMINAL_PLAYBACK_OK);
    EXPECT_TRUE(playback.clock.paused);
    EXPECT_EQ(sound_test_advance(FRAME_BYTES), 0u); // stopped: nothing plays
    fake_now += 2000;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 13000u);
    EXPECT_EQ(terminal_playback_listened_ms(&playback), 3000u);

    terminal_playback_resume(&playback);
    stream_started();
    fake_now += 500;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 13500u);
    EXPECT_EQ(terminal_playback_listened_ms(&playback), 3500u);
    const std::vector<uint8_t> frames = stream_frames();
    EXPECT_EQ(sound_test_advance(FRAME_BYTES), FRAME_BYTES); // playing again
    EXPECT_TRUE(frames == reference_frames(650));
}

// The buffer plays 64 bytes a millisecond, as a sound card would, while a seek
// renders its way to the tune's seventh minute: when the seek returns, the new
// stream's first frame at byte 4096 must still be ahead of the play cursor, so the
// tune goes on at once and not after another silent trip round the ring.
TEST_F(ThreadTerminalPlayback, AFarSeekStillHasItsFirstFrameAhead)
{
    ASSERT_EQ(terminal_playback_play(&playback, path.c_str()), TERMINAL_PLAYBACK_OK);
    stream_started();
    std::atomic<bool> seeking{true};
    std::thread card([&] {
        while (seeking.load()) {
            sound_test_advance(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const TerminalPlaybackResult result = terminal_playback_seek(&playback, 20000);
    seeking = false;
    card.join();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result, TERMINAL_PLAYBACK_OK);
    ASSERT_GT(took, std::chrono::milliseconds(64)) << "the render was too quick to show anything";
    uint32_t cursor = 0;
    ASSERT_EQ(sound_buffer_get_current_position(playback.buffer, &cursor, nullptr), SOUND_OK);
    EXPECT_LT(cursor, STREAM_FIRST_WRITE_POS);
}

// The position follows the playing time and the seeks; the listened time that
// --seconds limits follows the playing time only.
TEST_F(ThreadTerminalPlayback, ClockCountsPlayingTimeAcrossPausesAndSeeks)
{
    ASSERT_EQ(terminal_playback_play(&playback, path.c_str()), TERMINAL_PLAYBACK_OK);
    stream_started();
    fake_now += 2500;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 2500u);
    terminal_playback_pause(&playback);
    fake_now += 4000;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 2500u);
    terminal_playback_resume(&playback);
    fake_now += 500;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 3000u);
    ASSERT_EQ(terminal_playback_seek_by(&playback, -10000), TERMINAL_PLAYBACK_OK);
    stream_started();
    fake_now += 1230;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 1230u);
    EXPECT_EQ(terminal_playback_listened_ms(&playback), 4230u);
}

// The device cannot be opened again for a seek: the playback is closed and says why.
TEST_F(ThreadTerminalPlayback, SeekWithoutADeviceClosesThePlayback)
{
    ASSERT_EQ(terminal_playback_play(&playback, path.c_str()), TERMINAL_PLAYBACK_OK);
    stream_started();
    MessageRecorder recorder;
    sound_test_fail(SOUND_OP_DEVICE_CREATE, SOUND_NO_DRIVER);
    EXPECT_EQ(terminal_playback_seek(&playback, 100), TERMINAL_PLAYBACK_NO_DEVICE);
    EXPECT_FALSE(playback.playing);
    EXPECT_EQ(playback.raw, nullptr);
    EXPECT_EQ(sound_test_live_devices(), 0);
    EXPECT_EQ(sound_test_live_buffers(), 0);
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"Failed to create DirectSound object!"});
}

TEST_F(ThreadTerminalPlayback, PlayThatFailsLeavesNothingOpen)
{
    const std::string garbage = fixture_write("terminal-garbage.zsid", {'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'});
    struct Case {
        std::string path;
        SoundOperation failing;
        TerminalPlaybackResult result;
        int load_result;
        const char* box;
    } cases[] = {
        {fixture_path("missing.zsid"), SOUND_OP_COUNT, TERMINAL_PLAYBACK_LOAD_FAILED, ZSID_CANNOT_READ, "Failed to read zSID"},
        {garbage, SOUND_OP_COUNT, TERMINAL_PLAYBACK_LOAD_FAILED, ZSID_BAD_SIZE, "Failed to read zSID"},
        {path, SOUND_OP_CREATE_BUFFER, TERMINAL_PLAYBACK_NO_DEVICE, ZSID_OK,
         "Failed to create DirectSound secondary buffer!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sound_test_reset();
        if (c.failing != SOUND_OP_COUNT)
            sound_test_fail(c.failing, SOUND_FAILED);
        MessageRecorder recorder;
        EXPECT_EQ(terminal_playback_play(&playback, c.path.c_str()), c.result);
        EXPECT_EQ(playback.load_result, c.load_result);
        EXPECT_FALSE(playback.playing);
        EXPECT_EQ(playback.raw, nullptr);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.box});
    }
}

} // namespace
