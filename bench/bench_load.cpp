// Loading a one-hour tune (one_hour_tune.h).
// zsid_open inflates and parses a file already in memory; zsid_load_file also
// reads the file, as Play does. Reported in milliseconds.
#include "one_hour_tune.h"

#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void BM_load_one_hour_from_memory(benchmark::State& state)
{
    // Fetched before the loop, so making the file never counts as loading time.
    const std::vector<uint8_t>& file = one_hour_file();
    for (auto _ : state) {
        // Each iteration opens into a fresh engine; allocating and freeing it happen with the
        // clock stopped, leaving zsid_open alone in the timing.
        state.PauseTiming();
        SidEngine* engine = engine_alloc();
        state.ResumeTiming();
        int frames = 0, samples = 0;
        const int result = zsid_open(engine, file.data(), file.size(), &frames, &samples);
        state.PauseTiming();
        engine_free(engine);
        // The frame count is checked too, so a load that comes up short is not reported as a fast
        // one.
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
    char path[] = "/tmp/tarnwell-bench-XXXXXX";
    if (!one_hour_file_write(path)) {
        state.SkipWithError("cannot write the one-hour tune to a temporary file");
        return;
    }
    // Every iteration reads the same file, written just before, so the reads normally come from
    // the system's page cache, not the disk.
    for (auto _ : state) {
        state.PauseTiming();
        SidEngine* engine = engine_alloc();
        // Starts null so that the free below does nothing if the load sets no buffer.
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
    // A failed load breaks out of the loop instead of returning, so the temporary file is removed
    // then too.
    unlink(path);
}
BENCHMARK(BM_load_one_hour_from_file)->Unit(benchmark::kMillisecond);

} // namespace
