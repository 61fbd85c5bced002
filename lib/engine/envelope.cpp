// Envelope generator: the chip's attack, decay, sustain and release, one 8-bit level
// per output sample, multiplied into the voice's raw waveform.
//
// Modelled: a linear attack; decay and release that walk an exponential curve (the
// chip's counter slows as the level falls, see decay_curve in tables.cpp); rates from
// the nibbles of the envelope bytes, picked up whenever a nibble changes; the gate
// edges; and three controls the tune carries in its pulse column: a start delay that
// holds the present level for a number of samples (delays add up), a restart flag
// that starts an attack without a gate edge, and a clear flag that makes a starting
// attack begin at level 0 or a release at level 255.
// Not modelled: the chip's rate counter itself. Register values change once per
// frame, so rates, gate edges and flags take effect at frame boundaries.
//
// Fixed point: envelope_counter has 18 fraction bits. In attack its integer part is
// the level itself (the attack ends at 2^26 - 1, level 255); in decay and release it
// is a position on decay_curve. Steps are counter units per output sample.
#include "lib/engine/envelope.h"

#include "lib/engine/tables.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

enum : int32_t {
    ENVELOPE_IDLE = 0,
    ENVELOPE_ATTACK = 1,
    ENVELOPE_DECAY = 2,
    ENVELOPE_SUSTAIN = 3,
    ENVELOPE_RELEASE = 4,
};

constexpr uint16_t PULSE_DELAY_MASK = 0x000F; // delay index into delay_table
constexpr uint16_t PULSE_RESTART = 0x1000;    // start an attack whatever the gate does
constexpr uint16_t PULSE_CLEAR = 0x2000;      // a starting attack or release begins at the top
constexpr uint32_t ATTACK_END = (1u << 26) - 1; // level 255 with all fraction bits set

void levels_fill(uint8_t* levels, int32_t from, int32_t to, int32_t level)
{
    if (to > from)
        std::memset(levels + from, level, static_cast<size_t>(to - from));
}

} // namespace

void envelope_prepare(const SidEngine* engine, SidVoice* voice, uint8_t control,
                      uint16_t pulse_word, uint8_t attack_decay, uint8_t sustain_release)
{
    const int32_t* steps = engine_tables.envelope_steps;
    const int32_t attack = attack_decay >> 4;
    const int32_t decay = attack_decay & 0x0F;
    const int32_t release = sustain_release & 0x0F;

    // Start delay. A tune that keeps asking for delays faster than frames use them up
    // would overflow after days of playback; stop at the largest count instead.
    const int32_t delay_index = pulse_word & PULSE_DELAY_MASK;
    if (delay_index != 0) {
        const int32_t add = engine->delay_table[delay_index];
        voice->delay_count = voice->delay_count > INT32_MAX - add ? INT32_MAX : voice->delay_count + add;
    }

    voice->sustain_level = (sustain_release >> 4) * 17;

    // A changed rate nibble takes effect at once within the present state; a changed
    // sustain level sends a sustaining voice back into decay (to 0 when it rose).
    if (voice->envelope_state == ENVELOPE_IDLE || voice->envelope_state == ENVELOPE_RELEASE) {
        if (release != (voice->prev_sustain_release & 0x0F))
            voice->envelope_step = steps[release];
    } else if (voice->envelope_state == ENVELOPE_SUSTAIN) {
        if (voice->sustain_level != voice->prev_sustain_level) {
            if (voice->sustain_level > voice->prev_sustain_level)
                voice->sustain_raised = 1;
            voice->envelope_step = steps[decay];
            voice->envelope_state = ENVELOPE_DECAY;
        }
    }
    if (voice->envelope_state == ENVELOPE_ATTACK) {
        if (attack != (voice->prev_attack_decay >> 4))
            voice->envelope_step = steps[attack];
    } else if (voice->envelope_state == ENVELOPE_DECAY) {
        if (decay != (voice->prev_attack_decay & 0x0F))
            voice->envelope_step = steps[decay];
    }

    // Gate edges. Both continue from the present level: the attack counts up from it,
    // the release enters the curve at the level's first position.
    const int32_t gate_before = voice->prev_control & 1;
    const int32_t gate = control & 1;
    if ((gate_before == 0 && gate == 1) || (pulse_word & PULSE_RESTART)) {
        voice->sustain_raised = 0;
        voice->envelope_step = steps[attack];
        voice->envelope_state = ENVELOPE_ATTACK;
        voice->envelope_counter = static_cast<uint32_t>(voice->last_level) << 18;
    } else if (gate_before == 1 && gate == 0) {
        voice->sustain_raised = 0;
        voice->envelope_step = steps[release];
        voice->envelope_state = ENVELOPE_RELEASE;
        voice->envelope_counter = static_cast<uint32_t>(engine_tables.decay_curve_start[voice->last_level]) << 18;
    }

    if ((pulse_word & PULSE_CLEAR)
        && (voice->envelope_state == ENVELOPE_ATTACK || voice->envelope_state == ENVELOPE_RELEASE))
        voice->envelope_counter = 0;

    voice->prev_control = control;
    voice->prev_attack_decay = attack_decay;
    voice->prev_sustain_release = sustain_release;
    voice->prev_sustain_level = voice->sustain_level;
}

void envelope_apply(SidVoice* voice, uint8_t attack_decay, int32_t count)
{
    int16_t* output = voice->output;
    uint8_t* levels = voice->levels;

    // An idle voice with nothing held costs one clear; its last_sample stays.
    if (voice->envelope_state == ENVELOPE_IDLE && voice->delay_count == 0) {
        std::memset(output, 0, static_cast<size_t>(std::max(count, 0)) * sizeof(int16_t));
        voice->last_level = 0;
        return;
    }
    // A frame of no samples has no levels and no last sample; everything stands.
    if (count <= 0)
        return;

    int32_t n = 0;
    bool held_whole_frame = false;
    if (voice->delay_count > 0) {
        const int32_t held = std::min(count, voice->delay_count);
        levels_fill(levels, 0, held, voice->last_level);
        n = held;
        voice->delay_count -= held;
        held_whole_frame = voice->delay_count > 0;
    }

    bool reached_zero = false;
    if (!held_whole_frame) {
        const int32_t* curve = engine_tables.decay_curve;
        uint32_t counter = voice->envelope_counter;
        const uint32_t step = static_cast<uint32_t>(voice->envelope_step);

        if (voice->envelope_state == ENVELOPE_ATTACK) {
            for (; n < count; ++n) {
                if (counter >= ATTACK_END) {
                    voice->envelope_state = ENVELOPE_DECAY;
                    voice->envelope_step = engine_tables.envelope_steps[attack_decay & 0x0F];
                    counter = 0;
                    break;
                }
                levels[n] = static_cast<uint8_t>(counter >> 18);
                counter += step;
            }
        }

        if (voice->envelope_state == ENVELOPE_DECAY) {
            // The step may just have changed from the attack's to the decay's.
            const uint32_t decay_step = static_cast<uint32_t>(voice->envelope_step);
            const int32_t target = voice->sustain_raised ? 0 : voice->sustain_level;
            for (; n < count; ++n) {
                const int32_t level = curve[counter >> 18];
                if (level <= target) {
                    if (level != 0) {
                        voice->envelope_state = ENVELOPE_SUSTAIN;
                    } else {
                        levels_fill(levels, n, count, 0);
                        n = count;
                        reached_zero = true;
                    }
                    break;
                }
                levels[n] = static_cast<uint8_t>(level);
                counter += decay_step;
            }
        } else if (voice->envelope_state == ENVELOPE_RELEASE) {
            for (; n < count; ++n) {
                const int32_t level = curve[counter >> 18];
                if (level == 0) {
                    levels_fill(levels, n, count, 0);
                    n = count;
                    reached_zero = true;
                    break;
                }
                counter += step;
                levels[n] = static_cast<uint8_t>(level);
            }
        }
        voice->envelope_counter = counter;

        if (voice->envelope_state == ENVELOPE_SUSTAIN)
            levels_fill(levels, n, count, voice->sustain_level);
        else if (voice->envelope_state == ENVELOPE_IDLE) // a delay ran out within this frame
            levels_fill(levels, n, count, 0);
        voice->last_level = levels[count - 1];
    }

    // Scale: a 32-bit product shifted arithmetically, so negative samples floor.
    voice->last_sample = output[count - 1];
    for (int32_t i = 0; i < count; ++i)
        output[i] = static_cast<int16_t>((static_cast<int32_t>(output[i]) * levels[i]) >> 8);
    if (reached_zero)
        voice->envelope_state = ENVELOPE_IDLE;
}
