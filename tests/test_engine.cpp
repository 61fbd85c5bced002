// The engine record: cursors and seeking.
#include "support/fixtures.h"

#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

namespace {

// The frame data is stored by column. Each voice takes 7 * n bytes: one control byte per frame,
// then two bytes per frame each for frequency, pulse and envelope. With n = 10 and s = 4, voice 2
// has its control cursor at d + 74 and its frequency cursor at d + 88.
void expect_cursors_at(const SidEngine* e, int32_t s)
{
    const int32_t n = e->frame_count;
    const int32_t d = e->data_offset;
    EXPECT_EQ(e->current_frame, s);
    for (int32_t v = 0; v < 3; ++v) {
        const SidVoice& voice = e->voices[v];
        EXPECT_EQ(voice.control_cursor, d + 7 * n * v + s) << "voice " << v + 1;
        EXPECT_EQ(voice.frequency_cursor, d + 7 * n * v + n + 2 * s);
        EXPECT_EQ(voice.pulse_cursor, d + 7 * n * v + 3 * n + 2 * s);
        EXPECT_EQ(voice.envelope_cursor, d + 7 * n * v + 5 * n + 2 * s);
    }
    // The filter column follows the three voices and holds four bytes per frame.
    EXPECT_EQ(e->filter_cursor, d + 21 * n + 4 * s);
}

} // namespace

TEST(EngineSeek, PutsEveryCursorAtTheStartFrame)
{
    ZsidTune tune = fixture_tune(10);
    tune.flags = 0x03;
    SidEngine* engine = fixture_engine(tune);
    struct Case { int32_t start; int32_t expected; };
    // A start at or past the frame count of 10 goes to frame 0, not to the last frame.
    for (const Case c : {Case{0, 0}, Case{9, 9}, Case{10, 0}, Case{11, 0}, Case{0x7FFFFFFF, 0}, Case{4, 4}}) {
        engine_seek(engine, c.start);
        expect_cursors_at(engine, c.expected);
        // Sample entries, seven bytes per frame, come after 21 * n voice and 4 * n filter bytes;
        // start 9 gives offset 313.
        EXPECT_EQ(engine->sample_cursor, engine->data_offset + 25 * 10 + 7 * c.expected);
        EXPECT_EQ(engine->sample_data_offset, engine->data_offset + 32 * 10);
    }
    engine_free(engine);
}

TEST(EngineSeek, WithoutSamplesLeavesTheSampleCursorsAlone)
{
    SidEngine* engine = fixture_engine(fixture_tune(10));
    // Arbitrary marks, so that a write by the seek would show.
    engine->sample_cursor = 12345;
    engine->sample_data_offset = 678;
    engine_seek(engine, 3);
    expect_cursors_at(engine, 3);
    EXPECT_EQ(engine->sample_cursor, 12345);
    EXPECT_EQ(engine->sample_data_offset, 678);
    engine_free(engine);
}

TEST(EngineRecord, FreshVoicesStartCleared)
{
    SidEngine* engine = fixture_engine(fixture_tune(2));
    for (SidVoice& voice : engine->voices) {
        EXPECT_EQ(voice.phase, 0u);
        EXPECT_EQ(voice.noise_value, 0);
        EXPECT_EQ(voice.envelope_state, 0);
        EXPECT_EQ(voice.last_sample, 0);
        // An assertion, so that a null buffer ends the test before the loop reads samples.
        ASSERT_NE(voice_output(&voice), nullptr);
        for (int i = 0; i < engine->samples_per_frame; ++i)
            ASSERT_EQ(voice.output[i], 0);
    }
    for (int16_t h : engine->filter_history)
        EXPECT_EQ(h, 0);
    engine_free(engine);
}

TEST(EngineRecord, FreeAcceptsAnEmptyOrFailedEngine)
{
    engine_free(nullptr);
    SidEngine* engine = engine_alloc();
    engine_free(engine); // nothing allocated but the record
    engine = engine_alloc();
    const std::vector<uint8_t> wrong = zsid_file_build(std::vector<uint8_t>(40, 'x'));
    int frames = 0, samples = 0;
    // A failed open leaves the image with the engine, so the caller must still free the engine.
    EXPECT_NE(zsid_open(engine, wrong.data(), wrong.size(), &frames, &samples), 0);
    EXPECT_NE(engine->image, nullptr);
    EXPECT_EQ(engine->frame_buffer, nullptr);
    engine_free(engine); // image and record only; LeakSanitizer checks nothing stays
}
