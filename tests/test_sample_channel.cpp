// Sample channel: triggers, nibble timing, levels, clamping and the state that
// carries over between samples. The channel's two steps are driven directly over a
// frame buffer of known contents.
#include "support/fixtures.h"

#include "lib/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using Added = std::vector<int32_t>;

ZsidTune sample_tune(int frame_count, std::vector<uint8_t> data)
{
    ZsidTune tune = fixture_tune(frame_count);
    tune.flags = 0x03; // samples, 50 Hz: 640 samples per frame
    tune.sample_data = std::move(data);
    return tune;
}

void set_trigger(ZsidTune& tune, int frame, uint8_t command, uint16_t start, uint16_t end,
                 uint16_t period)
{
    ZsidFrame& f = tune.frames[size_t(frame)];
    f.sample_command = command;
    f.sample_start = start;
    f.sample_end = end;
    f.sample_period = period;
}

// One frame's trigger and mix over a frame buffer filled with base[i] (base repeats
// its last value); returns the frame.
std::vector<int16_t> run_frame(SidEngine* e, const std::vector<int16_t>& base)
{
    for (int32_t i = 0; i < e->samples_per_frame; ++i)
        e->frame_buffer[i] = base[std::min(size_t(i), base.size() - 1)];
    sample_channel_trigger(e);
    sample_channel_mix(e);
    return std::vector<int16_t>(e->frame_buffer, e->frame_buffer + e->samples_per_frame);
}

// What the channel added to a frame of zeros.
Added run_frame_added(SidEngine* e)
{
    const std::vector<int16_t> out = run_frame(e, {0});
    return Added(out.begin(), out.end());
}

// The samples of a run of frames at which the channel's value changes.
std::vector<int32_t> value_changes(const Added& added)
{
    std::vector<int32_t> at;
    for (size_t j = 1; j < added.size(); ++j)
        if (added[j] != added[j - 1])
            at.push_back(int32_t(j));
    return at;
}

// Prefix of `added`, then zeros.
Added expect_added(std::initializer_list<int32_t> prefix, size_t size = 640)
{
    Added out(prefix);
    out.resize(size, 0);
    return out;
}

} // namespace

TEST(SampleChannel, WithoutATriggerFrameZeroChangesOnlyItsFirstSample)
{
    // From the zeroed state the first output sample steps (7862 >= period 0), plays
    // the low nibble of the zero byte (level -8 x 512) and ends the channel.
    struct Case { uint8_t command; uint16_t start, end, period; };
    for (const Case c : {Case{0, 0, 0, 0}, Case{239, 1, 2, 123}}) {
        SCOPED_TRACE(int(c.command));
        ZsidTune tune = sample_tune(2, {0xAB, 0xCD, 0xEF});
        set_trigger(tune, 0, c.command, c.start, c.end, c.period);
        SidEngine* e = fixture_engine(tune);
        const int32_t cursor = e->sample_cursor;
        std::vector<int16_t> base(640);
        for (size_t i = 0; i < base.size(); ++i)
            base[i] = int16_t(int(i) * 37 - 9000);
        std::vector<int16_t> expected = base;
        expected[0] = int16_t(base[0] - 12288);
        EXPECT_EQ(run_frame(e, base), expected);
        EXPECT_EQ(e->sample_cursor, cursor + 7);
        EXPECT_EQ(e->sample_period, 0); // the trigger's bytes were ignored
        EXPECT_EQ(e->sample_end, 0);
        EXPECT_EQ(e->sample_pos, 1);
        EXPECT_EQ(e->sample_ended, 1);
        EXPECT_EQ(e->sample_fetch, 1);
        EXPECT_EQ(e->sample_phase, 7862);
        // Ended: nothing is added and the accumulator stands still.
        EXPECT_EQ(run_frame(e, base), base);
        EXPECT_EQ(e->sample_phase, 7862);
        engine_free(e);
    }
}

TEST(SampleChannel, Command255IsFullLevelAndTheRestHalf)
{
    struct Case { uint8_t command; int32_t nibble15, nibble0; int32_t soft; };
    for (const Case c : {Case{255, 10752, -12288, 0}, Case{254, 5376, -6144, 1}, Case{240, 5376, -6144, 1}}) {
        SCOPED_TRACE(int(c.command));
        ZsidTune tune = sample_tune(2, {0xF0});
        set_trigger(tune, 1, c.command, 0, 1, 8);
        SidEngine* e = fixture_engine(tune);
        run_frame_added(e); // frame 0 ends the channel with sample_fetch at 1
        // High nibble, then low nibble, then the end: silent with sample_fetch at 1.
        EXPECT_EQ(run_frame_added(e), expect_added({c.nibble15, c.nibble0}));
        EXPECT_EQ(e->sample_soft, c.soft);
        EXPECT_EQ(e->sample_ended, 1);
        EXPECT_EQ(e->sample_fetch, 1);
        engine_free(e);
    }
}

TEST(SampleChannel, Period123StepsEveryFourSamplesWithAFiveNowAndThen)
{
    // 31488 / 7862 = 4.005 output samples per nibble. Nibbles 8 and 15 alternate
    // (levels 0 and 7), so every step shows as a change of value.
    ZsidTune tune = sample_tune(4, std::vector<uint8_t>(400, 0x8F));
    set_trigger(tune, 0, 255, 0, 400, 123);
    SidEngine* e = fixture_engine(tune);
    Added added;
    for (int frame = 0; frame < 4; ++frame) {
        const Added f = run_frame_added(e);
        added.insert(added.end(), f.begin(), f.end());
    }
    // Frame 0 starts from a zero accumulator: the first step is at the fifth sample
    // and plays the low nibble of the zero byte (sample_fetch was 0).
    EXPECT_EQ(added[3], 0);
    EXPECT_EQ(added[4], -12288);
    EXPECT_EQ(added[8], 0);
    EXPECT_EQ(added[12], 10752);
    std::vector<int32_t> steps = value_changes(added);
    ASSERT_EQ(steps.front(), 4);
    std::vector<size_t> fives; // step numbers that follow a gap of 5
    for (size_t k = 1; k < steps.size(); ++k) {
        const int32_t gap = steps[k] - steps[k - 1];
        ASSERT_TRUE(gap == 4 || gap == 5) << "step " << k << " gap " << gap;
        if (gap == 5)
            fives.push_back(k);
    }
    ASSERT_GE(fives.size(), 3u);
    for (size_t i = 1; i < fives.size(); ++i) {
        const size_t apart = fives[i] - fives[i - 1];
        EXPECT_TRUE(apart == 196 || apart == 197) << apart;
    }
    engine_free(e);
}

TEST(SampleChannel, PeriodsUpTo30StepOnEverySample)
{
    struct Case { uint16_t period; bool every_sample; };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{30, true}, Case{31, false}}) {
        SCOPED_TRACE(c.period);
        ZsidTune tune = sample_tune(2, std::vector<uint8_t>(400, 0x8F));
        set_trigger(tune, 1, 255, 0, 400, c.period);
        SidEngine* e = fixture_engine(tune);
        run_frame_added(e);
        const int32_t phase = e->sample_phase;
        const Added added = run_frame_added(e);
        EXPECT_EQ(value_changes(added).size() == 639, c.every_sample);
        if (c.every_sample) { // the surplus accumulates: 7862 - 256 x period per sample
            EXPECT_EQ(e->sample_phase, phase + 640 * (7862 - 256 * c.period));
        }
        engine_free(e);
    }
}

TEST(SampleChannel, AccumulatorSaturatesInsteadOfOverflowing)
{
    ZsidTune tune = sample_tune(2, std::vector<uint8_t>(400, 0x8F));
    set_trigger(tune, 1, 255, 0, 400, 30);
    SidEngine* e = fixture_engine(tune);
    run_frame_added(e);
    e->sample_phase = INT32_MAX - 1000; // as after hours of a short period
    const Added added = run_frame_added(e);
    EXPECT_EQ(value_changes(added).size(), 639u); // still a step on every sample
    EXPECT_EQ(e->sample_phase, INT32_MAX - 30 * 256);
    engine_free(e);
}

TEST(SampleChannel, EndEqualToStartPlaysOneByte)
{
    ZsidTune tune = sample_tune(2, {0, 0, 0, 0, 0, 0xC3, 0x77});
    set_trigger(tune, 1, 255, 5, 5, 123);
    SidEngine* e = fixture_engine(tune);
    run_frame_added(e); // ends holding -4096 (x 3 = -12288), accumulator at 7862
    // The held level until the first step (at sample 3 from 7862); nibble 12 for one
    // period of four samples; nibble 3 for one sample; silence.
    EXPECT_EQ(run_frame_added(e),
              expect_added({-12288, -12288, -12288, 6144, 6144, 6144, 6144, -7680}));
    EXPECT_EQ(e->sample_ended, 1);
    engine_free(e);
}

TEST(SampleChannel, SumsClampToPlusMinus32767)
{
    ZsidTune tune = sample_tune(2, {0xF0, 0xF0, 0x88});
    set_trigger(tune, 1, 255, 0, 3, 0);
    SidEngine* e = fixture_engine(tune);
    run_frame_added(e);
    // Nibbles 15, 0, 15, 0, 8, 8 add 10752, -12288, 10752, -12288, 0, 0; then the end.
    const std::vector<int16_t> base = {30000, -20480, 1000, 20000, -32768, 5, -32768};
    const std::vector<int16_t> out = run_frame(e, base);
    const std::vector<int16_t> expected = {32767, -32767, 11752, 7712, -32767, 5, -32768};
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 7), expected);
    // After the end the samples are not touched, so -32768 stays.
    EXPECT_EQ(out.back(), -32768);
    engine_free(e);
}

TEST(SampleChannel, RetriggerCarriesTheNibbleToggle)
{
    // 639 samples per frame: a sample stepping on every output sample (period 0)
    // ends frame 1 with an odd number of steps, right after a high nibble.
    const uint16_t timer = 19625; // 19625 x 32000 / 982750 = 639.02
    std::vector<uint8_t> data(400, 0x00);
    data[319] = 0xAB;
    data[350] = 0x12;
    data[351] = 0x34;
    struct Case { uint16_t first_end; uint8_t fetch; Added starts; };
    const Case cases[] = {
        // The first sample ended (after byte 0): the new one begins with the high nibble
        // of its start byte: nibbles 1, 2, 3, 4.
        {1, 1, {-10752, -9216, -7680, -6144}},
        // Still playing, sample_fetch 0 after the high nibble of byte 319: the new
        // sample first plays that byte's low nibble (11), skips its own start byte,
        // and goes on with byte 351: nibbles 11, 3, 4.
        {400, 0, {4608, -7680, -6144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_end);
        ZsidTune tune = sample_tune(3, data);
        tune.flags = 0x01;
        tune.timer = timer;
        set_trigger(tune, 1, 255, 0, c.first_end, 0);
        set_trigger(tune, 2, 255, 350, 360, 0);
        SidEngine* e = fixture_engine(tune);
        ASSERT_EQ(e->samples_per_frame, 639);
        run_frame_added(e);
        run_frame_added(e);
        EXPECT_EQ(e->sample_fetch, c.fetch);
        const Added added = run_frame_added(e);
        EXPECT_EQ(Added(added.begin(), added.begin() + int(c.starts.size())), c.starts);
        engine_free(e);
    }
}
