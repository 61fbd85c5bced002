// A busy tune: everything the renderer can do at once, changing from frame to frame.
// Three gated voices (pulse, sawtooth with spells of noise, triangle with ring and
// sync spells) with moving pitches and pulse widths, the filter always on with a
// sweeping cutoff, turning between low-pass and band-pass and between routings of
// one, two and three voices, and the sample channel retriggered every 40 frames with
// a sample long enough to keep playing. For the renderer's end-to-end check and its
// benchmark; free of GoogleTest so that both can link it.
#pragma once

#include "lib/tune/zsid_writer.h"

// A 50 Hz tune of frame_count frames with samples, looping back to frame_count / 3.
ZsidTune busy_tune(int frame_count);

// tune with the voices of mute (bits 0..2: voices 1..3) silenced at their
// registers, and with bit 3 its sample channel dropped: a silenced voice keeps its
// waveform, pitch and pulse width, so the voices it drives by sync and ring and the
// filter's choice hear it as before, but its gate never opens and no envelope
// restart or clear reaches it, so its envelope stays idle at level 0 and every
// sample it gives is exactly 0. What the engine renders of the result is its mix
// of the full tune with those voices left out.
ZsidTune tune_voices_silence(ZsidTune tune, unsigned mute);
