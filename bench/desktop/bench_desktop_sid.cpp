// Play to first sound of a 3-minute .sid (the screen-refresh fixture tune of
// bench_sid_import.cpp) in the desktop player: each iteration runs
// tarnwell_sid_first_sound (sid_first_sound.cpp) in a process of its own and takes
// the time it reports, from Play to the first non-zero sample SDL's disk driver
// was handed. tables:1 has the emulation's shared tables built before Play, as the
// desktop player builds them in the background from its start; tables:0 is a cold
// process, whose Play builds them. Pin it to two cores with taskset -c 0,1: the
// helper inherits the affinity.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void BM_desktop_sid_first_sound(benchmark::State& state)
{
    const std::string command = std::string(TARNWELL_SID_FIRST_SOUND) + " " + std::to_string(state.range(0)) +
                                " 2>/dev/null";
    for (auto _ : state) {
        FILE* helper = popen(command.c_str(), "r");
        double ms = -1;
        if (!helper || std::fscanf(helper, "%lf", &ms) != 1)
            ms = -1;
        if (helper && pclose(helper) != 0)
            ms = -1;
        if (ms < 0) {
            state.SkipWithError("the helper measured no first sound");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_desktop_sid_first_sound)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("tables")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
