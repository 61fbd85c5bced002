// EngineTables: the lookup tables the voices read while they render.
//
// The chip's oscillators produce sawtooth, triangle and pulse shapes with edges far
// sharper than half our 32000 Hz output rate can carry; sampled naively, high notes
// alias into inharmonic whistles. We instead keep, per waveform, 64 single-period
// tables of 256 signed 8-bit samples, table k holding only the lowest harmonics, and a
// harmonic-limit table that picks for every 16-bit frequency value the richest table
// whose harmonics still lie below 16000 Hz. Low notes (table 63) play the plain
// triangle from a 4096-entry 16-bit table instead, where no band limit is needed.
//
// The envelope half (rates and the exponential decay curve) and the noise shift are
// built here too; the filter coefficients come from filter_tables.cpp.
//
// Every build must give the same bytes, so the arithmetic is spelled out: IEEE double
// for every sum, product and quotient, in the order written, single-precision
// constants widened exactly, and every real-to-integer conversion truncating toward
// zero. The engine library is compiled with -ffp-contract=off, so no multiply-add is
// fused and every product is rounded before it is added.
#include "lib/engine/tables.h"

#include "lib/engine/engine.h"
#include "lib/engine/filter_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

EngineTables engine_tables;

namespace {

constexpr int32_t FAMILY_BYTES = 64 * 256;

// Fourier coefficients of the combined pulse-plus-triangle shape, harmonics 1..64
// (single precision; each decimal reads back to the exact float). Harmonics 65..128
// are zero.
const float pulse_triangle_coefficients[64] = {
    -810.6145f,   -263978.06f, 1202.2047f,   176643.12f,  -557.4431f,   -127342.63f,
    395.168f,     92400.21f,   -148.17668f,  -52682.664f, -269.4618f,   39136.66f,
    89.80449f,    -53142.855f, 490.9186f,    44002.29f,   -740.26733f,  -1773.0092f,
    413.82947f,   -19516.053f, 106.204605f,  4682.511f,   -366.6517f,   9389.477f,
    61.257694f,   -11915.76f,  190.07182f,   24029.727f,  274.60977f,   -43078.65f,
    -328.10452f,  28276.312f,  -3.455921f,   20411.184f,  -576.63104f,  -43509.49f,
    712.3673f,    29110.588f,  384.54877f,   -16289.535f, -842.66925f,  10707.419f,
    416.36746f,   3411.6155f,  -167.92026f,  -19590.633f, -2.168031f,   16320.788f,
    328.1778f,    2400.5376f,  -346.67526f,  -5574.062f,  -108.11844f,  -9770.111f,
    426.56415f,   19440.393f,  -409.49603f,  -18462.562f, 71.24109f,    24218.754f,
    512.27386f,   -36856.383f, -353.93784f,  19826.88f,
};

void* table_alloc(size_t bytes)
{
    void* table = std::malloc(bytes);
    if (!table) {
        // tables_init has no way to report a failure and playback cannot run without
        // the tables, so this is the end of the process.
        std::fprintf(stderr, "tarnwell: out of memory building the waveform tables (%zu bytes)\n", bytes);
        std::abort();
    }
    return table;
}

void envelope_tables_build(EngineTables& t)
{
    // step = 2^18 counter units per level step / cycles per level step * cycles per
    // sample; the counter carries 18 fraction bits.
    const double cycles_per_sample = 982750.0 / static_cast<double>(SAMPLE_RATE); // 30.7109375
    for (int32_t i = 0; i < 16; ++i) {
        const double per_cycle = 262144.0 / static_cast<double>(envelope_periods[i]);
        t.envelope_steps[i] = static_cast<int32_t>(per_cycle * cycles_per_sample);
    }

    // The curve runs from 255 down to 0, each level repeated for as many positions as
    // the chip spends steps on it; 757 positions are used, the rest stay 0.
    int32_t p = 0;
    for (int32_t level = 255; level >= 0; --level) {
        t.decay_curve_start[level] = p;
        const int32_t run = decay_positions_per_level(level);
        for (int32_t i = 0; i < run; ++i)
            t.decay_curve[p + i] = level;
        p += run;
    }
    for (; p < 2048; ++p)
        t.decay_curve[p] = 0;
}

} // namespace

// Chip cycles per envelope level step for each rate nibble (the chip's rate counter
// periods).
const int32_t envelope_periods[16] = {
    9, 32, 63, 95, 149, 220, 267, 313, 392, 977, 1954, 3126, 3907, 11720, 19532, 31251,
};

// The chip slows its exponential decay by dividing the rate further as the level
// falls: below 94, 55, 27, 15 and 7 each level takes 2, 4, 8, 16 and 30 steps.
int32_t decay_positions_per_level(int32_t level)
{
    if (level >= 94)
        return 1;
    if (level >= 55)
        return 2;
    if (level >= 27)
        return 4;
    if (level >= 15)
        return 8;
    if (level >= 7)
        return 16;
    if (level >= 1)
        return 30;
    return 1;
}

void tables_init()
{
    // Release whatever an earlier build left, then mark the waveform tables absent.
    tables_free();
    build_envelope_and_filter_tables();
    build_waveform_tables();
}

void tables_free()
{
    EngineTables& t = engine_tables;
    std::free(t.saw_tables);
    t.saw_tables = nullptr;
    std::free(t.triangle_tables);
    t.triangle_tables = nullptr;
    std::free(t.exact_triangle);
    t.exact_triangle = nullptr;
    std::free(t.pulse_triangle_tables);
    t.pulse_triangle_tables = nullptr;
    std::free(t.harmonic_limit);
    t.harmonic_limit = nullptr;
}

void build_envelope_and_filter_tables()
{
    // omega = 2 pi / SAMPLE_RATE and s = SAMPLE_RATE / 32000, each rounded to a float:
    // the filter's pole angles use omega * s, which is 2 pi / 32000 at any rate.
    const float omega = static_cast<float>(static_cast<double>(6.2831855f) / static_cast<double>(SAMPLE_RATE));
    const float s = static_cast<float>(static_cast<double>(SAMPLE_RATE) * static_cast<double>(0.00003125f));

    envelope_tables_build(engine_tables);
    filter_tables_build(omega, s);

    // Noise draws are 15-bit (0..32767); keeping the top 13 bits gives -4096..4095.
    engine_tables.noise_shift = 15 - 13;
}

void build_waveform_tables()
{
    EngineTables& t = engine_tables;
    t.saw_tables = static_cast<int8_t*>(table_alloc(FAMILY_BYTES));
    t.triangle_tables = static_cast<int8_t*>(table_alloc(FAMILY_BYTES));
    t.exact_triangle = static_cast<int16_t*>(table_alloc(4096 * sizeof(int16_t)));
    t.pulse_triangle_tables = static_cast<int8_t*>(table_alloc(FAMILY_BYTES));
    t.harmonic_limit = static_cast<uint8_t*>(table_alloc(65536));
    t.exact_triangle_threshold = 63;

    // sine_64[i] = 64 sin(2 pi i / 256); cosine_64[j] = 64 cos(pi j / 1024). The angle
    // is i / 256 (exact) times the double nearest 2 pi (or pi / 4), then the sine or
    // cosine is scaled.
    double sine_64[256];
    double cosine_64[2048];
    for (int32_t i = 0; i < 256; ++i)
        sine_64[i] = 64.0 * std::sin((static_cast<double>(i) * 0.00390625) * 6.283185307179586);
    for (int32_t j = 0; j < 2048; ++j)
        cosine_64[j] = 64.0 * std::cos((static_cast<double>(j) * 0.00390625) * 0.7853981633974483);

    // Running Fourier sums, one per table entry; each family adds one harmonic per
    // table and snapshots the sum.
    double sum[256];

    // Sawtooth: table k = 64 * sum over h = 1..k+1 of (-1)^(h+1) sin(2 pi h p / 256) / h.
    for (double& a : sum)
        a = 0.0;
    for (int32_t k = 0; k < 64; ++k) {
        const int32_t n = k + 1;
        double a = 1.0 / (static_cast<double>(k) + 1.0);
        if (k & 1)
            a = -a;
        int8_t* table = t.saw_tables + 256 * k;
        for (int32_t p = 0; p < 256; ++p) {
            sum[p] = a * sine_64[(p * n) % 256] + sum[p];
            table[p] = static_cast<int8_t>(static_cast<int32_t>(sum[p]));
        }
    }
    // Table 63, used for every note up to about 254 Hz, is a plain ramp instead,
    // 0 .. 95 then -95 .. 0: that low, a ramp's aliases are too weak to matter and it
    // keeps the chip's sharp edge.
    int8_t* ramp = t.saw_tables + 256 * 63;
    for (int32_t m = 0; m < 128; ++m) {
        ramp[m] = static_cast<int8_t>(static_cast<int32_t>(0.75 * static_cast<double>(m)));
        ramp[255 - m] = static_cast<int8_t>(static_cast<int32_t>(-0.75 * static_cast<double>(m)));
    }

    // Triangle: odd harmonics 2t + 1 with amplitude 12 / pi^2 / (2t + 1)^2 and
    // alternating sign, written a quarter period on so that entry 0 is the negative
    // peak and entry 128 the positive one.
    for (double& a : sum)
        a = 0.0;
    for (int32_t k = 0; k < 64; ++k) {
        const int32_t n = 2 * k + 1;
        double a = 1.0 / (2.0 * static_cast<double>(k) + 1.0);
        a = a * a;
        a = a * 1.2158542037080533; // the double nearest 12 / pi^2
        if (k & 1)
            a = -a;
        int8_t* table = t.triangle_tables + 256 * k;
        for (int32_t p = 0; p < 256; ++p) {
            sum[p] = a * sine_64[(p * n) % 256] + sum[p];
            table[(p + 64) % 256] = static_cast<int8_t>(static_cast<int32_t>(sum[p]));
        }
    }

    // Exact triangle, read at phase >> 20: -6138 at 0, 0 at 1023/1024, 6138 at
    // 2047/2048, 0 at 3071/3072, -6138 at 4095; the band-limited triangle x 64.
    for (int32_t c = 0; c < 1024; ++c) {
        t.exact_triangle[1024 + c] = static_cast<int16_t>(6 * c);
        t.exact_triangle[1023 - c] = static_cast<int16_t>(-6 * c);
        t.exact_triangle[3071 - c] = static_cast<int16_t>(6 * c);
        t.exact_triangle[3072 + c] = static_cast<int16_t>(-6 * c);
    }

    // Pulse plus triangle: harmonic n is a cosine sampled at the middle of each of the
    // 256 steps, cosine_64 index 2n (2p + 1) mod 2048. After each odd harmonic 2t + 1,
    // table t is written, offset by -72. Harmonics above 64 are zero, so tables 32..63
    // are all the same.
    const double coefficient_scale = static_cast<double>(3e-6f);
    for (double& a : sum)
        a = 0.0;
    for (int32_t n = 1; n <= 128; ++n) {
        const double coefficient = n <= 64 ? static_cast<double>(pulse_triangle_coefficients[n - 1]) : 0.0;
        for (int32_t p = 0; p < 256; ++p)
            sum[p] = (coefficient * cosine_64[(2 * n * (2 * p + 1)) % 2048]) * coefficient_scale + sum[p];
        if (n & 1) {
            int8_t* table = t.pulse_triangle_tables + 256 * (n / 2);
            for (int32_t p = 0; p < 256; ++p)
                table[p] = static_cast<int8_t>(static_cast<int32_t>(sum[p] - 72.0));
        }
    }

    // Harmonic limit: the number of whole harmonics of d * CHIP_CLOCK / 2^24 Hz below
    // SAMPLE_RATE / 2, capped at 63. 0.05857646465301514 is CHIP_CLOCK / 2^24 exactly,
    // a float; d * F is exact in double.
    const double nyquist = static_cast<double>(SAMPLE_RATE >> 1);
    const double hz_per_unit = static_cast<double>(0.05857646465301514f);
    t.harmonic_limit[0] = 63;
    for (int32_t d = 1; d < 65536; ++d) {
        const int32_t harmonics = static_cast<int32_t>(nyquist / (static_cast<double>(d) * hz_per_unit));
        t.harmonic_limit[d] = static_cast<uint8_t>(harmonics >= 64 ? 63 : harmonics);
    }
}
