// wav_fidelity REFERENCE.wav TEST.wav: aligns two 16-bit mono 32000 Hz renders of one
// tune and prints the four measures of fidelity.cpp on one line:
//   env30 E box20 B chroma C pc P lag_ms L frames N
// Exit 1 when a file cannot be read (with the reason), 2 on a usage error.
#include "fidelity/fidelity.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

bool wav_file_read(const char* path, std::vector<int16_t>* samples)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wav_fidelity: cannot open %s\n", path);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!wav_mono_parse(bytes, samples, &error)) {
        std::fprintf(stderr, "wav_fidelity: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wav_fidelity REFERENCE.wav TEST.wav\n");
        return 2;
    }
    std::vector<int16_t> reference, test;
    if (!wav_file_read(argv[1], &reference) || !wav_file_read(argv[2], &test))
        return 1;
    const FidelityScores s = fidelity_measure(reference, test);
    std::printf("env30 %.4f box20 %.4f chroma %.4f pc %.4f lag_ms %.1f frames %d\n", s.env30,
                s.box20, s.chroma, s.pc, s.lag_samples * 1000.0 / FIDELITY_RATE, s.frames);
    return 0;
}
