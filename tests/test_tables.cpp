// EngineTables: waveform families, harmonic limit, envelope rates and decay curve,
// and the table lifecycle.
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Checks the engine's precomputed tables against literal values, exact at corners and row edges
// and by loop over whole ranges. The fixture builds the global engine_tables before each test and
// frees it afterwards, so its tests read one shared set and need no order among themselves. The
// lookups treat a waveform family as 64 tables of 256 entries laid end to end. The lifecycle test
// at the end stays off the fixture because it calls init and free itself, in an order the fixture
// would disturb.
class Tables : public ::testing::Test {
protected:
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }

    // Widened to int32_t because gtest prints a one-byte integer as a character. Nothing checks
    // the range: k must stay in 0..63 and p in 0..255.
    static int32_t saw(int k, int p) { return engine_tables.saw_tables[256 * k + p]; }
    static int32_t triangle(int k, int p) { return engine_tables.triangle_tables[256 * k + p]; }
    static int32_t pulse_triangle(int k, int p) { return engine_tables.pulse_triangle_tables[256 * k + p]; }
};

} // namespace

TEST_F(Tables, SawtoothEntries)
{
    EXPECT_EQ(saw(0, 64), 64);
    EXPECT_EQ(saw(0, 192), -64);
    // The double sum at [1][64] is 63.99999999999999: the second harmonic adds
    // -32 sin of the double nearest pi, and truncation takes it to 63.
    EXPECT_EQ(saw(1, 64), 63);
    EXPECT_EQ(saw(1, 192), -64);
    // Stops at 62 because table 63 is a ramp, with -95 at entry 128 instead of 0. In the summed
    // tables, entries 0 and 128 fall on whole multiples of pi, where truncation clears the tiny
    // residue of the sines.
    for (int k = 0; k < 63; ++k) {
        EXPECT_EQ(saw(k, 0), 0) << "table " << k;
        EXPECT_EQ(saw(k, 128), 0) << "table " << k;
    }
}

TEST_F(Tables, SawtoothTable63IsAPlainRamp)
{
    const int rising[] = {0, 0, 1, 2, 3, 3, 4};
    for (int m = 0; m < 7; ++m)
        EXPECT_EQ(saw(63, m), rising[m]) << m;
    // The second half mirrors the first with its sign turned: entry 128 pairs with 127 (127 * 3 /
    // 4 = 95), and entries 130 and 131 with 125 and 124, which both truncate to 93.
    const int falling[] = {-95, -94, -93, -93};
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(saw(63, 128 + m), falling[m]) << 128 + m;
    EXPECT_EQ(saw(63, 127), 95);
    EXPECT_EQ(saw(63, 254), 0);
    EXPECT_EQ(saw(63, 255), 0);
    for (int m = 0; m < 128; ++m) {
        ASSERT_EQ(saw(63, m), m * 3 / 4) << m;
        ASSERT_EQ(saw(63, 255 - m), -(m * 3 / 4)) << 255 - m;
    }
}

TEST_F(Tables, TriangleEntries)
{
    EXPECT_EQ(triangle(0, 0), -77);
    EXPECT_EQ(triangle(0, 64), 0);
    EXPECT_EQ(triangle(0, 128), 77);

    const int16_t* exact = engine_tables.exact_triangle;
    struct Corner { int index; int value; };
    // Each quarter has 1024 entries and both its ends are exact, so zeros and peaks stand twice,
    // at the end of one quarter and the start of the next. From -6138 to 0 there are 1023 steps, 6
    // each on average.
    for (const Corner c : {Corner{0, -6138}, Corner{1023, 0}, Corner{1024, 0}, Corner{2047, 6138},
                           Corner{2048, 6138}, Corner{3071, 0}, Corner{3072, 0}, Corner{4095, -6138}})
        EXPECT_EQ(exact[c.index], c.value) << c.index;
    EXPECT_EQ(engine_tables.exact_triangle_threshold, 63);
}

TEST_F(Tables, HigherTablesApproachTheirShapes)
{
    // Peaks of the partial sums: the sawtooth's grow from 64 towards 116 just before
    // entry 128; the triangle's settle at 95 on entries 0 and 128.
    struct Case { bool sawtooth; int k; int low; int high; int peak_at; }; // peak_at: sawtooth only
    const Case cases[] = {
        {true, 1, -83, 83, 84},   {true, 2, -92, 92, 95},    {true, 31, -115, 115, 124},
        {true, 62, -116, 116, 126}, {false, 1, -86, 86, 0},   {false, 2, -89, 89, 0},
        {false, 31, -95, 95, 0},  {false, 63, -95, 95, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sawtooth ? "sawtooth " : "triangle ") << c.k);
        // Starts at the opposite ends of the int8_t range, so the first entry read replaces both
        // low and high.
        int low = 127, high = -128, peak_at = -1;
        for (int p = 0; p < 256; ++p) {
            const int v = c.sawtooth ? saw(c.k, p) : triangle(c.k, p);
            low = std::min(low, v);
            // Strictly greater, so peak_at is the first entry that reaches the maximum.
            if (v > high) {
                high = v;
                peak_at = p;
            }
        }
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        if (c.sawtooth) {
            EXPECT_EQ(peak_at, c.peak_at);
        } else {
            // The triangle's top may hold equal truncated entries, and peak_at would name the
            // first of them; the values at 0 and 128 are checked directly instead.
            EXPECT_EQ(triangle(c.k, 0), c.low);
            EXPECT_EQ(triangle(c.k, 128), c.high);
        }
    }
    EXPECT_EQ(triangle(1, 32), -48);
    EXPECT_EQ(triangle(2, 32), -46);
    // Traced by hand: 64 sin 45° - 32 sin 90° + 21.33 sin 135° = 45.25 - 32 + 15.08 = 28.34,
    // truncated to 28.
    EXPECT_EQ(saw(2, 32), 28);
}

TEST_F(Tables, PulseTriangleEntries)
{
    for (int p = 0; p < 128; ++p)
        ASSERT_EQ(pulse_triangle(0, p), -72) << p;
    for (int p = 128; p < 256; ++p)
        ASSERT_EQ(pulse_triangle(0, p), -71) << p;
    EXPECT_EQ(pulse_triangle(32, 0), -102);
    EXPECT_EQ(pulse_triangle(32, 127), 115);
    EXPECT_EQ(pulse_triangle(32, 128), 115);
    for (int k = 33; k < 64; ++k)
        EXPECT_EQ(std::memcmp(engine_tables.pulse_triangle_tables + 256 * k,
                              engine_tables.pulse_triangle_tables + 256 * 32, 256), 0)
            << "table " << k;
    // Table 31 still lacks harmonic 64, so the families do change up to table 32.
    EXPECT_NE(std::memcmp(engine_tables.pulse_triangle_tables + 256 * 31,
                          engine_tables.pulse_triangle_tables + 256 * 32, 256), 0);
}

TEST_F(Tables, HarmonicLimitRows)
{
    struct Row { int first; int last; int table; };
    // At the row ends, table times frequency stays just under 273150: 5 * 54629 = 273145 still
    // gets table 5, while 5 * 54630 = 273150 drops to 4.
    const Row rows[] = {
        {0, 4335, 63},      {4336, 4405, 62},  {4406, 4477, 61},
        {27315, 30349, 9},  {45525, 54629, 5}, {54630, 65535, 4},
    };
    for (const Row& row : rows) {
        for (int d = row.first; d <= row.last; ++d)
            ASSERT_EQ(engine_tables.harmonic_limit[d], row.table) << "frequency " << d;
        // Shows that the row really begins at first; frequency 0 has no entry before it.
        if (row.first > 0) {
            EXPECT_NE(engine_tables.harmonic_limit[row.first - 1], row.table) << row.first - 1;
        }
    }
    // Entry 0 is 63 by the rows above, so a sequence that never rises and never drops below 4
    // keeps each limit within 4..63, a valid table number.
    for (int d = 1; d < 65536; ++d) {
        ASSERT_LE(engine_tables.harmonic_limit[d], engine_tables.harmonic_limit[d - 1]) << d;
        ASSERT_GE(engine_tables.harmonic_limit[d], 4) << d;
    }
}

TEST_F(Tables, EnvelopeSteps)
{
    const int32_t steps[16] = {894520, 251584, 127788, 84744, 54031, 36594, 30152, 25721,
                               20537,  8240,   4120,   2575,  2060,  686,   412,   257};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(engine_tables.envelope_steps[i], steps[i]) << "nibble " << i;
    EXPECT_EQ(engine_tables.noise_shift, 2);
}

TEST_F(Tables, DecayCurve)
{
    struct Start { int level; int position; };
    for (const Start s : {Start{255, 0}, Start{128, 127}, Start{94, 161}, Start{54, 240}, Start{14, 448},
                          Start{6, 576}, Start{1, 726}, Start{0, 756}})
        EXPECT_EQ(engine_tables.decay_curve_start[s.level], s.position) << "level " << s.level;

    // Positions per level, and the curve is that run of each level in turn.
    struct Run { int high; int low; int length; };
    // The lengths add up to the starts checked above: 162 levels of 1 end at 162, 39 of 2 at 240,
    // 28 of 4 at 352, 12 of 8 at 448, 8 of 16 at 576 and 6 of 30 at 756.
    const Run runs[] = {{255, 94, 1}, {93, 55, 2}, {54, 27, 4}, {26, 15, 8}, {14, 7, 16}, {6, 1, 30}};
    int position = 0;
    for (const Run& run : runs) {
        for (int level = run.high; level >= run.low; --level) {
            ASSERT_EQ(engine_tables.decay_curve_start[level], position) << "level " << level;
            // The assertion macro evaluates its arguments once, so position moves on by exactly
            // one entry per check.
            for (int i = 0; i < run.length; ++i)
                ASSERT_EQ(engine_tables.decay_curve[position++], level) << "level " << level;
        }
    }
    EXPECT_EQ(position, 756);
    // Level 0 has no run length of its own: it starts at 756 and fills the rest of the array.
    for (; position < 2048; ++position)
        ASSERT_EQ(engine_tables.decay_curve[position], 0) << position;
}

TEST(TablesLifecycle, RebuildIsIdenticalAndFreeIsIdempotent)
{
    tables_init();
    // The copy's pointers dangle after tables_free; only its arrays held by value may be read
    // later, which is why the allocated tables are copied into vectors below.
    const EngineTables first = engine_tables; // fixed members by value
    const std::vector<int8_t> saw(engine_tables.saw_tables, engine_tables.saw_tables + 16384);
    const std::vector<int8_t> tri(engine_tables.triangle_tables, engine_tables.triangle_tables + 16384);
    const std::vector<int16_t> exact(engine_tables.exact_triangle, engine_tables.exact_triangle + 4096);
    const std::vector<int8_t> ptri(engine_tables.pulse_triangle_tables,
                                   engine_tables.pulse_triangle_tables + 16384);
    const std::vector<uint8_t> limit(engine_tables.harmonic_limit, engine_tables.harmonic_limit + 65536);

    tables_free();
    EXPECT_EQ(engine_tables.saw_tables, nullptr);
    EXPECT_EQ(engine_tables.triangle_tables, nullptr);
    EXPECT_EQ(engine_tables.exact_triangle, nullptr);
    EXPECT_EQ(engine_tables.pulse_triangle_tables, nullptr);
    EXPECT_EQ(engine_tables.harmonic_limit, nullptr);
    tables_free(); // nothing left to release: ASan reports a second release

    // The fixed members outlive tables_free; spoil them so the next build must refill them.
    std::memset(engine_tables.envelope_steps, 0xA5, sizeof engine_tables.envelope_steps);
    std::memset(engine_tables.decay_curve, 0xA5, sizeof engine_tables.decay_curve);
    std::memset(engine_tables.decay_curve_start, 0xA5, sizeof engine_tables.decay_curve_start);
    engine_tables.noise_shift = 0;
    engine_tables.exact_triangle_threshold = 0;
    tables_init();
    EXPECT_EQ(engine_tables.noise_shift, 2);
    EXPECT_EQ(engine_tables.exact_triangle_threshold, 63);
    EXPECT_EQ(std::memcmp(saw.data(), engine_tables.saw_tables, saw.size()), 0);
    EXPECT_EQ(std::memcmp(tri.data(), engine_tables.triangle_tables, tri.size()), 0);
    // memcmp counts bytes and these entries are int16_t, hence the factor 2 that the one-byte
    // tables do without.
    EXPECT_EQ(std::memcmp(exact.data(), engine_tables.exact_triangle, exact.size() * 2), 0);
    EXPECT_EQ(std::memcmp(ptri.data(), engine_tables.pulse_triangle_tables, ptri.size()), 0);
    EXPECT_EQ(std::memcmp(limit.data(), engine_tables.harmonic_limit, limit.size()), 0);
    EXPECT_EQ(std::memcmp(first.envelope_steps, engine_tables.envelope_steps, sizeof first.envelope_steps), 0);
    EXPECT_EQ(std::memcmp(first.decay_curve, engine_tables.decay_curve, sizeof first.decay_curve), 0);
    EXPECT_EQ(std::memcmp(first.decay_curve_start, engine_tables.decay_curve_start,
                          sizeof first.decay_curve_start), 0);
    // A second init without a free in between releases the first set (LSan would
    // report it otherwise) and builds the same.
    tables_init();
    EXPECT_EQ(std::memcmp(saw.data(), engine_tables.saw_tables, saw.size()), 0);
    // No TearDown runs for this test, so it has to release the last set itself.
    tables_free();
}
