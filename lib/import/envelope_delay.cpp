// The 6581 envelope timing model and the placing of late starts; what is modelled
// and what is not is in envelope_delay.h.
#include "lib/import/envelope_delay.h"

#include "lib/engine/tables.h"

#include <algorithm>

namespace {

constexpr int COUNTER_WRAP = 0x8000; // the rate counter is 15 bits
constexpr int64_t DELAY_STEP = 2048; // cycles per step of the delay index
// Half a delay step, so rounding to the nearest index in envelope_delay_frame never gives 0 for a
// start that counts as late.
constexpr int64_t LATE = DELAY_STEP / 2;
constexpr uint16_t RESTART_FLAG = 0x1000;

// Sustain has no rate of its own: state 1 keeps counting at the decay nibble's period.
int rate_period(const ChipEnvelope& env, uint8_t ad, uint8_t sr)
{
    if (env.state == 0)
        return envelope_periods[ad >> 4];
    if (env.state == 1)
        return envelope_periods[ad & 15];
    return envelope_periods[sr & 15];
}

// A counter equal to the period has already missed it and must wrap too. Counter 100 under period
// 9 needs 32768 - 100 + 9 = 32677 cycles. The result is at least 1, so each step in
// chip_envelope_run uses up cycles.
int cycles_to_step(int counter, int period)
{
    return counter < period ? period - counter : COUNTER_WRAP - counter + period;
}

void envelope_step(ChipEnvelope* env, int sustain)
{
    if (env->state == 0) {
        env->level += 1;
        // An attack that begins at level 255 counts to 256 here, so the level is clamped before
        // decay takes over.
        if (env->level >= 255) {
            env->level = 255;
            env->state = 1;
            env->exp_counter = 0;
        }
        return;
    }
    env->exp_counter += 1;
    if (env->exp_counter < int(decay_positions_per_level(env->level)))
        return;
    env->exp_counter = 0;
    // Only equality holds the level: if the sustain value is raised above it during decay, the
    // level goes on falling to 0.
    if (env->state == 1 && env->level == sustain)
        return;
    if (env->level > 0)
        env->level -= 1;
    if (env->level == 0)
        env->frozen_zero = true;
}

bool envelope_still(const ChipEnvelope& env, int sustain)
{
    return env.frozen_zero || (env.state == 1 && env.level == sustain);
}

} // namespace

// Jumps from one rate step to the next and picks the period anew each time, as a step can turn
// attack into decay. Zero cycles change nothing.
void chip_envelope_run(ChipEnvelope* env, uint8_t ad, uint8_t sr, int64_t cycles)
{
    const int sustain = (sr >> 4) * 17;
    while (cycles > 0) {
        const int period = rate_period(*env, ad, sr);
        const int to_step = cycles_to_step(env->rate_counter, period);
        if (envelope_still(*env, sustain)) {
            // The level stands; the counters run on. In sustain each rate step still
            // advances the exponential divider.
            if (cycles < to_step) {
                env->rate_counter = int((env->rate_counter + cycles) % COUNTER_WRAP);
                return;
            }
            // Counts the remaining steps at once. With counter 4, period 9 and 30 cycles, steps
            // fall at 5, 14 and 23: 1 + 25 / 9 = 3 steps, and the counter ends at 25 % 9 = 7.
            int64_t steps = 1 + (cycles - to_step) / period;
            env->rate_counter = int((cycles - to_step) % period);
            if (!env->frozen_zero) {
                const int divider = int(decay_positions_per_level(env->level));
                // A count already at the divider is cleared by the next step, as in envelope_step,
                // so that step is spent before the modulo.
                if (env->exp_counter >= divider) {
                    env->exp_counter = 0;
                    steps -= 1;
                }
                env->exp_counter = int((env->exp_counter + steps) % divider);
            }
            return;
        }
        if (to_step > cycles) {
            env->rate_counter = int((env->rate_counter + cycles) % COUNTER_WRAP);
            return;
        }
        cycles -= to_step;
        env->rate_counter = 0;
        envelope_step(env, sustain);
    }
}

bool chip_envelope_gate(ChipEnvelope* env, bool gate)
{
    const bool high = env->state == 0 || env->state == 1;
    if (gate == high)
        return false;
    if (gate) {
        env->state = 0;
        // Level and rate counter stay as they are: the attack climbs from the current level, and
        // its first step may have to wait for the wrap.
        env->frozen_zero = false;
    } else {
        env->state = 2;
    }
    return true;
}

int chip_envelope_next_step(const ChipEnvelope& env, uint8_t ad, uint8_t sr)
{
    return cycles_to_step(env.rate_counter, rate_period(env, ad, sr));
}

void envelope_delay_frame(EnvelopeDelays* delays, const EnvelopeFrame& h, ZsidFrame* frame)
{
    for (int v = 0; v < 3; ++v) {
        EnvelopeDelayVoice& d = delays->voices[v];
        // The chip's clock starts at power-on, cycle 0: a first frame boundary
        // before it runs no cycles.
        const int64_t call = std::max<int64_t>(d.last_cycle, h.call_cycle);
        // The cycles up to the call still run under the previous frame's bytes, so this must come
        // before d.ad and d.sr are replaced.
        chip_envelope_run(&d.env, d.ad, d.sr, call - d.last_cycle);
        // The envelope bytes take effect ENVELOPE_WRITE_LEAD cycles before the
        // control byte: new rates already govern the counter at the gate edge.
        d.ad = h.regs[7 * v + 5];
        d.sr = h.regs[7 * v + 6];
        chip_envelope_run(&d.env, d.ad, d.sr, ENVELOPE_WRITE_LEAD);
        const int64_t now = call + ENVELOPE_WRITE_LEAD;
        d.last_cycle = now;
        const bool gate = h.regs[7 * v + 4] & 1;
        ZsidVoiceFrame& out = frame->voices[v];
        bool edge = false;
        if (h.gate_dropped[v]) {
            chip_envelope_gate(&d.env, false);
            chip_envelope_gate(&d.env, true);
            out.pulse |= RESTART_FLAG;
            edge = true;
        } else {
            edge = chip_envelope_gate(&d.env, gate);
        }
        if (edge) {
            // A release from level 0 is silent however late it starts.
            const bool audible = d.env.state == 0 || d.env.level > 0;
            const int64_t wait = chip_envelope_next_step(d.env, d.ad, d.sr);
            // Each edge replaces a start still pending from an earlier one, and 0 drops it.
            d.target = audible && now + wait - h.frame_cycle >= LATE ? now + wait : 0;
            if (d.target)
                ++delays->placed;
        }
        const int64_t from = std::max(d.hold_until, h.frame_cycle);
        if (d.target && d.target - from >= LATE) {
            // A target 32773 cycles after the frame start gives 33797 / 2048 = 16, capped to 15,
            // which holds 30720 cycles. The remaining 2053 keep the target pending, and the next
            // frame adds index 1.
            const int64_t index = std::min<int64_t>(15, (d.target - from + LATE) / DELAY_STEP);
            out.pulse = uint16_t((out.pulse & ~0x000F) | index);
            d.hold_until = from + index * DELAY_STEP;
        }
        if (d.target && d.target - d.hold_until < LATE)
            d.target = 0;
    }
}

int envelope_delay_apply(const std::vector<EnvelopeFrame>& history, std::vector<ZsidFrame>* frames,
                         ImportStop* stop)
{
    EnvelopeDelays delays;
    // Stops at the shorter of the two lists; stop is asked before frame 0 as well.
    for (size_t k = 0; k < history.size() && k < frames->size(); ++k) {
        if (k % IMPORT_STOP_FRAMES == 0 && import_stop_check(stop))
            return delays.placed;
        envelope_delay_frame(&delays, history[k], &(*frames)[k]);
    }
    return delays.placed;
}
