// A tune that sounds and never repeats a frame before its loop: three gated voices
// (sawtooth, pulse, triangle) whose pitches move every frame, the sawtooth through
// the low-pass filter with a moving cutoff. Streaming tests need frames that differ,
// so that a frame lost, repeated or written out of place shows in the samples.
// Free of GoogleTest: the e2e helper that writes it to a file uses it too.
#pragma once

#include "lib/tune/zsid_writer.h"

// A 50 Hz tune of frame_count frames that loops back to frame frame_count / 2.
ZsidTune sounding_tune(int frame_count);
