// The 6581's late envelope starts, modelled from the register values of each frame,
// and placed in the zsid frames with the delay index and the restart flag.
//
// The chip's envelope generator steps when a 15-bit rate counter, counting one per
// cycle, equals the period of the current rate (9 cycles for rate 0 up to 31251 for
// rate 15); the counter then restarts from 0. A gate edge switches the rate (attack or
// release) without touching the counter, so when the new period is below the
// counter's value the counter first runs up to 32767, wraps to 0 and climbs to the
// period: the envelope stands still for up to 32768 cycles (33 ms). Trackers'
// hard-restart sequences (release rate 0 a frame or two before a note) provoke it,
// and hundreds of notes a minute start late.
//
// The model runs one rate counter, level, state and exponential divider per voice
// from power-on through the frames. A frame's writes take effect at its call: a
// regular call's at the frame's start (the writes of one call lie within some
// hundreds of cycles; the public interface of the emulation tells no finer), the
// init's and the first call's where the first slice that holds them began. Within a
// call the envelope bytes are taken as written ENVELOPE_WRITE_LEAD cycles before the
// control byte, as players do: a note that raises the release or decay period and
// gates on in the same call lets the counter climb past a fast attack's period first,
// so the attack waits for the wrap (the first note of a tune, every note after a hard
// restart that wrote rate 0, notes that change instrument). At each gate edge it computes the cycles until the envelope's first
// step; from 1024 cycles on (half a delay step) the start is late, and the frame gets
// the delay index that holds the engine's envelope, from the start of its frame,
// until then, index i holding i x 2048 cycles. A hold longer than index 15 carries
// on with further indices in the next frames, as the engine adds them up; an engine
// hold still running from an earlier index counts against the new one. A gate seen
// low inside a frame that begins and ends with it high (a release and a new attack
// within one call period) sets the restart flag, so the engine attacks again.
//
// Not modelled: the order of writes within one call beyond that lead, the exact phase
// of each write (a write late in its call shifts the counter by its offset), the
// level the envelope reached inside a delayed frame (the engine holds its own level),
// and the clear flag, whose restart from level 0 the chip never performs on a gate
// edge.
#pragma once

#include "lib/import/import_stop.h"
#include "lib/tune/zsid_writer.h"

#include <cstdint>
#include <vector>

// Cycles from a call's envelope writes to its control write. Measured on our test
// tunes' player against the reference: attacks of period 63 waited for the wrap
// after a release-rate change in the same call, attacks of period 149 did not, so
// the lead lies between; 96 is taken for every tune.
constexpr int64_t ENVELOPE_WRITE_LEAD = 96;

struct EnvelopeFrame {
    int64_t frame_cycle = 0;     // CPU cycle at which the engine's frame begins
    int64_t call_cycle = 0;      // CPU cycle of the frame's writes (at or after frame_cycle)
    uint8_t regs[25] = {};       // the chip's registers after the call
    bool gate_dropped[3] = {};   // the gate was seen low inside the frame, high at both ends
};

// The chip's envelope of one voice, exposed for tests.
struct ChipEnvelope {
    int state = 2;          // 0 attack, 1 decay/sustain, 2 release
    int level = 0;          // 0..255
    int rate_counter = 0;   // 15-bit, cycles since the last step
    int exp_counter = 0;    // rate steps since the last level step in decay and release
    bool frozen_zero = true; // at level 0 after a decay or release: no more steps
};

// The model's state between two frames, per voice: each voice's envelope runs on
// its own, so the frames can be placed one at a time as the emulation makes them.
struct EnvelopeDelayVoice {
    ChipEnvelope env;
    int64_t last_cycle = 0; // the cycle the envelope has been run to
    uint8_t ad = 0;         // the attack/decay and sustain/release bytes in force
    uint8_t sr = 0;
    int64_t hold_until = 0; // when the engine's hold from earlier indices ends
    int64_t target = 0;     // when the chip's late start happens; 0: none pending
};

struct EnvelopeDelays {
    EnvelopeDelayVoice voices[3];
    int placed = 0;         // late envelope starts placed so far
};

// Places the delay index and the restart flag of the next frame, whose register
// history is h: frames must come in order, from the first.
void envelope_delay_frame(EnvelopeDelays* delays, const EnvelopeFrame& h, ZsidFrame* frame);

// Fills the delay index (pulse bits 0..3) and the restart flag (bit 12) of frames
// from the register history. Returns the number of late envelope starts placed.
// Asks stop (may be null) every IMPORT_STOP_FRAMES frames; once it says to give
// up, the frames are left part done.
int envelope_delay_apply(const std::vector<EnvelopeFrame>& history, std::vector<ZsidFrame>* frames,
                         ImportStop* stop = nullptr);

// Runs the envelope for cycles with the given register bytes.
void chip_envelope_run(ChipEnvelope* env, uint8_t attack_decay, uint8_t sustain_release, int64_t cycles);

// Applies a gate value (true high); returns true on an edge.
bool chip_envelope_gate(ChipEnvelope* env, bool gate);

// Cycles from now until the envelope's next step under the given register bytes.
int chip_envelope_next_step(const ChipEnvelope& env, uint8_t attack_decay, uint8_t sustain_release);
