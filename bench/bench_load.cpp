// Loading a one-hour tune: 180000 frames at 50 Hz, a 5.8 MB image. The frames are
// the busy fixture tune's, with a pseudo-random vibrato of up to 15 frequency steps
// on every voice in every frame, so that the columns do not repeat and the file
// deflates about as a long real dump does rather than to almost nothing.
// zsid_open inflates and parses a file already in memory; zsid_load_file also
// reads the file, as Play does. Reported in milliseconds.
#include "support/busy_tune.h"

#include "engine/engine.h"
#include "tune/zsid.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ONE_HOUR_FRAMES = 180000; // 3600 s x 50 frames

ZsidTune one_hour_tune()
{
    ZsidTune tune = busy_tune(ONE_HOUR_FRAMES);
    uint32_t random = 12345;
    for (ZsidFrame& frame : tune.frames)
        for (ZsidVoiceFrame& voice : frame.voices) {
            random = random * 1103515245u + 12345u;
            voice.frequency = uint16_t(voice.frequency + (random >> 28));
        }
    return tune;
}

const std::vector<uint8_t>& one_hour_file()
{
    static const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(one_hour_tune()));
    return file;
}

void BM_load_one_hour_from_memory(benchmark::State& state)
{
    const std::vector<uint8_t>& file = one_hour_file();
    for (auto _ : state) {
        state.PauseTiming();
        SidEngine* engine = engine_alloc();
        state.ResumeTiming();
        int frames = 0, samples = 0;
        const int result = zsid_open(engine, file.data(), file.size(), &frames, &samples);
        state.PauseTiming();
        engine_free(engine);
        if (result != ZSID_OK || frames != ONE_HOUR_FRAMES) {
            state.SkipWithError(zsid_result_text(result));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["file_kb"] = double(file.size()) / 1000;
}
BENCHMARK(BM_load_one_hour_from_memory)->Unit(benchmark::kMillisecond);

void BM_load_one_hour_from_file(benchmark::State& state)
{
    const std::vector<uint8_t>& file = one_hour_file();
    char path[] = "/tmp/tarnwell-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, file.data(), file.size()) != ssize_t(file.size())) {
        state.SkipWithError("cannot write the one-hour tune to a temporary file");
        if (fd >= 0) {
            close(fd);
            unlink(path);
        }
        return;
    }
    close(fd);
    for (auto _ : state) {
        state.PauseTiming();
        SidEngine* engine = engine_alloc();
        uint8_t* raw = nullptr;
        state.ResumeTiming();
        int frames = 0, samples = 0, file_size = 0;
        const int result = zsid_load_file(path, &raw, engine, &frames, &samples, &file_size);
        state.PauseTiming();
        std::free(raw);
        engine_free(engine);
        if (result != ZSID_OK || frames != ONE_HOUR_FRAMES) {
            state.SkipWithError(zsid_result_text(result));
            break;
        }
        state.ResumeTiming();
    }
    unlink(path);
}
BENCHMARK(BM_load_one_hour_from_file)->Unit(benchmark::kMillisecond);

} // namespace
