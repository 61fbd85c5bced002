// Filters: exact sample sequences of the low-pass and band-pass recursions, and the
// history they share across calls.
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Samples = std::vector<int16_t>;
using History = std::vector<int16_t>;

class Filter : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables_init();
        engine = engine_alloc(); // zeroed record: zero history
    }
    void TearDown() override
    {
        engine_free(engine);
        tables_free();
    }
    History history() const
    {
        return History(engine->filter_history, engine->filter_history + 4);
    }
    void set_history(const History& h)
    {
        for (int i = 0; i < 4; ++i)
            engine->filter_history[i] = h[size_t(i)];
    }
    Samples lowpass(Samples s, int32_t cutoff, uint8_t asymmetric)
    {
        filter_lowpass(engine, s.data(), 0, int32_t(s.size()), cutoff, asymmetric);
        return s;
    }
    Samples bandpass(Samples s, int32_t cutoff)
    {
        filter_bandpass(engine, s.data(), 0, int32_t(s.size()), cutoff);
        return s;
    }
    SidEngine* engine = nullptr;
};

const Samples eight_1000(8, 1000);
const Samples eight_minus_1000(8, -1000);

} // namespace

TEST_F(Filter, LowpassSequencesAtCutoff1024)
{
    struct Case { const char* name; Samples input; uint8_t asymmetric; Samples output; History after; };
    const Case cases[] = {
        {"plain", eight_1000, 0, {331, 1087, 1430, 1067, 756, 889, 1116, 1099}, {1000, 1000, 1099, 1116}},
        // Set P for every non-negative sample.
        {"asymmetric", eight_1000, 1, {104, 447, 923, 1294, 1435, 1353, 1146, 937}, {1000, 1000, 937, 1146}},
        // Negative input uses set N, exactly as the plain form does; any non-zero flag counts.
        {"asymmetric negative", eight_minus_1000, 0x80,
         {-332, -1089, -1432, -1069, -757, -890, -1118, -1101}, {-1000, -1000, -1101, -1118}},
        {"plain negative", eight_minus_1000, 0,
         {-332, -1089, -1432, -1069, -757, -890, -1118, -1101}, {-1000, -1000, -1101, -1118}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_history({0, 0, 0, 0});
        EXPECT_EQ(lowpass(c.input, 1024, c.asymmetric), c.output);
        EXPECT_EQ(history(), c.after);
    }
}

TEST_F(Filter, AsymmetricLowpassChoosesTheSetPerSample)
{
    // Alternating signs: each sample's set follows its own sign, not the first one's.
    const Samples input = {1000, -1000, 1000, -1000, 0, -1, 0, -1};
    Samples expected(input.size());
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const EngineTables& t = engine_tables;
    for (size_t n = 0; n < input.size(); ++n) {
        const int32_t x = input[n];
        const bool pos = x >= 0;
        const int32_t gain = pos ? t.lp_pos_gain[1024] : t.lp_neg_gain[1024];
        const int32_t a1 = pos ? t.lp_pos_a1[1024] : t.lp_neg_a1[1024];
        const int32_t a2 = pos ? t.lp_pos_a2 : t.lp_neg_a2;
        const int32_t y = ((a1 * y1 - a2 * y2) >> 14) + ((gain * ((x + 2 * x1 + x2) >> 2)) >> 13);
        expected[n] = int16_t(y);
        x2 = x1; x1 = x; y2 = y1; y1 = int16_t(y);
    }
    EXPECT_EQ(lowpass(input, 1024, 1), expected);
}

// Two frames, the first ending on two different inputs (500, then -7000) and two
// different outputs, the second all zeros: the second frame's first samples depend
// on each history value in its own place, so a mix-up of x[n-1] with x[n-2] (or of
// y[n-1] with y[n-2]) across the frame boundary shows. The values were worked out
// apart from this code, from the recursions and the coefficient rows at cutoff 1024.
TEST_F(Filter, HistoryAcrossFramesOfChangingInput)
{
    const Samples first = {3000, -2000, 500, -7000};
    const Samples second(4, 0);
    struct Case {
        const char* name;
        bool bandpass;
        uint8_t asymmetric;
        Samples out1;
        History after1;
        Samples out2;
        History after2;
    };
    const Case cases[] = {
        {"plain low-pass", false, 0, {994, 1605, -318, -3719}, {-7000, 500, -3719, -318},
         {-5333, -1565, 2802, 1744}, {0, 0, 1744, 2802}},
        {"asymmetric low-pass", false, 1, {313, 1413, 1554, -3073}, {-7000, 500, -3073, 1554},
         {-6504, -6967, -4385, -709}, {0, 0, -709, -4385}},
        {"band-pass", true, 0, {-820, 58, 1236, 2058}, {-7000, 500, 1029, 618},
         {572, -2878, -2068, 598}, {0, 0, 299, -1034}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_history({0, 0, 0, 0});
        EXPECT_EQ(c.bandpass ? bandpass(first, 1024) : lowpass(first, 1024, c.asymmetric), c.out1);
        EXPECT_EQ(history(), c.after1);
        EXPECT_EQ(c.bandpass ? bandpass(second, 1024) : lowpass(second, 1024, c.asymmetric), c.out2);
        EXPECT_EQ(history(), c.after2);
    }
}

TEST_F(Filter, LowpassSettlesAtUnitGain)
{
    const Samples out = lowpass(Samples(2100, 1000), 1024, 0);
    for (size_t n = 2000; n < out.size(); ++n) {
        ASSERT_GE(out[n], 998) << n;
        ASSERT_LE(out[n], 1000) << n;
    }
}

TEST_F(Filter, BandpassSequenceAtCutoff1024)
{
    EXPECT_EQ(bandpass(eight_1000, 1024), (Samples{-274, -438, -86, 226, 188, -32, -140, -64}));
    // The history keeps y before doubling: the last outputs -140 and -64 are 2 x -70, 2 x -32.
    EXPECT_EQ(history(), (History{1000, 1000, -32, -70}));
}

TEST_F(Filter, BandpassDecaysToZeroOnAConstantInput)
{
    const Samples out = bandpass(Samples(3000, 1000), 1024);
    for (size_t n = 2900; n < out.size(); ++n)
        ASSERT_EQ(out[n], 0) << n;
}

TEST_F(Filter, HistoryCarriesFromLowpassIntoBandpass)
{
    EXPECT_EQ(lowpass(Samples(4, 1000), 1024, 0), (Samples{331, 1087, 1430, 1067}));
    EXPECT_EQ(history(), (History{1000, 1000, 1067, 1430}));
    EXPECT_EQ(bandpass(Samples(2, 1000), 1024), (Samples{-548, -1678}));
}

TEST_F(Filter, ShiftsRoundTowardMinusInfinity)
{
    EXPECT_EQ(lowpass({-1}, 0, 0), Samples{-1});
}

TEST_F(Filter, ResultsWrapAt16Bits)
{
    // 52699 is computed and wraps to 52699 - 65536.
    set_history({32767, 32767, 32767, 0});
    EXPECT_EQ(lowpass({32767}, 0, 0), Samples{-12837});
    EXPECT_EQ(history(), (History{32767, 32767, -12837, 32767}));
}

TEST_F(Filter, CountZeroOrLessTouchesNothing)
{
    const History h = {11, -22, 333, -4444};
    Samples s = {1, 2, 3, 4};
    for (int32_t count : {0, -1, -640}) {
        set_history(h);
        filter_lowpass(engine, s.data(), 0, count, 1024, 0);
        filter_lowpass(engine, s.data(), 0, count, 1024, 1);
        filter_bandpass(engine, s.data(), 0, count, 1024);
        EXPECT_EQ(s, (Samples{1, 2, 3, 4})) << count;
        EXPECT_EQ(history(), h) << count;
    }
}

TEST_F(Filter, OnlyTheSelectedRangeIsFiltered)
{
    Samples s = {7, 7, 1000, 1000, 1000, 7, 7};
    filter_lowpass(engine, s.data(), 2, 3, 1024, 0);
    EXPECT_EQ(s, (Samples{7, 7, 331, 1087, 1430, 7, 7}));
    EXPECT_EQ(history(), (History{1000, 1000, 1430, 1087}));
    s = {7, 7, 1000, 1000, 1000, 7, 7};
    set_history({0, 0, 0, 0});
    filter_bandpass(engine, s.data(), 2, 3, 1024);
    EXPECT_EQ(s, (Samples{7, 7, -274, -438, -86, 7, 7}));
}

TEST_F(Filter, ZerosStayZeros)
{
    const Samples zeros(640, 0);
    for (int32_t cutoff : {0, 1024, 2047}) {
        EXPECT_EQ(lowpass(zeros, cutoff, 0), zeros);
        EXPECT_EQ(lowpass(zeros, cutoff, 1), zeros);
        EXPECT_EQ(bandpass(zeros, cutoff), zeros);
        EXPECT_EQ(history(), (History{0, 0, 0, 0}));
    }
}
