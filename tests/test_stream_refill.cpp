// One refill of the looping buffer: how many frames fit behind the play cursor,
// where each lands (split at the ring's end), and that the samples are the
// engine's frames in order, none lost or repeated.
#include "support/test_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t FRAME_BYTES = 1280; // 640 samples of a 50 Hz tune

// The ring as it must be after frames written from start on, byte k of the stream
// at (start + k) modulo the ring size, over a ring that was silent.
std::vector<uint8_t> expected_ring(TestPlayback& playback, uint32_t start, uint32_t frames)
{
    std::vector<uint8_t> ring(SOUND_BUFFER_BYTES, 0);
    const std::vector<uint8_t> stream = playback.next_reference_bytes(frames);
    for (size_t k = 0; k < stream.size(); ++k)
        ring[(start + k) % SOUND_BUFFER_BYTES] = stream[k];
    return ring;
}

} // namespace

TEST(StreamRefill, WritesTheWholeFramesThatFitBehindTheCursor)
{
    struct Case {
        const char* name;
        uint32_t write_pos;
        uint32_t cursor;
        uint32_t frames;
        uint32_t write_pos_after;
        int32_t split_frame; // the frame that straddles the end, -1 for none
        uint32_t split_bytes1;
        uint32_t split_bytes2;
    };
    const Case cases[] = {
        {"cursor ahead", 4096, 100000, 74, 98816, -1, 0, 0},
        {"across the end", 250000, 2000, 6, 1680, 4, 880, 400},
        {"split from the start value", 254976, 1000, 1, 256, 0, 1024, 256},
        {"cursor at write_pos: whole buffer", 4096, 4096, 200, 4096, 196, 1024, 256},
        {"less than one frame", 4096, 4096 + FRAME_BYTES - 2, 0, 4096, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlayback playback;
        ASSERT_NE(playback.buffer, nullptr);
        ASSERT_EQ(playback.samples_per_frame, 640);
        sound_test_set_cursor(c.cursor);
        uint32_t write_pos = c.write_pos;
        stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                      SOUND_BUFFER_BYTES);

        EXPECT_EQ(write_pos, c.write_pos_after);
        EXPECT_EQ(playback.engine->current_frame, int32_t(c.frames));
        EXPECT_EQ(sound_test_calls(SOUND_OP_GET_POSITION), 1u);
        EXPECT_EQ(sound_test_calls(SOUND_OP_LOCK), c.frames);
        const std::vector<SoundTestUnlock> unlocks = sound_test_unlocks();
        ASSERT_EQ(unlocks.size(), c.frames);
        for (uint32_t f = 0; f < c.frames; ++f) {
            const SoundTestUnlock& u = unlocks[f];
            EXPECT_EQ(u.region1_offset, (c.write_pos + f * FRAME_BYTES) % SOUND_BUFFER_BYTES) << f;
            if (int32_t(f) == c.split_frame) {
                EXPECT_EQ(u.bytes1, c.split_bytes1);
                EXPECT_EQ(u.region2_offset, 0);
                EXPECT_EQ(u.bytes2, c.split_bytes2);
            } else {
                EXPECT_EQ(u.bytes1, FRAME_BYTES) << f;
                EXPECT_EQ(u.region2_offset, -1) << f;
                EXPECT_EQ(u.bytes2, 0u) << f;
            }
        }
        EXPECT_EQ(sound_test_ring(), expected_ring(playback, c.write_pos, c.frames));
    }
}

TEST(StreamRefill, AFailedCursorReadOrLockWritesNothing)
{
    for (const SoundOperation op : {SOUND_OP_GET_POSITION, SOUND_OP_LOCK}) {
        SCOPED_TRACE(op);
        TestPlayback playback;
        ASSERT_NE(playback.buffer, nullptr);
        sound_test_set_cursor(100000);
        sound_test_fail(op, SOUND_FAILED);
        uint32_t write_pos = 4096;
        stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                      SOUND_BUFFER_BYTES);
        EXPECT_EQ(write_pos, 4096u);
        EXPECT_EQ(playback.engine->current_frame, 0);
        EXPECT_EQ(sound_test_calls(SOUND_OP_LOCK), op == SOUND_OP_LOCK ? 1u : 0u);
        EXPECT_TRUE(sound_test_unlocks().empty());
        EXPECT_EQ(sound_test_ring(), std::vector<uint8_t>(SOUND_BUFFER_BYTES, 0));
    }
}

// Refills between stretches of playing, as the thread runs them, over more than
// two trips round the ring and past the tune's loop: the listener hears the
// buffer's initial silence up to byte 4096 and then exactly the engine's frames.
TEST(StreamRefill, WhatPlaysIsTheEngineOutputInOrder)
{
    TestPlayback playback(300);
    ASSERT_NE(playback.buffer, nullptr);
    uint32_t write_pos = STREAM_FIRST_WRITE_POS;
    uint32_t played = 0;
    uint32_t step = 1000;
    while (played < 3 * SOUND_BUFFER_BYTES) {
        stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                      SOUND_BUFFER_BYTES);
        step = (step * 7 + 2342) % 19000 + 1000; // uneven stretches, so splits fall anywhere
        played += sound_test_advance(step & ~1u);
    }
    const std::vector<uint8_t> heard = sound_test_played();
    ASSERT_EQ(heard.size(), played);
    EXPECT_EQ(std::vector<uint8_t>(heard.begin(), heard.begin() + 4096),
              std::vector<uint8_t>(4096, 0));
    const uint32_t frames = (played - 4096) / FRAME_BYTES;
    const std::vector<uint8_t> expected = playback.next_reference_bytes(frames);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + 4096));
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0)); // the tune does sound
}

// A refill that fills the buffer right up to the cursor leaves write_pos equal to
// it. If the cursor has not moved by the next refill (the buffer was stopped, as
// around a pause), nothing has played and the queued sound must stay; once one
// frame's worth has played, exactly one frame is written.
TEST(StreamRefill, AFullBufferWhoseCursorStoodStillIsNotOverwritten)
{
    TestPlayback playback;
    ASSERT_NE(playback.buffer, nullptr);
    sound_test_set_cursor(4096 + 10 * FRAME_BYTES);
    uint32_t write_pos = 4096 + 10 * FRAME_BYTES; // as after the refill that filled the ring
    bool ring_full = true;
    stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                  SOUND_BUFFER_BYTES, &ring_full);
    EXPECT_EQ(playback.engine->current_frame, 0);
    EXPECT_EQ(sound_test_calls(SOUND_OP_LOCK), 0u);
    EXPECT_TRUE(ring_full);

    sound_test_advance(FRAME_BYTES);
    stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                  SOUND_BUFFER_BYTES, &ring_full);
    EXPECT_EQ(playback.engine->current_frame, 1);
    EXPECT_EQ(write_pos, 4096 + 11 * FRAME_BYTES);
    EXPECT_TRUE(ring_full); // written right up to the cursor again

    // A buffer that is not full from a previous refill is refilled whole.
    ring_full = false;
    stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                  SOUND_BUFFER_BYTES, &ring_full);
    EXPECT_EQ(playback.engine->current_frame, 201);
}
