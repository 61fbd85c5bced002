// The envelope generator of a voice: the two halves of a frame that voice_render runs
// around the oscillator.
#pragma once

#include "lib/engine/engine.h"

#include <cstdint>

// Before the oscillator: start delay, sustain level, rate changes, gate edges, the
// restart and clear flags, and remembering this frame's bytes (control becomes
// prev_control). control is the frame's control byte, pulse_word its pulse-column
// entry, attack_decay and sustain_release its envelope bytes.
void envelope_prepare(const SidEngine* engine, SidVoice* voice, uint8_t control,
                      uint16_t pulse_word, uint8_t attack_decay, uint8_t sustain_release);

// After the oscillator has written output[0 .. count - 1]: the frame's levels, the
// voice's last_sample, and output scaled by the levels.
void envelope_apply(SidVoice* voice, uint8_t attack_decay, int32_t count);
