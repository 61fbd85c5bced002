// Filter tables: the cutoff curve and the coefficient sets derived from it.
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<float> cutoff_curve()
{
    std::vector<float> hz(2048);
    filter_cutoff_curve_build(hz.data());
    return hz;
}

} // namespace

TEST(FilterCutoffCurve, KnotsAreExactAndTheLastEntryKeepsTheAccumulatedT)
{
    const std::vector<float> hz = cutoff_curve();
    // Every knot but the last stands exactly at its frequency: the next segment
    // overwrites the shared entry with its value at t = 0.
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(hz[size_t(cutoff_curve_points[k][0])], float(cutoff_curve_points[k][1]))
            << "knot " << k;
    // Between knots, and the end, where t has accumulated 347 single-precision steps.
    EXPECT_EQ(hz[1], 247.16790771484375f);
    EXPECT_EQ(hz[25], 251.625f);
    EXPECT_EQ(hz[2047], 18099.998046875f);
}

// The knots as measured (register value, Hz), written out here rather than read
// back from the table the curve is built from, and entries between them. The
// between-knot values and the coefficient rows below were worked out apart from this
// code, by the documented construction in the same single and double precision.
TEST(FilterCutoffCurve, KnotsStandAtTheirMeasuredFrequencies)
{
    const int32_t knots[32][2] = {
        {0, 247},      {0, 247},      {50, 264},     {100, 326},    {150, 388},    {200, 511},
        {250, 776},    {300, 899},    {350, 1288},   {400, 1817},   {450, 2531},   {500, 3368},
        {550, 3634},   {600, 4534},   {650, 5310},   {700, 6413},   {750, 7189},   {800, 7903},
        {850, 8680},   {900, 9720},   {950, 10558},  {1000, 11273}, {1050, 11273}, {1100, 11661},
        {1200, 13214}, {1300, 14643}, {1400, 16000}, {1500, 16583}, {1600, 16910}, {1700, 17298},
        {2047, 18100}, {2047, 18100},
    };
    const std::vector<float> hz = cutoff_curve();
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(cutoff_curve_points[k][0], knots[k][0]) << "knot " << k;
        EXPECT_EQ(cutoff_curve_points[k][1], knots[k][1]) << "knot " << k;
        if (k < 30) {
            EXPECT_EQ(hz[size_t(knots[k][0])], float(knots[k][1])) << "knot " << k;
        }
    }
    struct Entry { int i; float hz; };
    const Entry between[] = {
        {75, 292.1875f},     {175, 436.8125f},      {333, 1135.225341796875f}, {625, 4909.3125f},
        {1150, 12372.4375f}, {1250, 13940.75f},     {1777, 17463.51953125f},   {1999, 18026.83203125f},
    };
    for (const Entry& e : between)
        EXPECT_EQ(hz[size_t(e.i)], e.hz) << "entry " << e.i;
}

TEST(FilterCutoffCurve, RisesEverywhereButOvershootsBetween1000And1050)
{
    const std::vector<float> hz = cutoff_curve();
    for (int i = 1; i < 2048; ++i) {
        if (i <= 1000 || i > 1050) {
            ASSERT_GE(hz[size_t(i)], hz[size_t(i - 1)]) << "entry " << i;
        }
    }
    const auto first = hz.begin() + 1000;
    const auto last = hz.begin() + 1051;
    const auto peak = std::max_element(first, last);
    const auto dip = std::min_element(first, last);
    EXPECT_EQ(peak - hz.begin(), 1013);
    EXPECT_EQ(*peak, 11314.1943359375f);
    EXPECT_EQ(dip - hz.begin(), 1042);
    EXPECT_EQ(*dip, 11258.7861328125f);
}

TEST(FilterTables, TellingRows)
{
    tables_init();
    const EngineTables& t = engine_tables;
    struct Row { int i; int lp_pos_gain, lp_pos_a1, lp_neg_gain, lp_neg_a1, bp_gain, bp_a1; };
    const Row rows[] = {
        {0, 196, 27688, 696, 24959, 2800, 25021},
        // Rows on knots and between them, which follow the curve's values there.
        {50, 196, 27688, 701, 24949, 2800, 25021},
        {175, 198, 27685, 754, 24843, 2804, 25016},
        {350, 228, 27624, 1075, 24201, 2881, 24867},
        {700, 1237, 25608, 4943, 16465, 3417, 19850},
        {1000, 3412, 21257, 10829, 4693, 4465, 9766},
        {1100, 3631, 20819, 11347, 3656, 4571, 8810},
        {1700, 7443, 13195, 18782, -11212, 6214, -5895},
        {1777, 7570, 12941, 18982, -11613, 6265, -6321},
        {1024, 3425, 21232, 10860, 4631, 4471, 9709},
        // lp_neg_a1 here is -9440.73 before truncation toward zero, not -9441.
        {1500, 6903, 14275, 17896, -9440, 6000, -4036},
        {2047, 8064, 11952, 19737, -13122, 6466, -7939},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(t.lp_pos_gain[r.i], r.lp_pos_gain);
        EXPECT_EQ(t.lp_pos_a1[r.i], r.lp_pos_a1);
        EXPECT_EQ(t.lp_neg_gain[r.i], r.lp_neg_gain);
        EXPECT_EQ(t.lp_neg_a1[r.i], r.lp_neg_a1);
        EXPECT_EQ(t.bp_gain[r.i], r.bp_gain);
        EXPECT_EQ(t.bp_a1[r.i], r.bp_a1);
    }
    EXPECT_EQ(t.lp_pos_a2, 11698);
    EXPECT_EQ(t.lp_neg_a2, 9968);
    EXPECT_EQ(t.bp_a2, 10383);
    tables_free();
}

TEST(FilterTables, RangesOverAllEntries)
{
    tables_init();
    const EngineTables& t = engine_tables;
    struct Range { const char* name; const int16_t* table; int lo, hi; };
    const Range ranges[] = {
        {"lp_pos_gain", t.lp_pos_gain, 196, 8064},
        {"lp_pos_a1", t.lp_pos_a1, 11952, 27688},
        {"lp_neg_gain", t.lp_neg_gain, 696, 19737},
        {"lp_neg_a1", t.lp_neg_a1, -13122, 24959},
        {"bp_gain", t.bp_gain, 2800, 6466},
        {"bp_a1", t.bp_a1, -7939, 25021},
    };
    for (const Range& r : ranges) {
        const auto [lo, hi] = std::minmax_element(r.table, r.table + 2048);
        EXPECT_EQ(*lo, r.lo) << r.name;
        EXPECT_EQ(*hi, r.hi) << r.name;
    }
    tables_free();
}

TEST(FilterTables, ASecondBuildGivesTheSameTables)
{
    tables_init();
    EngineTables first;
    std::memcpy(&first, &engine_tables, sizeof first);
    // Spoil the filter members so that a build that skipped them would show.
    std::memset(engine_tables.lp_pos_gain, 0x55, sizeof engine_tables.lp_pos_gain);
    std::memset(engine_tables.bp_a1, 0x55, sizeof engine_tables.bp_a1);
    engine_tables.lp_neg_a2 = 0;
    tables_free();
    tables_init();
    const EngineTables& t = engine_tables;
    EXPECT_EQ(std::memcmp(first.lp_pos_gain, t.lp_pos_gain, sizeof t.lp_pos_gain), 0);
    EXPECT_EQ(std::memcmp(first.lp_pos_a1, t.lp_pos_a1, sizeof t.lp_pos_a1), 0);
    EXPECT_EQ(std::memcmp(first.lp_neg_gain, t.lp_neg_gain, sizeof t.lp_neg_gain), 0);
    EXPECT_EQ(std::memcmp(first.lp_neg_a1, t.lp_neg_a1, sizeof t.lp_neg_a1), 0);
    EXPECT_EQ(std::memcmp(first.bp_gain, t.bp_gain, sizeof t.bp_gain), 0);
    EXPECT_EQ(std::memcmp(first.bp_a1, t.bp_a1, sizeof t.bp_a1), 0);
    EXPECT_EQ(first.lp_pos_a2, t.lp_pos_a2);
    EXPECT_EQ(first.lp_neg_a2, t.lp_neg_a2);
    EXPECT_EQ(first.bp_a2, t.bp_a2);
    tables_free();
}
