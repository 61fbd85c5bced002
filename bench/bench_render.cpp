// The renderer's speed: engine_render_frame on the busy fixture tune (three voices,
// the filter always on, the sample channel always playing), and on the same tune with
// the filter and samples off to show what the voices alone cost; and tables_init.
// Reported per output sample and as times real time (seconds of sound rendered per
// second): a frame of 640 samples is 20 ms of sound.
#include "render_loop.h"
#include "support/busy_tune.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

SidEngine* engine_load(const ZsidTune& tune)
{
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(tune));
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0;
    if (zsid_open(engine, file.data(), file.size(), &frames, &samples) != ZSID_OK) {
        engine_free(engine);
        return nullptr;
    }
    return engine;
}

void render_bench(benchmark::State& state, const ZsidTune& tune)
{
    tables_init();
    SidEngine* engine = engine_load(tune);
    if (!engine) {
        state.SkipWithError("the fixture tune does not load");
        tables_free();
        return;
    }
    render_loop(state, engine);
    engine_free(engine);
    tables_free();
}

void BM_render_busy(benchmark::State& state)
{
    render_bench(state, busy_tune(500));
}
BENCHMARK(BM_render_busy);

void BM_render_voices_only(benchmark::State& state)
{
    ZsidTune tune = busy_tune(500);
    tune.flags = 0x02; // no sample channel
    for (ZsidFrame& f : tune.frames)
        f.routing = 0; // no filter
    render_bench(state, tune);
}
BENCHMARK(BM_render_voices_only);

void BM_tables_init(benchmark::State& state)
{
    for (auto _ : state) {
        tables_init();
        benchmark::DoNotOptimize(engine_tables.harmonic_limit);
        state.PauseTiming();
        tables_free();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_tables_init)->Unit(benchmark::kMicrosecond);

} // namespace
