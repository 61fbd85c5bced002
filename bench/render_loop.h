// The timed loop of the render benchmarks: engine_render_frame over and over,
// reported per output sample (ns_per_sample) and as times real time (x_realtime:
// seconds of sound rendered per second of CPU).
#pragma once

#include "lib/engine/engine.h"

#include <benchmark/benchmark.h>

inline void render_loop(benchmark::State& state, SidEngine* engine)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine_render_frame(engine));
    const double samples = double(state.iterations()) * engine->samples_per_frame;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(samples / SAMPLE_RATE, benchmark::Counter::kIsRate);
}
