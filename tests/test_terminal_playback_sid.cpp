// The terminal player's playback of a .sid imported while it plays
// (terminal_playback.h): a seek to a frame already imported refills the ring at
// once with the whole import's tune from that frame on; one past the frames
// imported waits, silent, the position showing its target, until the import is
// done, and then plays the tune from there. The tune is the 16-bit counting
// fixture, imported for real and held back where the test needs to know how far it has
// come (support/sid_hold.h); the sound goes to the test buffer, whose cursor
// stands unless the test moves it; the clock is the test's. Real streaming
// threads run, so the suite is named Thread*.
#include "support/fixtures.h"
#include "support/sid_fixture.h"
#include "support/sid_hold.h"

#include "terminal/terminal_playback.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/play_core/terminal_sid.h"
#include "lib/play_core/terminal_tune.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double SECONDS = 60;

uint32_t fake_now = 0;
uint32_t fake_clock()
{
    return fake_now;
}

// Frames of the counting fixture (19.95 ms) in ms, for the holds.
int32_t fixture_frames(uint32_t ms)
{
    return int32_t(int64_t(ms) * 50125 / 1000000);
}

struct ThreadTerminalPlaybackSid : ::testing::Test {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> whole; // the zsid file of the whole import
    SidHold hold;
    TerminalPlayback playback;

    void SetUp() override
    {
        tables_init();
        SidFixture fixture;
        fixture.code = sid_program_counter_16(); // every frame made is ready
        bytes = sid_fixture_build(fixture);
        TerminalSidRequest request;
        request.seconds = SECONDS;
        TerminalSidTune tune;
        std::string why;
        ASSERT_TRUE(terminal_sid_import(bytes.data(), bytes.size(), request, &whole, &tune, &why)) << why;
        sound_api_use_test_buffer();
        sound_test_reset();
        fake_now = 5000;
        playback.clock_ms = fake_clock;
    }
    void TearDown() override
    {
        sid_hold_move(&hold, INT32_MAX); // before the stream is stopped
        terminal_playback_close(&playback);
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        sound_api_use_system();
        tables_free();
    }

    // Starts the tune, played for ever, while it is imported, the import held once
    // hold_frames are ready.
    void start(int32_t hold_frames)
    {
        hold.stream = nullptr;
        hold.frames = hold_frames;
        TerminalTune tune;
        tune.path = "counter.sid";
        tune.engine = engine_alloc();
        tune.stream = sid_hold_start(&hold, bytes, SECONDS, tune.engine);
        ASSERT_NE(tune.stream, nullptr);
        tune.timeline = TuneTimeline{tune.engine->frame_count, 0, tune.engine->samples_per_frame};
        PlayLength forever;
        forever.loops = PLAY_LOOPS_FOREVER;
        sound_test_set_cursor(0);
        ASSERT_EQ(terminal_playback_start(&playback, &tune, forever), TERMINAL_PLAYBACK_OK);
        ASSERT_TRUE(playback.sid_importing);
    }

    // Ends the thread; the ring from cursor round against the whole import's tune
    // from frame on, whole frames only.
    void expect_ring_from(uint32_t cursor, int64_t frame)
    {
        stream_thread_end(&playback.context);
        const std::vector<uint8_t> expected = fixture_file_render(whole, frame, SOUND_BUFFER_BYTES);
        std::vector<uint8_t> from_cursor = sound_test_ring_from(cursor);
        from_cursor.resize(expected.size());
        EXPECT_TRUE(from_cursor == expected);
    }
};

} // namespace

// Seeks while a minute is imported, paused and playing, each with the cursor moved
// on: to frames already imported they go at once, the ring holding the whole
// import's tune from the target frame, the position at its start and the buffer
// playing unless paused; the first through a seek table opened from the 20 s
// imported then, the next past that copy once the import has come to 40 s, then
// one back. One just before the last frame imported goes, the buffer stopped at
// once for want of frames. One past the 40 s waits, the buffer stopped and the
// position at the target, until the import is done.
TEST_F(ThreadTerminalPlaybackSid, SeekToFramesImportedGoesAtOnce)
{
    struct Step {
        const char* what;
        uint32_t hold_ms;   // the import stands once this much is ready
        uint32_t target_ms; // the seek
    };
    const Step steps[] = {
        {"inside the first copy", 20000, 12000},
        {"past it, imported since", 40000, 30000},
        {"back to the start", 40000, 0},
    };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        start(fixture_frames(steps[0].hold_ms));
        if (paused)
            terminal_playback_pause(&playback);
        const TuneTimeline timeline = playback.tune.timeline;
        uint32_t cursor = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int32_t ready = sid_hold_move(&hold, fixture_frames(step.hold_ms));
            const int64_t frame = timeline_linear_frame(timeline, step.target_ms);
            // Well before the last frame imported (the ring holds some 200 frames):
            // it is written whole, and the sound does not stop for want of frames.
            ASSERT_LT(frame + 250, ready);
            cursor += 77 * 1024;
            sound_test_set_cursor(cursor);
            ASSERT_EQ(terminal_playback_seek(&playback, frame), TERMINAL_PLAYBACK_OK);
            EXPECT_NE(playback.context.stream_state.thread, nullptr);
            EXPECT_EQ(playback.sid_seek_frame, -1);
            EXPECT_EQ(terminal_playback_position_ms(&playback), timeline_frame_start_ms(timeline, frame));
            expect_ring_from(cursor, frame);
            EXPECT_EQ(sound_test_advance(1024), paused ? 0u : 1024u);
        }
        // Just before the last frame imported: it goes, but the buffer stops at
        // once, the position standing at the target, until the import is ahead.
        const int32_t ready = sid_hold_move(&hold, fixture_frames(40000));
        cursor += 77 * 1024;
        sound_test_set_cursor(cursor);
        ASSERT_EQ(terminal_playback_seek(&playback, ready - 10), TERMINAL_PLAYBACK_OK);
        EXPECT_NE(playback.context.stream_state.thread, nullptr);
        EXPECT_TRUE(playback.sid_starved);
        EXPECT_EQ(terminal_playback_position_ms(&playback), timeline_frame_start_ms(timeline, ready - 10));
        EXPECT_EQ(sound_test_advance(1024), 0u);
        // Past the frames imported: it waits for the whole import.
        const int64_t frame = timeline_linear_frame(timeline, 50000);
        ASSERT_GT(frame, ready);
        cursor += 77 * 1024;
        sound_test_set_cursor(cursor);
        ASSERT_EQ(terminal_playback_seek(&playback, frame), TERMINAL_PLAYBACK_OK);
        EXPECT_EQ(playback.context.stream_state.thread, nullptr);
        const uint32_t target = timeline_frame_start_ms(timeline, frame);
        fake_now += 700;
        terminal_playback_ms_to_end(&playback);
        EXPECT_EQ(terminal_playback_position_ms(&playback), target);
        EXPECT_EQ(playback.context.stream_state.thread, nullptr);
        EXPECT_EQ(sound_test_advance(1024), 0u);
        sid_hold_move(&hold, INT32_MAX);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (playback.sid_importing && std::chrono::steady_clock::now() < limit) {
            terminal_playback_ms_to_end(&playback);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(playback.sid_importing);
        EXPECT_EQ(terminal_playback_position_ms(&playback), target);
        expect_ring_from(cursor, frame);
        terminal_playback_stop(&playback);
    }
}
