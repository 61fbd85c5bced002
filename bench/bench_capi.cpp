// Rendering through the C interface of libtarnwell: the demo tune (examples/demo.zsid)
// played for ever through tarnwell_tune_render, one frame's 640 samples a call and
// 4096 a call, with the play's default shaping (0 dB, no fade): the engine's frames
// plus what the interface adds to them, the shaper's pass over each frame and the
// copy into the caller's buffer. Reported as BM_render_demo_tune is, per output
// sample and as times real time, so that the two compare in one run.
#include <tarnwell/tarnwell.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_capi_render_demo_tune(benchmark::State& state)
{
    tarnwell_tune* tune = nullptr;
    char message[256];
    if (tarnwell_tune_open_file(TARNWELL_SOURCE_DIR "/examples/demo.zsid", nullptr, &tune, message, sizeof message) !=
        TARNWELL_OK) {
        state.SkipWithError(message);
        return;
    }
    tarnwell_play_options options;
    tarnwell_play_options_init(&options);
    options.loops = TARNWELL_LOOPS_FOREVER;
    tarnwell_tune_start(tune, &options);
    const size_t count = size_t(state.range(0));
    std::vector<int16_t> samples(count);
    size_t rendered = 0;
    for (auto _ : state) {
        tarnwell_tune_render(tune, samples.data(), count, &rendered);
        benchmark::DoNotOptimize(samples.data());
    }
    tarnwell_tune_close(tune);
    const double total = double(state.iterations()) * double(count);
    state.counters["ns_per_sample"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(total / TARNWELL_SAMPLE_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_capi_render_demo_tune)->Arg(640)->Arg(4096);

} // namespace
