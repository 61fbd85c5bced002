// The terminal player's playback: one device for every tune and every seek; a
// start or a seek refills the whole ring from the standing play cursor with the
// tune from the target frame on (through the seek table's snapshots), paused or
// playing; the span's end is silence after it; what fails leaves the tune freed.
// The sound goes to the test buffer, whose cursor stands still unless the test
// moves it, so the ring after a start or a seek holds exactly 200 frames of 1280
// bytes from the cursor round. Real streaming threads run, so the suite is named
// Thread*.
#include "support/fixtures.h"
#include "support/sounding_tune.h"

#include "terminal/terminal_playback.h"
#include "lib/play_core/terminal_tune.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 120; // the sounding tune loops to frame 60
constexpr uint32_t FRAME_BYTES = 1280;
constexpr uint32_t RING_FRAMES = 200; // 256000 / 1280

uint32_t fake_now = 0;
uint32_t fake_clock()
{
    return fake_now;
}

struct PlaybackTest : ::testing::Test {
    ZsidTune tune = sounding_tune(FRAMES);
    std::string path;
    TerminalPlayback playback;
    PlayLength forever;

    void SetUp() override
    {
        tables_init();
        sound_api_use_test_buffer();
        sound_test_reset();
        path = fixture_write("terminal-playback.zsid", fixture_file(tune));
        fake_now = 5000;
        playback.clock_ms = fake_clock;
        forever.loops = PLAY_LOOPS_FOREVER;
    }
    void TearDown() override
    {
        terminal_playback_close(&playback);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        sound_api_use_system();
        tables_free();
    }

    TerminalPlaybackResult start(const PlayLength& length)
    {
        TerminalTune loaded;
        std::string why;
        EXPECT_TRUE(terminal_tune_open(&loaded, path.c_str(), &why)) << why;
        return terminal_playback_start(&playback, &loaded, length);
    }

    // Ends the thread and returns the ring from the cursor round once.
    std::vector<uint8_t> ring_from_cursor()
    {
        stream_thread_end(&playback.context);
        uint32_t cursor = 0;
        sound_buffer_get_current_position(playback.buffer, &cursor, nullptr);
        return sound_test_ring_from(cursor);
    }

    // Linear frames first .. first + count - 1 of the tune, rendered straight
    // through by an engine of its own.
    std::vector<uint8_t> reference_frames(int64_t first, uint32_t count = RING_FRAMES)
    {
        SidEngine* reference = fixture_engine(tune);
        for (int64_t k = 0; k < first; ++k)
            engine_render_frame(reference);
        std::vector<uint8_t> bytes(count * FRAME_BYTES);
        for (uint32_t f = 0; f < count; ++f)
            std::memcpy(bytes.data() + f * FRAME_BYTES, engine_render_frame(reference), FRAME_BYTES);
        engine_free(reference);
        return bytes;
    }
};

using ThreadTerminalPlayback = PlaybackTest;

// Each case starts at frame 0 and seeks to each target in turn (a linear frame),
// with the cursor moved on before each, then jumps by jump_ms from there if
// asked; the ring must hold the tune from frame `expected` on from the cursor, the
// position be that frame's start (20 ms a frame), and the device the first one.
struct SeekCase {
    const char* what;
    std::vector<int64_t> targets;
    int64_t jump_ms;
    int64_t expected;
};

TEST_F(ThreadTerminalPlayback, SeekRefillsTheRingFromTheCursorAtTheTargetFrame)
{
    const SeekCase cases[] = {
        {"forward inside the first pass", {37}, 0, 37},
        {"past the end, into the loop", {250}, 0, 250},
        {"back after a seek forward", {250, 10}, 0, 10},
        {"back to the start", {80, 0}, 0, 0},
        {"10 s on from frame 20", {20}, 10000, 520},
        {"10 s back from frame 700", {700}, -10000, 200},
        {"10 s back from frame 30: the start", {30}, -10000, 0},
        {"ten minutes on, then 1 s back", {30000}, -1000, 29950},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.what);
        sound_test_set_cursor(0);
        ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
        uint32_t cursor = 0;
        for (const int64_t target : c.targets) {
            cursor += 77 * 1024;
            sound_test_set_cursor(cursor);
            ASSERT_EQ(terminal_playback_seek(&playback, target), TERMINAL_PLAYBACK_OK);
        }
        if (c.jump_ms) {
            ASSERT_EQ(terminal_playback_seek_by(&playback, c.jump_ms), TERMINAL_PLAYBACK_OK);
        }
        EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
        EXPECT_EQ(sound_test_live_buffers(), 1);
        EXPECT_EQ(terminal_playback_position_ms(&playback), uint32_t(c.expected * 20));
        // The ring as the seek left it, after the thread has had time to refill.
        const std::vector<uint8_t> expected = reference_frames(c.expected);
        EXPECT_TRUE(ring_from_cursor() == expected);
        terminal_playback_stop(&playback);
    }
}

// Paused, a seek keeps the pause: the buffer stays stopped and the time holds at
// the target; resume plays the new stream from there.
TEST_F(ThreadTerminalPlayback, SeekWhilePausedStaysPausedAtTheTarget)
{
    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
    fake_now += 3000;
    terminal_playback_pause(&playback);
    fake_now += 1000;
    ASSERT_EQ(terminal_playback_seek_by(&playback, 10000), TERMINAL_PLAYBACK_OK);
    EXPECT_TRUE(playback.clock.paused);
    EXPECT_EQ(sound_test_advance(FRAME_BYTES), 0u); // stopped: nothing plays
    fake_now += 2000;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 13000u);

    terminal_playback_resume(&playback);
    fake_now += 500;
    EXPECT_EQ(terminal_playback_position_ms(&playback), 13500u);
    EXPECT_EQ(sound_test_advance(FRAME_BYTES), FRAME_BYTES); // playing again
    const std::vector<uint8_t> played = sound_test_played();
    const std::vector<uint8_t> expected = reference_frames(650, 1);
    EXPECT_TRUE(played == expected);
}

// The span: --start 0:02 --seconds 1 plays frames 100 .. 149, then silence. It
// ends by what the cursor has played, whatever the clock says, once no more than
// the handover's 500 ms (32000 bytes) are left; a tune started then is queued on
// the same device right after the span's last sample, while the old tail plays,
// and its clock starts when its first sample plays.
TEST_F(ThreadTerminalPlayback, TheSpanEndsByTheCursorAndTheNextTuneFollowsItsLastSample)
{
    PlayLength length;
    length.start = 2;
    length.seconds = 1;
    sound_test_set_cursor(0);
    ASSERT_EQ(start(length), TERMINAL_PLAYBACK_OK);
    EXPECT_EQ(terminal_playback_position_ms(&playback), 2000u);
    EXPECT_EQ(terminal_playback_end_ms(&playback), 3000u);
    std::vector<uint8_t> ring = ring_from_cursor();
    std::vector<uint8_t> expected = reference_frames(100, 50);
    expected.resize(RING_FRAMES * FRAME_BYTES, 0);
    EXPECT_TRUE(ring == expected);
    ASSERT_TRUE(stream_thread_start(&playback.context)); // ring_from_cursor ended it

    fake_now += 5000; // the clock alone ends nothing
    EXPECT_FALSE(terminal_playback_ended(&playback));
    const uint32_t span_bytes = 50 * FRAME_BYTES;
    ASSERT_EQ(sound_test_advance(span_bytes - 32002), span_bytes - 32002);
    EXPECT_FALSE(terminal_playback_ended(&playback));
    EXPECT_EQ(terminal_playback_ms_to_end(&playback), 1);
    ASSERT_EQ(sound_test_advance(2), 2u);
    EXPECT_TRUE(terminal_playback_ended(&playback));

    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
    EXPECT_EQ(sound_test_live_devices(), 1);
    EXPECT_EQ(sound_test_calls(SOUND_OP_STOP), 0u); // the old tail plays on
    EXPECT_EQ(terminal_playback_position_ms(&playback), 0u);
    ring = ring_from_cursor();
    expected = reference_frames(100, 50);
    expected.erase(expected.begin(), expected.end() - 32000);
    const std::vector<uint8_t> next = reference_frames(0, RING_FRAMES - 25);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_TRUE(ring == expected);
    ASSERT_TRUE(stream_thread_start(&playback.context));

    // The old tail, then the new tune from its first sample: the clock starts there.
    ASSERT_EQ(sound_test_advance(32000 + FRAME_BYTES), 32000 + FRAME_BYTES);
    fake_now += 300;
    terminal_playback_poll(&playback);
    EXPECT_EQ(terminal_playback_position_ms(&playback), 20u);
    std::vector<uint8_t> played = sound_test_played();
    played.erase(played.begin(), played.begin() + ptrdiff_t(span_bytes - 32000));
    expected.resize(32000 + FRAME_BYTES);
    EXPECT_TRUE(played == expected);
    terminal_playback_stop(&playback);
    EXPECT_EQ(sound_test_live_devices(), 1); // stopping a tune keeps the device
}

// A tune stopped before its end (a key) is not followed: the next one starts from
// the standing cursor, and what was queued of the old one is never heard.
TEST_F(ThreadTerminalPlayback, AfterAStopTheNextTuneStartsFromTheCursor)
{
    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
    ASSERT_EQ(sound_test_advance(10 * FRAME_BYTES), 10 * FRAME_BYTES);
    terminal_playback_stop(&playback);
    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
    EXPECT_EQ(terminal_playback_position_ms(&playback), 0u);
    EXPECT_TRUE(ring_from_cursor() == reference_frames(0));
}

// A device that has gone: until a new one opens the tune waits with no device;
// then the ring of the new one holds the tune from the frame the cursor stood at.
TEST_F(ThreadTerminalPlayback, ADeviceThatHasGoneIsOpenedAgainAtTheFrameHeard)
{
    sound_test_set_cursor(0);
    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
    ASSERT_EQ(sound_test_advance(37 * FRAME_BYTES + 100), 37 * FRAME_BYTES + 100);
    EXPECT_FALSE(terminal_playback_lost(&playback));
    sound_test_lose_output();
    EXPECT_TRUE(terminal_playback_lost(&playback));

    sound_test_fail(SOUND_OP_DEVICE_CREATE, SOUND_NO_DRIVER);
    EXPECT_EQ(terminal_playback_reopen(&playback), TERMINAL_PLAYBACK_NO_DEVICE);
    EXPECT_EQ(sound_test_live_devices(), 0);
    EXPECT_NE(playback.tune.engine, nullptr);
    sound_test_fail(SOUND_OP_DEVICE_CREATE, SOUND_OK);
    ASSERT_EQ(terminal_playback_reopen(&playback), TERMINAL_PLAYBACK_OK);
    EXPECT_FALSE(terminal_playback_lost(&playback));
    EXPECT_EQ(sound_test_live_devices(), 1);
    EXPECT_EQ(terminal_playback_position_ms(&playback), 37u * 20);
    EXPECT_TRUE(ring_from_cursor() == reference_frames(37));
}

// No device: the tune is freed, no desktop message box is shown (the terminal
// reports the sound library's reason itself), and a later start may try again.
TEST_F(ThreadTerminalPlayback, StartWithoutADeviceFreesTheTune)
{
    MessageRecorder recorder;
    for (const SoundOperation failing : {SOUND_OP_DEVICE_CREATE, SOUND_OP_CREATE_BUFFER}) {
        sound_test_reset();
        sound_test_fail(failing, SOUND_NO_DRIVER);
        TerminalTune loaded;
        std::string why;
        ASSERT_TRUE(terminal_tune_open(&loaded, path.c_str(), &why));
        EXPECT_EQ(terminal_playback_start(&playback, &loaded, forever), TERMINAL_PLAYBACK_NO_DEVICE);
        EXPECT_EQ(loaded.engine, nullptr);
        EXPECT_EQ(playback.tune.engine, nullptr);
        EXPECT_FALSE(playback.playing);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
    }
    EXPECT_TRUE(recorder.texts().empty());
    sound_test_reset();
    ASSERT_EQ(start(forever), TERMINAL_PLAYBACK_OK);
}

} // namespace
