// The sound check of tests/e2e/win_sound.sh: what the Windows programs played
// through DirectSound, captured by a PulseAudio pipe sink as 32-bit float mono at
// 32000 Hz, against the engine's own render of the same tune.
//
//   win_capture_check CAPTURE.f32 TUNE.zsid MIN_SECONDS PAUSES
//
// Every captured value times 32768 must be a whole number (the sink passes our
// 16-bit samples through unchanged). The tune is found in the capture by its first
// 512 samples from its first sound on; from there the capture must be the render,
// sample for sample, except for runs of silence where playback halted: each of
// those must be followed by the render going on exactly where it stopped, so no
// sample is lost, repeated or changed. A run of at least half a second is a pause,
// and there must be exactly PAUSES of them. Shorter runs are the sound server's
// underruns on a busy machine (it plays silence when a period arrives late, then
// goes on with the same stream); they are counted and shown, not failed. After the
// last matched sample only silence may follow (the playback was stopped), and at
// least MIN_SECONDS of the tune must have matched.
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t TUNE_START_SAMPLES = 512;
constexpr size_t PAUSE_MIN_SAMPLES = SAMPLE_RATE / 2;

bool capture_read(const char* path, std::vector<int16_t>* samples)
{
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    float value = 0;
    size_t index = 0;
    bool exact = true;
    while (std::fread(&value, sizeof value, 1, in) == 1) {
        const double scaled = double(value) * 32768.0;
        if (scaled != std::floor(scaled) || scaled < -32768.0 || scaled > 32767.0) {
            if (exact)
                std::fprintf(stderr, "win_capture_check: captured value %zu is %.9g, not a 16-bit sample\n",
                             index, double(value));
            exact = false;
        }
        samples->push_back(int16_t(scaled));
        index++;
    }
    std::fclose(in);
    return exact;
}

// As many whole frames of the tune as cover samples, rendered straight from the
// engine.
bool render(const char* path, size_t samples, std::vector<int16_t>* out)
{
    tables_init();
    SidEngine* engine = engine_alloc();
    uint8_t* raw = nullptr;
    int frames = 0, per_frame = 0, size = 0;
    if (!engine || zsid_load_file(path, &raw, engine, &frames, &per_frame, &size) != ZSID_OK)
        return false;
    while (out->size() < samples) {
        const int16_t* frame = engine_render_frame(engine);
        out->insert(out->end(), frame, frame + per_frame);
    }
    engine_free(engine);
    std::free(raw);
    tables_free();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: win_capture_check CAPTURE.f32 TUNE.zsid MIN_SECONDS PAUSES\n");
        return 2;
    }
    const size_t min_samples = size_t(std::atof(argv[3]) * SAMPLE_RATE);
    const int pauses_wanted = std::atoi(argv[4]);
    std::vector<int16_t> capture;
    if (!capture_read(argv[1], &capture))
        return 1;
    std::vector<int16_t> tune;
    if (!render(argv[2], capture.size() + TUNE_START_SAMPLES, &tune)) {
        std::fprintf(stderr, "win_capture_check: cannot render %s\n", argv[2]);
        return 1;
    }

    size_t first_sound = 0;
    while (first_sound < tune.size() && tune[first_sound] == 0)
        first_sound++;
    if (tune.size() - first_sound < TUNE_START_SAMPLES) {
        std::fprintf(stderr, "win_capture_check: the render is silent\n");
        return 1;
    }
    size_t start = 0;
    bool found = false;
    for (; !found && start + TUNE_START_SAMPLES <= capture.size(); start++)
        found = std::memcmp(&capture[start], &tune[first_sound], TUNE_START_SAMPLES * 2) == 0;
    if (!found) {
        std::fprintf(stderr, "win_capture_check: the tune's start is not in the %zu captured samples\n",
                     capture.size());
        return 1;
    }
    start--;

    size_t i = start;
    size_t j = first_sound;
    size_t last_match = start;
    int pauses = 0;
    int underruns = 0;
    while (i < capture.size() && j < tune.size()) {
        if (capture[i] == tune[j]) {
            i++;
            j++;
            last_match = i;
            continue;
        }
        if (capture[i] != 0) {
            std::fprintf(stderr,
                         "win_capture_check: captured sample %zu is %d where the render has %d "
                         "(tune sample %zu)\n",
                         i, capture[i], tune[j], j);
            return 1;
        }
        // Silence while the render sounds: playback halted here.
        size_t resume = i;
        while (resume < capture.size() && capture[resume] == 0)
            resume++;
        if (resume == capture.size())
            break; // stopped for good
        const size_t gap = resume - i;
        if (gap < PAUSE_MIN_SAMPLES) {
            underruns++;
        } else {
            std::printf("pause of %.2f s after %.2f s of tune\n", double(gap) / SAMPLE_RATE,
                        double(j - first_sound) / SAMPLE_RATE);
            pauses++;
        }
        i = resume;
    }
    const size_t matched = j - first_sound;
    for (size_t k = last_match; k < capture.size(); k++)
        if (capture[k] != 0) {
            std::fprintf(stderr, "win_capture_check: sound at captured sample %zu after the tune ended\n", k);
            return 1;
        }
    std::printf("tune from captured sample %zu: %.2f s matched, %d pause(s), %d underrun(s)\n",
                start, double(matched) / SAMPLE_RATE, pauses, underruns);
    if (matched < min_samples) {
        std::fprintf(stderr, "win_capture_check: only %zu samples of the tune, want %zu\n", matched,
                     min_samples);
        return 1;
    }
    if (pauses != pauses_wanted) {
        std::fprintf(stderr, "win_capture_check: %d pause(s), want %d\n", pauses, pauses_wanted);
        return 1;
    }
    return 0;
}
