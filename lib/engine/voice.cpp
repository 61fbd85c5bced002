// Voice oscillators: the chip's phase accumulator and waveform stage, one frame at a
// time.
//
// Modelled: a 32-bit phase accumulator (the chip's 24-bit one in the top bits; one
// period = 2^32) stepped once per output sample by frequency * phase_factor, so a
// frequency value f plays at f * CHIP_CLOCK / 2^24 Hz. Waveforms: triangle, sawtooth,
// pulse (the difference of two sawtooth readings a pulse width apart), the combined
// pulse-and-triangle shape, and noise; hard sync and ring modulation against the
// voice's source, followed through the voice's own copy of the source's phase; the
// test bit, which stops and zeroes the accumulator. The combined waveforms 3, 6, 7
// and 9..15 are not synthesised: like waveform 0, they hold the last sample.
// Not modelled: the chip's noise shift register (noise is a linear congruential
// generator redrawn every 2^27 of phase) and its analogue output stage.
//
// Band limiting: triangle, sawtooth and pulse read one of 64 tables chosen per frame
// by harmonic_limit[frequency] (see tables.cpp), so high notes do not alias. Table
// entries are signed 8-bit and are scaled by 64 into 16-bit samples.
//
// Integer only and allocation free; the waveform, its table and its mode are chosen
// once per frame and each has its own sample loop.
#include "lib/engine/engine.h"

#include "lib/engine/envelope.h"
#include "lib/engine/tables.h"

#include <algorithm>

namespace {

constexpr uint8_t CONTROL_SYNC = 0x02;
constexpr uint8_t CONTROL_RING = 0x04;
constexpr uint8_t CONTROL_TEST = 0x08;
constexpr uint16_t PULSE_WIDTH_MASK = 0x0FF0; // 12-bit width in steps of 16
constexpr uint32_t HALF_PERIOD = 1u << 31;
constexpr uint32_t NOISE_PERIOD = 1u << 27;   // the noise redraws 32 times per period

uint16_t image_word(const SidEngine* engine, int32_t offset)
{
    const uint8_t* at = engine->image + offset;
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// One band-limited table entry as a 16-bit sample.
inline int32_t table_sample(const int8_t* table, uint32_t phase)
{
    return table[phase >> 24] * 64;
}

// The running state a sample loop works on, held in locals and written back once.
struct Oscillator {
    uint32_t phase;
    uint32_t step;
    uint32_t sync_phase;
    uint32_t sync_phase_prev;
    uint32_t source_step; // the sync source's phase_step, this frame's
};

// Free running: each sample advances the phase, then takes wave(phase).
template <typename Wave>
void oscillator_run(Oscillator& osc, int16_t* output, int32_t count, Wave wave)
{
    uint32_t phase = osc.phase;
    const uint32_t step = osc.step;
    for (int32_t i = 0; i < count; ++i) {
        phase += step;
        output[i] = static_cast<int16_t>(wave(phase));
    }
    osc.phase = phase;
}

// Hard sync: the voice's copy of the source phase advances alongside; when it wraps,
// the voice's phase restarts at 0 before the sample is taken.
template <typename Wave>
void oscillator_sync_run(Oscillator& osc, int16_t* output, int32_t count, Wave wave)
{
    uint32_t phase = osc.phase;
    uint32_t sync = osc.sync_phase;
    uint32_t sync_prev = osc.sync_phase_prev;
    const uint32_t step = osc.step;
    const uint32_t source_step = osc.source_step;
    for (int32_t i = 0; i < count; ++i) {
        phase += step;
        sync += source_step;
        if (sync < sync_prev)
            phase = 0;
        output[i] = static_cast<int16_t>(wave(phase));
        sync_prev = sync;
    }
    osc.phase = phase;
    osc.sync_phase = sync;
    osc.sync_phase_prev = sync_prev;
}

// Ring modulation of the triangle: the copy runs at twice the source's rate, and each
// of its wraps moves the triangle by half a period (the top bit flips), which turns
// the triangle upside down once per half period of the source.
void triangle_ring_run(Oscillator& osc, const int8_t* table, int16_t* output, int32_t count)
{
    uint32_t phase = osc.phase;
    uint32_t sync = osc.sync_phase;
    uint32_t sync_prev = osc.sync_phase_prev;
    const uint32_t step = osc.step;
    const uint32_t double_step = 2 * osc.source_step;
    for (int32_t i = 0; i < count; ++i) {
        phase += step;
        sync += double_step;
        if (sync < sync_prev)
            phase -= HALF_PERIOD;
        output[i] = static_cast<int16_t>(table_sample(table, phase));
        sync_prev = sync;
    }
    osc.phase = phase;
    osc.sync_phase = sync;
    osc.sync_phase_prev = sync_prev;
}

// Sync and ring together: the double-rate copy's wraps alternate between a half-period
// flip and a reset to 0.
void triangle_sync_ring_run(Oscillator& osc, uint8_t& toggle, const int8_t* table, int16_t* output,
                           int32_t count)
{
    uint32_t phase = osc.phase;
    uint32_t sync = osc.sync_phase;
    uint32_t sync_prev = osc.sync_phase_prev;
    uint8_t flip = toggle;
    const uint32_t step = osc.step;
    const uint32_t double_step = 2 * osc.source_step;
    for (int32_t i = 0; i < count; ++i) {
        phase += step;
        sync += double_step;
        if (sync < sync_prev) {
            flip ^= 1;
            if (flip)
                phase -= HALF_PERIOD;
            else
                phase = 0;
        }
        output[i] = static_cast<int16_t>(table_sample(table, phase));
        sync_prev = sync;
    }
    osc.phase = phase;
    osc.sync_phase = sync;
    osc.sync_phase_prev = sync_prev;
    toggle = flip;
}

// Noise: a new draw from the engine's generator each time the phase passes 2^27; the
// phase then keeps only its low 27 bits. A draw is
// state = state * 214013 + 2531011 (mod 2^32), r = (state >> 16) & 32767, and the
// value (r - 16384) >> noise_shift lies in -4096..4095.
void noise_run(SidEngine* engine, SidVoice* voice, Oscillator& osc, int16_t* output, int32_t count)
{
    uint32_t phase = osc.phase;
    const uint32_t step = osc.step;
    uint32_t state = engine->noise_state;
    int16_t value = voice->noise_value;
    const int32_t shift = engine_tables.noise_shift;
    for (int32_t i = 0; i < count; ++i) {
        phase += step;
        if (phase >= NOISE_PERIOD) {
            state = state * 214013u + 2531011u;
            const int32_t r = static_cast<int32_t>((state >> 16) & 32767);
            phase &= NOISE_PERIOD - 1;
            value = static_cast<int16_t>((r - 16384) >> shift);
        }
        output[i] = value;
    }
    osc.phase = phase;
    engine->noise_state = state;
    voice->noise_value = value;
}

void oscillator_hold(const SidVoice* voice, int16_t* output, int32_t count)
{
    std::fill(output, output + std::max(count, 0), voice->last_sample);
}

// Writes the frame's raw waveform into output[0 .. count - 1] and keeps the
// oscillator state in the voice.
void voice_oscillate(SidEngine* engine, SidVoice* voice, uint8_t control, uint32_t pulse_width,
                     int32_t count)
{
    const EngineTables& tables = engine_tables;
    int16_t* output = voice->output;

    if (control & CONTROL_TEST) {
        voice->phase = 0;
        oscillator_hold(voice, output, count);
        return;
    }

    const int32_t t = tables.harmonic_limit[voice->frequency];
    const int32_t table_offset = 256 * t;
    Oscillator osc{voice->phase, voice->phase_step, voice->sync_phase, voice->sync_phase_prev,
                   voice->sync_source->phase_step};
    const bool sync = control & CONTROL_SYNC;

    switch (control >> 4) {
    case 1: { // triangle
        const int8_t* table = tables.triangle_tables + table_offset;
        switch (control & (CONTROL_SYNC | CONTROL_RING)) {
        case 0:
            if (t >= tables.exact_triangle_threshold) {
                const int16_t* exact = tables.exact_triangle;
                oscillator_run(osc, output, count, [exact](uint32_t phase) { return exact[phase >> 20]; });
            } else {
                oscillator_run(osc, output, count,
                               [table](uint32_t phase) { return table_sample(table, phase); });
            }
            break;
        case CONTROL_SYNC:
            oscillator_sync_run(osc, output, count,
                                  [table](uint32_t phase) { return table_sample(table, phase); });
            break;
        case CONTROL_RING:
            triangle_ring_run(osc, table, output, count);
            break;
        default:
            triangle_sync_ring_run(osc, voice->sync_toggle, table, output, count);
            break;
        }
        break;
    }
    case 2: { // sawtooth; ring does nothing to it
        const int8_t* table = tables.saw_tables + table_offset;
        const auto wave = [table](uint32_t phase) { return table_sample(table, phase); };
        if (sync)
            oscillator_sync_run(osc, output, count, wave);
        else
            oscillator_run(osc, output, count, wave);
        break;
    }
    case 4: { // pulse: two sawtooth readings a width apart, plus a constant; no ring
        const int8_t* saw = tables.saw_tables + table_offset;
        const int32_t p = 4095 - static_cast<int32_t>(pulse_width); // low nibble 15
        if (sync) {
            // Unfolded: the high part of the period lasts p / 4096 of it.
            const uint32_t offset = static_cast<uint32_t>(p) << 20;
            const int32_t bias = (p >> 4) - 128;
            oscillator_sync_run(osc, output, count, [saw, offset, bias](uint32_t phase) {
                return (saw[phase >> 24] - saw[(phase + offset) >> 24] + bias) * 64;
            });
        } else {
            // Widths past half are folded back, so the distance is 1..2047 / 4096.
            const int32_t f = p <= 2047 ? p : 4096 - p;
            const uint32_t offset = static_cast<uint32_t>(f) << 20;
            const int32_t bias = (f >> 4) - 128;
            oscillator_run(osc, output, count, [saw, offset, bias](uint32_t phase) {
                return (saw[phase >> 24] - saw[(phase + offset) >> 24] + bias) * 64;
            });
        }
        break;
    }
    case 5: { // pulse and triangle: the shape's first entry while phase < width, no sync or ring
        const int8_t* table = tables.pulse_triangle_tables + table_offset;
        const int32_t low = table[0] * 64;
        const uint32_t edge = pulse_width << 20;
        oscillator_run(osc, output, count, [table, low, edge](uint32_t phase) {
            return phase < edge ? low : table_sample(table, phase);
        });
        break;
    }
    case 8: // noise; no sync or ring
        noise_run(engine, voice, osc, output, count);
        break;
    default: // 0, 3, 6, 7, 9..15
        oscillator_hold(voice, output, count);
        return;
    }

    voice->phase = osc.phase;
    voice->sync_phase = osc.sync_phase;
    voice->sync_phase_prev = osc.sync_phase_prev;
}

} // namespace

void voice_update_frequency(SidEngine* engine, SidVoice* voice)
{
    voice->frequency = image_word(engine, voice->frequency_cursor);
    voice->frequency_cursor += 2;
    // At most 65535 * 7862 = 515236170: no overflow.
    voice->phase_step = static_cast<uint32_t>(voice->frequency) * static_cast<uint32_t>(engine->phase_factor);
}

void voice_render(SidEngine* engine, SidVoice* voice, int32_t count)
{
    const uint8_t control = engine->image[voice->control_cursor];
    const uint16_t pulse_word = image_word(engine, voice->pulse_cursor);
    const uint8_t attack_decay = engine->image[voice->envelope_cursor];
    const uint8_t sustain_release = engine->image[voice->envelope_cursor + 1];

    envelope_prepare(engine, voice, control, pulse_word, attack_decay, sustain_release);
    voice->control_cursor += 1;
    voice->pulse_cursor += 2;
    voice->envelope_cursor += 2;

    voice_oscillate(engine, voice, control, pulse_word & PULSE_WIDTH_MASK, count);
    envelope_apply(voice, attack_decay, count);
}
