// Sample channel: a fourth, non-chip channel of 4-bit samples, mixed after the filter.
//
// The sample column starts a sample at a byte range of the packed data, with a period
// in chip cycles per nibble and a full or half level. Nibbles play high first; nibble
// n holds the level (n - 8) x 512 (full) or x 256 (half), a zero-order hold with no
// interpolation. Time is counted in 1/256 chip cycles: each output sample adds
// phase_factor (7862 = 256 x CHIP_CLOCK / SAMPLE_RATE), and a nibble step is taken
// whenever the accumulator reaches period x 256, at most one per output sample, so
// fractional nibble lengths accumulate without drift. Three times the level is added
// to the frame, clamped to -32767..32767.
//
// The state carries over everything: a trigger changes only where and how fast the
// channel reads, so the held level, the time accumulator and the high/low nibble
// toggle continue from the previous sample. From the zeroed state after load the first
// step therefore plays the low nibble of byte 0 (level -8). The loader has checked
// every trigger's range against the sample data, so reads stay inside the image.
#include "lib/engine/engine.h"

#include <climits>

void sample_channel_trigger(SidEngine* engine)
{
    const uint8_t* entry = engine->image + engine->sample_cursor;
    const int32_t command = entry[0];
    if (command >= 240) {
        engine->sample_soft = command != 255 ? 1 : 0;
        engine->sample_pos = entry[1] | entry[2] << 8;
        engine->sample_ended = 0;
        engine->sample_end = entry[3] | entry[4] << 8;
        engine->sample_period = (entry[5] | entry[6] << 8) * 256;
    }
    engine->sample_cursor += 7;
}

void sample_channel_mix(SidEngine* engine)
{
    if (engine->sample_ended)
        return;
    const uint8_t* data = engine->image + engine->sample_data_offset;
    const int32_t factor = engine->phase_factor;
    const int32_t period = engine->sample_period;
    const int32_t shift = 9 - engine->sample_soft;
    int32_t phase = engine->sample_phase;
    const int32_t end = engine->sample_end;
    int32_t pos = engine->sample_pos;
    int32_t value = engine->sample_value;
    int32_t byte = engine->sample_byte;
    bool fetch = engine->sample_fetch != 0;
    bool ended = false;
    const bool heard = (engine->mute & ENGINE_MUTE_SAMPLES) == 0; // muted: it steps, unheard
    int16_t* out = engine->frame_buffer;
    const int32_t count = engine->samples_per_frame;
    for (int32_t j = 0; j < count; ++j) {
        // With a period of 30 chip cycles or less the accumulator gains on every
        // sample; it stops at INT32_MAX instead of overflowing.
        phase = phase > INT32_MAX - factor ? INT32_MAX : phase + factor;
        if (phase >= period) {
            phase -= period;
            if (fetch) {
                byte = data[pos];
                value = ((byte >> 4) - 8) * (1 << shift);
            } else {
                value = ((byte & 15) - 8) * (1 << shift);
                ++pos;
                if (pos >= end)
                    ended = true;
            }
            fetch = !fetch;
        }
        if (heard) {
            int32_t sum = 3 * value + out[j];
            sum = sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum;
            out[j] = static_cast<int16_t>(sum);
        }
        if (ended)
            break; // silent from the next sample on; the accumulator stands still
    }
    engine->sample_phase = phase;
    engine->sample_pos = pos;
    engine->sample_value = value;
    engine->sample_byte = byte;
    engine->sample_fetch = fetch ? 1 : 0;
    engine->sample_ended = ended ? 1 : 0;
}
