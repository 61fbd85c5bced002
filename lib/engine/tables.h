// EngineTables: the process-wide lookup tables the engine reads while it renders.
//
// Built by tables_init in double precision (with the single-precision roundings the
// filter curve asks for), read-only afterwards; every build gives identical contents.
// The five waveform tables live on the heap and are released by tables_free; the
// envelope and filter members are fixed arrays that live as long as the process.
#pragma once

#include <cstdint>

struct EngineTables {
    // Waveforms: 64 band-limited single-period tables of 256 signed 8-bit samples each,
    // table k at [256 * k]; a voice reads element phase >> 24 and multiplies by 64.
    int8_t* saw_tables;            // table k: harmonics 1..k+1; table 63 a plain ramp
    int8_t* triangle_tables;       // table k: odd harmonics 1..2k+1
    int16_t* exact_triangle;       // 4096 entries, +-6138, read at phase >> 20
    int8_t* pulse_triangle_tables; // table k: harmonics 1..2k+1 of the pulse-plus-triangle
    uint8_t* harmonic_limit;       // 65536: table number 4..63 for each frequency value
    int32_t exact_triangle_threshold; // 63: from this table on the plain triangle is exact
    int32_t noise_shift;           // 2: noise values (r - 16384) >> 2 lie in -4096..4095

    // Envelope: counter steps per rate nibble (18 fraction bits per sample) and the
    // exponential decay curve, 2048 positions, with the first position of each level.
    int32_t envelope_steps[16];
    int32_t decay_curve[2048];
    int32_t decay_curve_start[256];

    // Filter coefficients by cutoff index 0..2047. Low-pass gains x 8192, everything
    // else x 16384. Set P: non-negative input of the asymmetric low-pass; set N: the
    // plain low-pass and negative input of the asymmetric one.
    int16_t lp_pos_gain[2048];
    int16_t lp_pos_a1[2048];
    int16_t lp_pos_a2;             // 11698 = trunc(0.845^2 * 16384)
    int16_t lp_neg_gain[2048];
    int16_t lp_neg_a1[2048];
    int16_t lp_neg_a2;             // 9968 = trunc(0.78^2 * 16384)
    int16_t bp_gain[2048];
    int16_t bp_a1[2048];
    int16_t bp_a2;                 // 10383
};

extern EngineTables engine_tables;

void tables_init();
void tables_free();
void build_waveform_tables();
void build_envelope_and_filter_tables();

// Chip cycles per envelope rate step for each rate nibble (the chip's rate counter
// periods).
extern const int32_t envelope_periods[16];

// Rate steps per level step of the exponential decay and release at level
// (0..255): 1, 2, 4, 8, 16 or 30 as the level falls below 94, 55, 27, 15 and 7.
int32_t decay_positions_per_level(int32_t level);

// Catmull-Rom segment from p1 (t = 0) to p2 (t = 1), p0 and p3 its outer neighbours.
double spline_interpolate(float t, float p0, float p1, float p2, float p3);

// The cutoff curve's 32 knots (register value, Hz); first and last knot stand twice.
extern const int32_t cutoff_curve_points[32][2];

// Fills filter_cutoff_hz[0..2047] (Hz by cutoff register value), the temporary
// curve that the filter coefficients are derived from.
void filter_cutoff_curve_build(float* filter_cutoff_hz);
