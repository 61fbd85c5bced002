// Filter tables: the measured cutoff curve of the chip's filter and the fixed-point
// coefficients of the two-pole recursions that stand in for it.
//
// The 6581's cutoff does not follow its 11-bit register linearly; the curve below is
// a set of 32 measured (register value, Hz) knots joined by uniform Catmull-Rom
// segments. It rises everywhere except between 1000 and 1050, where the spline
// overshoots and dips between two equal knots. From each frequency we derive three
// coefficient sets, stored as int16:
//   - low-pass set P (pole radius 0.845, angle (f - 204) * 2 pi / 32000 * 0.32), used
//     for non-negative input of the asymmetric low-pass;
//   - low-pass set N (radius 0.78, angle (f + 1800) * 2 pi / 32000 * 0.54), used for
//     the plain low-pass and for negative input of the asymmetric one;
//   - a band-pass resonator (radius 0.83, angle (f - 240) * 2 pi / 32000 * 0.54).
// Gains are scaled x 8192 (low-pass) or x 16384 (band-pass), y[n-1] and y[n-2]
// coefficients x 16384; see filter.cpp for how they are applied.
//
// The numbers must come out bit for bit the same on every build, so the rounding is
// spelled out: constants are 32-bit floats, arithmetic is in double, and values are
// rounded to float exactly where the build asks for it (the spline's q, each curve
// entry, the curve's t and dt, and the band-pass S and C). Every real-to-integer
// conversion truncates toward zero. The engine library is compiled with
// -ffp-contract=off so no multiply-add is fused behind our back.
#include "lib/engine/filter_tables.h"

#include "lib/engine/tables.h"

#include <cmath>

const int32_t cutoff_curve_points[32][2] = {
    {0, 247},     {0, 247},     {50, 264},    {100, 326},   {150, 388},   {200, 511},
    {250, 776},   {300, 899},   {350, 1288},  {400, 1817},  {450, 2531},  {500, 3368},
    {550, 3634},  {600, 4534},  {650, 5310},  {700, 6413},  {750, 7189},  {800, 7903},
    {850, 8680},  {900, 9720},  {950, 10558}, {1000, 11273}, {1050, 11273}, {1100, 11661},
    {1200, 13214}, {1300, 14643}, {1400, 16000}, {1500, 16583}, {1600, 16910}, {1700, 17298},
    {2047, 18100}, {2047, 18100},
};

double spline_interpolate(float t, float p0, float p1, float p2, float p3)
{
    const double half = static_cast<double>(0.5f);
    const double m1 = (static_cast<double>(p2) - static_cast<double>(p0)) * half;
    const double d = static_cast<double>(p1) - static_cast<double>(p2);
    const double q = static_cast<double>(static_cast<float>(d + m1));
    const double l = d + ((static_cast<double>(p3) - static_cast<double>(p1)) * half + q);
    const double td = static_cast<double>(t);
    return static_cast<double>(p1) + td * (m1 + td * (td * l - (l + q)));
}

void filter_cutoff_curve_build(float* filter_cutoff_hz)
{
    // Segment k runs from knot k to knot k + 1 with knots k - 1 and k + 2 as its outer
    // neighbours. Each segment writes x2 - x1 + 1 entries and then steps back one, so
    // the next segment overwrites the shared knot entry with its exact value at t = 0.
    int32_t i = 0;
    for (int32_t k = 1;; ++k) {
        const int32_t x1 = cutoff_curve_points[k][0];
        const int32_t x2 = cutoff_curve_points[k + 1][0];
        const int32_t x3 = cutoff_curve_points[k + 2][0];
        const float y0 = static_cast<float>(cutoff_curve_points[k - 1][1]);
        const float y1 = static_cast<float>(cutoff_curve_points[k][1]);
        const float y2 = static_cast<float>(cutoff_curve_points[k + 1][1]);
        const float y3 = static_cast<float>(cutoff_curve_points[k + 2][1]);
        const float dt = static_cast<float>(static_cast<double>(1.0f) / static_cast<double>(x2 - x1));
        float t = 0.0f;
        for (int32_t step = 0; step <= x2 - x1; ++step) {
            filter_cutoff_hz[i] = static_cast<float>(spline_interpolate(t, y0, y1, y2, y3));
            t = t + dt; // single precision, accumulated: entry 2047 ends just short of 18100
            ++i;
        }
        --i;
        if (x2 == 2047 && x3 == 2047)
            break;
    }
}

void filter_tables_build(float omega, float s)
{
    float filter_cutoff_hz[2048];
    filter_cutoff_curve_build(filter_cutoff_hz);

    const double w = static_cast<double>(omega);
    const double sc = static_cast<double>(s);
    const double two = static_cast<double>(2.0f);
    EngineTables& t = engine_tables;

    // Low-pass: poles at radius r, angle theta. a1 = 2 r cos(theta) x 16384 (stored as
    // r cos(theta) x 32768), a2 = r^2 x 16384, gain = (1 + r^2 - 2 r cos(theta)) x 8192,
    // which with the (x + 2 x1 + x2) / 4 input term gives unit gain at 0 Hz.
    t.lp_pos_a2 = 11698; // trunc(0.845^2 * 16384)
    t.lp_neg_a2 = 9968;  // trunc(0.78^2 * 16384)
    for (int32_t i = 0; i < 2048; ++i) {
        const double f = static_cast<double>(filter_cutoff_hz[i]);

        const double theta_p = (f - static_cast<double>(204.0f)) * w * sc * static_cast<double>(0.32f);
        const double c_p = std::cos(theta_p) * static_cast<double>(0.845f);
        t.lp_pos_gain[i] = static_cast<int16_t>(
            static_cast<int32_t>((static_cast<double>(1.714025f) - two * c_p) * static_cast<double>(8192.0f)));
        t.lp_pos_a1[i] = static_cast<int16_t>(static_cast<int32_t>(c_p * static_cast<double>(32768.0f)));

        const double theta_n = (f + static_cast<double>(1800.0f)) * w * sc * static_cast<double>(0.54f);
        const double c_n = std::cos(theta_n) * static_cast<double>(0.78f);
        t.lp_neg_gain[i] = static_cast<int16_t>(
            static_cast<int32_t>((static_cast<double>(1.6084f) - two * c_n) * static_cast<double>(8192.0f)));
        t.lp_neg_a1[i] = static_cast<int16_t>(static_cast<int32_t>(c_n * static_cast<double>(32768.0f)));
    }

    // Band-pass: a resonator with the y[n-1] coefficient 1.5272 cos(theta) (25021.645 /
    // 16384) and the fixed y[n-2] coefficient 0.6337 (10383 / 16384); its input gain,
    // x 16384, follows the cutoff (0.83 is the radius behind the gain, 0.6889 = 0.83^2).
    t.bp_a2 = 10383;
    for (int32_t i = 0; i < 2048; ++i) {
        const double f = static_cast<double>(filter_cutoff_hz[i]);
        const double theta = (f - static_cast<double>(240.0f)) * w * sc * static_cast<double>(0.54f);
        const double sin2 = static_cast<double>(static_cast<float>(std::sin(two * theta)));
        const double cos1 = static_cast<double>(static_cast<float>(std::cos(theta)));
        const double r = std::cos(two * theta) * static_cast<double>(0.6889f) - static_cast<double>(1.0f);
        const double n = ((static_cast<double>(0.83f) - static_cast<double>(4.0f) * cos1) + two)
                             * static_cast<double>(0.83f)
                         + static_cast<double>(1.0f);
        t.bp_gain[i] = static_cast<int16_t>(static_cast<int32_t>(
            std::sqrt(n / (r * r + sin2 * sin2)) * static_cast<double>(5124.916f)));
        t.bp_a1[i] = static_cast<int16_t>(static_cast<int32_t>(cos1 * static_cast<double>(25021.645f)));
    }
}
