// The filter half of the table build: the cutoff curve and the low-pass and band-pass
// coefficient sets of EngineTables, derived from it.
#pragma once

// omega = 2 pi / SAMPLE_RATE and s = SAMPLE_RATE / 32000, both 32-bit floats, computed
// first by build_envelope_and_filter_tables.
void filter_tables_build(float omega, float s);
