// The streaming thread's control: pause parks it between refills, resume keeps
// the 200 ms rhythm, end cuts a wait short and joins. Refills are seen through the
// test buffer's call counts (each refill reads the play cursor exactly once).
#include "support/test_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uint32_t FRAME_BYTES = 1280;
constexpr milliseconds PATIENCE(5000); // how long a test waits for a refill that must come

void context_fill(StreamContext& context, const TestPlayback& playback)
{
    context.sound_buffer = playback.buffer;
    context.engine = playback.engine;
    context.samples_per_frame = playback.samples_per_frame;
    context.buffer_bytes = SOUND_BUFFER_BYTES;
    context.write_pos = STREAM_FIRST_WRITE_POS;
}

struct Calls {
    uint32_t reads;
    uint32_t locks;
    uint32_t unlocks;
    bool operator==(const Calls&) const = default;
};

Calls calls_now()
{
    return {sound_test_calls(SOUND_OP_GET_POSITION), sound_test_calls(SOUND_OP_LOCK),
            sound_test_calls(SOUND_OP_UNLOCK)};
}

int64_t ms_since(steady_clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

} // namespace

TEST(ThreadStream, NoRefillWhilePausedAndTheLateOneComesAtOnceOnResume)
{
    TestPlayback playback;
    ASSERT_NE(playback.buffer, nullptr);
    sound_test_set_cursor(4096 + 3 * FRAME_BYTES); // a first refill of 3 frames
    StreamContext context;
    context_fill(context, playback);
    ASSERT_NE(stream_thread_start(&context), nullptr);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 1, PATIENCE));

    stream_thread_pause(&context);
    const Calls paused = calls_now();
    EXPECT_EQ(paused.locks, paused.unlocks); // no frame is half written
    sound_test_advance(10 * FRAME_BYTES);   // what played up to the pause
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(calls_now(), paused);

    // More than 200 ms have passed since the last refill: the next one is due now.
    const auto resumed = steady_clock::now();
    stream_thread_resume(&context);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 2, PATIENCE));
    EXPECT_LT(ms_since(resumed), 150);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_UNLOCK, 13, PATIENCE));
    stream_thread_end(&context);
    EXPECT_EQ(context.write_pos, 4096 + 13 * FRAME_BYTES);
}

// Pause just after a refill and resume 100 ms later: the next refill keeps its
// place 200 ms after the refill's end; it neither comes at once nor waits a fresh
// 200 ms from the resume (300 ms after the pause).
TEST(ThreadStream, ResumeKeepsTheRhythmOfTheLastRefill)
{
    TestPlayback playback;
    ASSERT_NE(playback.buffer, nullptr);
    sound_test_set_cursor(4096 + 2); // less than a frame free: the refill is short
    StreamContext context;
    context_fill(context, playback);
    ASSERT_NE(stream_thread_start(&context), nullptr);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 1, PATIENCE));
    stream_thread_pause(&context); // returns once the refill has ended
    const auto paused = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(100));
    stream_thread_resume(&context);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 2, PATIENCE));
    const int64_t after_pause = ms_since(paused);
    stream_thread_end(&context);
    EXPECT_GE(after_pause, 150);
    EXPECT_LT(after_pause, 270);
}

TEST(ThreadStream, EndOnAPausedThreadRefillsNoMore)
{
    TestPlayback playback;
    ASSERT_NE(playback.buffer, nullptr);
    StreamContext context;
    context_fill(context, playback);
    ASSERT_NE(stream_thread_start(&context), nullptr);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 1, PATIENCE));
    stream_thread_pause(&context);
    const Calls paused = calls_now();
    sound_test_advance(20 * FRAME_BYTES);
    std::this_thread::sleep_for(milliseconds(250));
    stream_thread_end(&context);
    EXPECT_EQ(calls_now(), paused);
    EXPECT_EQ(context.stream_state.thread, nullptr);
}

TEST(ThreadStream, EndCutsTheWaitShort)
{
    TestPlayback playback;
    ASSERT_NE(playback.buffer, nullptr);
    sound_test_set_cursor(4096 + 2); // less than a frame free: the refill ends at once
    StreamContext context;
    context_fill(context, playback);
    ASSERT_NE(stream_thread_start(&context), nullptr);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 1, PATIENCE));
    std::this_thread::sleep_for(milliseconds(10)); // well inside the 200 ms wait
    const auto ending = steady_clock::now();
    stream_thread_end(&context);
    EXPECT_LT(ms_since(ending), 120);
    EXPECT_EQ(sound_test_calls(SOUND_OP_GET_POSITION), 1u);
}

// Playback control keeps one StreamContext from one playback to the next. A first
// refill that fills the ring right up to the cursor marks it full; the next
// playback's first refill, with the cursor again exactly at the first write
// position, must see an empty ring and write the whole of it, not leave the ring
// as a new buffer holds it (about 4 s of silence).
TEST(ThreadStream, EachPlaybackStartsWithAnEmptyRing)
{
    StreamContext context;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestPlayback playback;
        ASSERT_NE(playback.buffer, nullptr);
        sound_test_set_cursor(STREAM_FIRST_WRITE_POS);
        context_fill(context, playback);
        ASSERT_NE(stream_thread_start(&context), nullptr);
        ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, 1, PATIENCE));
        stream_thread_end(&context); // lets the first refill finish
        EXPECT_EQ(sound_test_calls(SOUND_OP_UNLOCK), SOUND_BUFFER_BYTES / FRAME_BYTES);
        EXPECT_EQ(context.write_pos, STREAM_FIRST_WRITE_POS);
        const std::vector<uint8_t> ring = sound_test_ring();
        std::vector<uint8_t> from_first(ring.begin() + STREAM_FIRST_WRITE_POS, ring.end());
        from_first.insert(from_first.end(), ring.begin(), ring.begin() + STREAM_FIRST_WRITE_POS);
        EXPECT_EQ(from_first, playback.next_reference_bytes(SOUND_BUFFER_BYTES / FRAME_BYTES));
    }
}

// Random control sequences against a cursor that moves meanwhile. Each run starts
// a thread, pauses, resumes, advances the cursor and waits for the run's first
// refill in random order, and ends it; the stream carries on across runs. The
// cursor (at played bytes, modulo the ring) never overtakes what has been written,
// so the listener must hear the initial silence and then every frame exactly once,
// in order, however the controls fell.
//
// How far the cursor may go is taken only from what the thread guarantees, never
// from what it happened to write: an end may come before a thread's first refill
// (on a slow start it always does), and a refill reads the cursor at some moment
// of its run. What is certain: a thread that runs unpaused refills at once, so a
// run that saw its first refill read the cursor (at or after where the run found
// it) leaves the ring filled to within a frame of a whole ring ahead of that point,
// since end lets the refill finish. So the amount played is the same on every
// machine and under any load.
TEST(ThreadStream, RandomControlSequencesLoseNoFrame)
{
    TestPlayback playback(300);
    ASSERT_NE(playback.buffer, nullptr);
    StreamContext context;
    context_fill(context, playback);
    std::mt19937 random(20260101);
    uint32_t played = 0;
    // Bytes of the stream (the initial silence, then the frames) certainly in the
    // ring by now: the cursor may advance up to here.
    uint32_t written = STREAM_FIRST_WRITE_POS;
    int refills_seen = 0;

    for (int run = 0; run < 1000; ++run) {
        const uint32_t played_at_start = played;
        const uint32_t reads_at_start = sound_test_calls(SOUND_OP_GET_POSITION);
        bool refilled = false;
        ASSERT_NE(stream_thread_start(&context), nullptr);
        bool paused = false;
        Calls at_pause{};
        const int steps = int(random() % 5);
        for (int step = 0; step < steps; ++step) {
            switch (random() % 5) {
            case 0:
                stream_thread_pause(&context);
                if (!paused) {
                    at_pause = calls_now();
                    EXPECT_EQ(at_pause.locks, at_pause.unlocks) << "run " << run;
                }
                paused = true;
                break;
            case 1:
                if (paused) {
                    EXPECT_EQ(calls_now(), at_pause) << "run " << run;
                }
                stream_thread_resume(&context);
                paused = false;
                break;
            case 2: {
                const uint32_t bytes = (random() % (3 * FRAME_BYTES)) & ~1u;
                const uint32_t lead = written - played;
                uint32_t allowed = bytes < lead ? bytes : lead;
                // write_pos is always 4096 + whole frames, 256 modulo a frame. A cursor
                // at rest exactly on it means an empty ring to the next refill, which
                // would overwrite a full one; this cursor never stops there.
                if ((played + allowed) % SOUND_BUFFER_BYTES % FRAME_BYTES == 256)
                    allowed -= 2;
                ASSERT_EQ(sound_test_advance(allowed), allowed) << "run " << run;
                played += allowed;
                break;
            }
            case 3:
                if (!paused) {
                    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_GET_POSITION, reads_at_start + 1, PATIENCE))
                        << "run " << run;
                    refilled = true;
                }
                break;
            default:
                std::this_thread::yield();
                break;
            }
        }
        if (paused) {
            EXPECT_EQ(calls_now(), at_pause) << "run " << run;
        }
        stream_thread_end(&context);
        ASSERT_EQ(context.stream_state.thread, nullptr);
        const uint32_t frames = sound_test_calls(SOUND_OP_UNLOCK);
        ASSERT_EQ(context.write_pos, (4096 + uint64_t(frames) * FRAME_BYTES) % SOUND_BUFFER_BYTES)
            << "run " << run;
        if (refilled) {
            ++refills_seen;
            written = std::max(written, played_at_start + SOUND_BUFFER_BYTES - FRAME_BYTES);
            ASSERT_GE(4096 + uint64_t(frames) * FRAME_BYTES, written) << "run " << run;
        }
    }

    const uint32_t frames = sound_test_calls(SOUND_OP_UNLOCK);
    const int32_t expected_frame = frames < 300 ? int32_t(frames) : int32_t(150 + (frames - 150) % 150);
    EXPECT_EQ(playback.engine->current_frame, expected_frame);
    const std::vector<uint8_t> heard = sound_test_played();
    ASSERT_EQ(heard.size(), played);
    // The seed gives a schedule with a few hundred awaited refills and several rings'
    // worth played; the numbers follow from the schedule alone.
    ASSERT_GT(refills_seen, 100);
    ASSERT_GT(played, 4096u + 2 * SOUND_BUFFER_BYTES);
    EXPECT_EQ(std::vector<uint8_t>(heard.begin(), heard.begin() + 4096),
              std::vector<uint8_t>(4096, 0));
    const std::vector<uint8_t> expected = playback.next_reference_bytes((played - 4096) / FRAME_BYTES);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + 4096));
}
