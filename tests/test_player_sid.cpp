// Playback control with a .sid imported while it plays (player_stream_pass): a
// seek before the import is done to a frame already imported plays the whole
// import's tune from there at once; one past the frames imported waits for the
// import, silent, its target's time shown, and then plays it from there; a sound
// that would outrun the frames made stops, its time standing, and plays on once
// they are well ahead. The tune is a counting fixture, imported for real, and
// held back where a test needs to know how far it has come (support/sid_hold.h);
// the sound goes to the test buffer, the clock is the test's.
#include "support/fixtures.h"
#include "support/sid_fixture.h"
#include "support/sid_hold.h"

#include "player/player.h"
#include "player/player_seam.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/play_core/terminal_clock.h"
#include "lib/play_core/terminal_sid.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> sid_bytes;
double sid_seconds = 0;
SidStream* loaded_stream = nullptr;
SidHold import_hold;
uint32_t now_ms = 0;

uint32_t clock_test()
{
    return now_ms;
}

int tune_load_stream(const char*, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                     int* samples_per_frame_out, int* file_size_out)
{
    *raw_out = nullptr;
    *file_size_out = 0;
    loaded_stream = sid_hold_start(&import_hold, sid_bytes, sid_seconds, engine);
    if (!loaded_stream)
        return ZSID_CANNOT_READ;
    *frame_count_out = engine->frame_count;
    *samples_per_frame_out = engine->samples_per_frame;
    return ZSID_OK;
}

SidStream* stream_take()
{
    SidStream* stream = loaded_stream;
    loaded_stream = nullptr;
    return stream;
}

// Until stop says so, passing the main loop's passes; false after 120 s.
template <typename Stop> bool passes_until(Stop stop)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stop()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        player_stream_pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ThreadPlayerSid : public testing::Test {
protected:
    PlayerSeam previous_seam{};
    std::vector<uint8_t> whole; // the zsid file of the whole import

    void SetUp() override
    {
        SidFixture fixture;
        fixture.code = sid_program_counter();
        sid_bytes = sid_fixture_build(fixture);
        sound_api_use_test_buffer();
        sound_test_reset();
        PlayerSeam seam = player_seam_default();
        seam.time_get_time = clock_test;
        seam.tune_load = tune_load_stream;
        seam.tune_stream_take = stream_take;
        previous_seam = player_seam_install(seam);
        player_state = PLAYER_NOTHING_CHOSEN;
        now_ms = 1000;
    }

    void TearDown() override
    {
        sid_hold_move(&import_hold, INT32_MAX); // before the stream is stopped
        player_release_at_exit();
        EXPECT_EQ(sound_test_live_buffers(), 0);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
        player_seam_install(previous_seam);
        sound_api_use_system();
    }

    // Plays seconds of the tune while they are imported, the import held once
    // hold frames are ready; with reference, imports them whole first into whole.
    void play(double seconds, bool reference, int32_t hold = INT32_MAX)
    {
        sid_seconds = seconds;
        import_hold.stream = nullptr;
        import_hold.frames = hold;
        TerminalSidRequest request;
        request.seconds = seconds;
        TerminalSidTune tune;
        std::string why;
        if (reference) {
            ASSERT_TRUE(terminal_sid_import(sid_bytes.data(), sid_bytes.size(), request, &whole, &tune, &why)) << why;
        }
        sound_test_set_cursor(0);
        player_open("counter.sid");
        ASSERT_EQ(player_state, PLAYER_PLAYING);
    }

    // The ring from the cursor on (the thread parked) against the whole import's
    // tune from frame on.
    void expect_ring_from(uint32_t cursor, int64_t frame)
    {
        const std::vector<uint8_t> expected = fixture_file_render(whole, frame, SOUND_BUFFER_BYTES);
        std::vector<uint8_t> from_cursor = sound_test_ring_from(cursor);
        from_cursor.resize(expected.size());
        EXPECT_TRUE(from_cursor == expected);
    }
};

// Frames of the counting fixture (19.95 ms) in ms, for the holds.
int32_t fixture_frames(uint32_t ms)
{
    return int32_t(int64_t(ms) * 50125 / 1000000);
}

} // namespace

// Seeks to 30 s and on to 40 s, paused and playing, while a minute is imported
// (the counter repeats every 256 calls: no more frames than those are ready before
// the import is done): no thread renders, the buffer stands and the time shows
// the target (the clock runs on meanwhile) until the import is done; then the ring
// holds the whole import's tune from the target frame on, and the time runs from
// there.
TEST_F(ThreadPlayerSid, SeekWaitsForTheImportWithItsTimeShown)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        play(60, true);
        if (paused)
            player_pause();
        player_seek(30000);
        player_seek_by(10000);
        // The start of the frame at 30 s (frames of 19.95 ms), then of the one 10 s on.
        const TuneTimeline timeline{tune_engine->frame_count, 0, tune_engine->samples_per_frame};
        const uint32_t first = timeline_frame_start_ms(timeline, timeline_linear_frame(timeline, 30000));
        const int64_t frame = timeline_linear_frame(timeline, first + 10000);
        const uint32_t target = timeline_frame_start_ms(timeline, frame);
        EXPECT_EQ(player_played_ms(), target);
        EXPECT_EQ(stream_thread_handle, nullptr);
        const uint32_t stops = sound_test_calls(SOUND_OP_STOP);
        for (int k = 0; k < 3; ++k) {
            now_ms += 700;
            player_stream_pass();
            EXPECT_EQ(player_played_ms(), target);
        }
        if (paused)
            player_pause(); // and on again: the buffer still waits for the import
        EXPECT_EQ(sound_test_advance(1024), 0u);
        const uint32_t cursor = 99 * 1024;
        sound_test_set_cursor(cursor);
        ASSERT_TRUE(passes_until([] { return stream_thread_handle != nullptr; }));
        EXPECT_EQ(player_state, PLAYER_PLAYING);
        EXPECT_EQ(player_played_ms(), target);
        now_ms += 500;
        EXPECT_EQ(player_played_ms(), target + 500);
        EXPECT_GE(sound_test_calls(SOUND_OP_STOP), stops);
        player_pause();
        expect_ring_from(cursor, frame);
        player_stop();
    }
}

// The time brought past the frames made (as a machine too busy for the import
// would): the buffer stops with the time standing where it was, and once the
// import is a second ahead of it, the buffer plays and the time runs on.
TEST_F(ThreadPlayerSid, SoundThatWouldOutrunTheImportWaitsForIt)
{
    play(120, false);
    const uint32_t plays = sound_test_calls(SOUND_OP_PLAY);
    const uint32_t stops = sound_test_calls(SOUND_OP_STOP);
    now_ms += 30000; // 30 s on: far past what the first moments import
    const uint32_t held = player_played_ms();
    ASSERT_EQ(held, 30000u);
    player_stream_pass();
    EXPECT_EQ(sound_test_calls(SOUND_OP_STOP), stops + 1);
    now_ms += 5000;
    player_stream_pass();
    EXPECT_EQ(player_played_ms(), held);
    ASSERT_TRUE(passes_until([plays] { return sound_test_calls(SOUND_OP_PLAY) > plays; }));
    EXPECT_EQ(player_played_ms(), held);
    now_ms += 250;
    EXPECT_EQ(player_played_ms(), held + 250);
    player_stop();
}

// Seeks while a minute of the 16-bit counter (every frame made is ready) is
// imported, paused and playing, each with the cursor moved on: to frames already
// imported they go at once, the ring holding the whole import's tune from the
// target frame and the time running from its start; the first through a seek
// table opened from the 20 s imported then, the next past that copy once the
// import has come to 40 s, then one back. One just before the last frame
// imported goes, its buffer stopped at once for want of frames. One past the 40 s
// waits, silent, with its time shown, until the import is done.
TEST_F(ThreadPlayerSid, SeekToFramesImportedGoesAtOnce)
{
    SidFixture fixture;
    fixture.code = sid_program_counter_16();
    sid_bytes = sid_fixture_build(fixture);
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
        play(60, true, fixture_frames(steps[0].hold_ms));
        if (paused)
            player_pause();
        const TuneTimeline timeline{tune_engine->frame_count, 0, tune_engine->samples_per_frame};
        uint32_t cursor = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int32_t ready = sid_hold_move(&import_hold, fixture_frames(step.hold_ms));
            const int64_t frame = timeline_linear_frame(timeline, step.target_ms);
            // Well before the last frame imported (the ring holds some 200 frames):
            // it is written whole, and the sound does not stop for want of frames.
            ASSERT_LT(frame + 250, ready);
            cursor += 77 * 1024;
            sound_test_set_cursor(cursor);
            player_seek(step.target_ms);
            ASSERT_NE(stream_thread_handle, nullptr);
            const uint32_t start = timeline_frame_start_ms(timeline, frame);
            EXPECT_EQ(player_played_ms(), start);
            if (!paused)
                player_pause(); // the thread parked for the ring
            expect_ring_from(cursor, frame);
            if (paused)
                continue;
            player_pause();
            now_ms += 300;
            player_stream_pass();
            EXPECT_EQ(player_played_ms(), start + 300);
        }
        // Just before the last frame imported: it goes, but a playing buffer stops
        // at once, the time standing at the target, until the import is ahead.
        const int32_t ready = sid_hold_move(&import_hold, fixture_frames(40000));
        const uint32_t last = timeline_frame_start_ms(timeline, ready - 10);
        player_seek(last + 1);
        EXPECT_NE(stream_thread_handle, nullptr);
        EXPECT_EQ(player_played_ms(), last);
        EXPECT_EQ(sound_test_advance(1024), 0u);
        now_ms += 300;
        player_stream_pass();
        EXPECT_EQ(player_played_ms(), last);
        // Past the frames imported: it waits for the whole import.
        const int64_t frame = timeline_linear_frame(timeline, 50000);
        ASSERT_GT(frame, ready);
        player_seek(50000);
        EXPECT_EQ(stream_thread_handle, nullptr);
        const uint32_t target = timeline_frame_start_ms(timeline, frame);
        now_ms += 700;
        player_stream_pass();
        EXPECT_EQ(player_played_ms(), target);
        EXPECT_EQ(stream_thread_handle, nullptr);
        cursor += 77 * 1024;
        sound_test_set_cursor(cursor);
        sid_hold_move(&import_hold, INT32_MAX);
        ASSERT_TRUE(passes_until([] { return stream_thread_handle != nullptr; }));
        EXPECT_EQ(player_played_ms(), target);
        if (!paused)
            player_pause();
        expect_ring_from(cursor, frame);
        player_stop();
    }
}
