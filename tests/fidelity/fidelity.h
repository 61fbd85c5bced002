// How close two renders of one tune sound: the measures that compare an imported
// tune's render with the reference player's. Definitions in fidelity.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int FIDELITY_RATE = 32000;       // Hz; both renders must have it
constexpr int FIDELITY_FRAME = 640;        // samples: one 20 ms frame
constexpr int FIDELITY_MAX_LAG_MS = 500;   // the alignment searches +-0.5 s

struct FidelityScores {
    double env30 = 0;     // correlation of A-weighted 60 ms loudness, dB, 30 dB floor
    double box20 = 0;     // correlation of plain 20 ms block loudness, dB, 30 dB floor
    double chroma = 0;    // mean cosine of the frames' 12-bin chroma vectors
    double pc = 0;        // share of frames with the same strongest pitch class
    int lag_samples = 0;  // test[i + lag] lines up with reference[i]
    int frames = 0;       // 20 ms frames compared after alignment
};

// Reads a RIFF WAVE file of 16-bit mono PCM at FIDELITY_RATE from memory into
// samples; on anything else puts the reason in *error and returns false.
bool wav_mono_parse(const std::vector<uint8_t>& bytes, std::vector<int16_t>* samples,
                    std::string* error);

// The lag, in samples, by which test lags the reference: the shift within
// +-FIDELITY_MAX_LAG_MS (in 1 ms steps) whose 20 ms loudness envelopes correlate best.
int fidelity_align(const std::vector<int16_t>& reference, const std::vector<int16_t>& test);

// Aligns test to reference (fidelity_align) and measures the overlap.
FidelityScores fidelity_measure(const std::vector<int16_t>& reference,
                                const std::vector<int16_t>& test);
