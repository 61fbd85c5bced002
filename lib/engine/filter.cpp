// Filters: the chip's multimode filter as two fixed-point two-pole recursions.
//
// Only the low-pass and band-pass responses are modelled, each as a biquad whose
// coefficients for the frame's cutoff come from filter_tables.cpp; the resonance bits
// of the mode register are not. The low-pass has an asymmetric form that picks its
// coefficient set per sample by the sign of the input (set P for x >= 0, set N for
// x < 0), so positive and negative half-waves are smoothed differently; the renderer
// turns it on from the waveform of a single routed voice.
//
// Arithmetic is signed 32-bit on sign-extended 16-bit samples; >> is arithmetic, so
// results round toward minus infinity. Outputs wrap to 16 bits; nothing clamps. Both
// filters share the engine's four-value history (x[n-1], x[n-2], y[n-1], y[n-2]),
// so a switch between them carries the state over. The history lives in locals during
// the loop and is written back once. Checked sample for sample against exact sequences
// in tests/test_filter.cpp.
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

void filter_lowpass(SidEngine* engine, int16_t* samples, int32_t start, int32_t count,
                    int32_t cutoff, uint8_t asymmetric)
{
    if (count <= 0)
        return;
    const EngineTables& t = engine_tables;
    // Gains x 8192 (>> 13), a1 and a2 x 16384 (>> 14).
    const int32_t gain_n = t.lp_neg_gain[cutoff];
    const int32_t a1_n = t.lp_neg_a1[cutoff];
    const int32_t a2_n = t.lp_neg_a2;
    const int32_t gain_p = asymmetric ? t.lp_pos_gain[cutoff] : gain_n;
    const int32_t a1_p = asymmetric ? t.lp_pos_a1[cutoff] : a1_n;
    const int32_t a2_p = asymmetric ? t.lp_pos_a2 : a2_n;

    int32_t x1 = engine->filter_history[0];
    int32_t x2 = engine->filter_history[1];
    int32_t y1 = engine->filter_history[2];
    int32_t y2 = engine->filter_history[3];
    int16_t* p = samples + start;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t x = p[n];
        const bool pos = x >= 0;
        const int32_t gain = pos ? gain_p : gain_n;
        const int32_t a1 = pos ? a1_p : a1_n;
        const int32_t a2 = pos ? a2_p : a2_n;
        const int32_t feedback = a1 * y1 - a2 * y2;
        const int32_t input = gain * ((x + 2 * x1 + x2) >> 2);
        const int16_t y = static_cast<int16_t>((feedback >> 14) + (input >> 13));
        p[n] = y;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    engine->filter_history[0] = static_cast<int16_t>(x1);
    engine->filter_history[1] = static_cast<int16_t>(x2);
    engine->filter_history[2] = static_cast<int16_t>(y1);
    engine->filter_history[3] = static_cast<int16_t>(y2);
}

void filter_bandpass(SidEngine* engine, int16_t* samples, int32_t start, int32_t count,
                     int32_t cutoff)
{
    if (count <= 0)
        return;
    const EngineTables& t = engine_tables;
    // All three x 16384 (>> 14). The input term x[n-2] - x[n] puts zeros at 0 Hz and
    // at half the sample rate; the output is doubled, the history keeps y undoubled.
    const int32_t gain = t.bp_gain[cutoff];
    const int32_t a1 = t.bp_a1[cutoff];
    const int32_t a2 = t.bp_a2;

    int32_t x1 = engine->filter_history[0];
    int32_t x2 = engine->filter_history[1];
    int32_t y1 = engine->filter_history[2];
    int32_t y2 = engine->filter_history[3];
    int16_t* p = samples + start;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t x = p[n];
        const int32_t feedback = a1 * y1 - a2 * y2;
        const int32_t input = gain * ((x2 - x) >> 1);
        const int32_t y = (feedback >> 14) + (input >> 14);
        p[n] = static_cast<int16_t>(2 * y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = static_cast<int16_t>(y);
    }
    engine->filter_history[0] = static_cast<int16_t>(x1);
    engine->filter_history[1] = static_cast<int16_t>(x2);
    engine->filter_history[2] = static_cast<int16_t>(y1);
    engine->filter_history[3] = static_cast<int16_t>(y2);
}
