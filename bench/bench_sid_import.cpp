// Importing .sid tunes: three minutes of our own fixture tunes (tests/support/
// sid_fixture.h), whole (emulation included; reported as tunes per second and as
// times real time) and the conversion after the emulation alone (frames, timing
// search, envelope model, loop search), which must stay well under a second.
// The screen-refresh tune changes its registers every call; the CIA one runs the
// period search as well. Then the first seek while a tune is imported.
#include "lib/import/sid_emulation.h"
#include "lib/import/sid_header.h"
#include "lib/import/sid_import.h"
#include "lib/import/sid_stream.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/play_core/seek_table.h"
#include "lib/play_core/terminal_sid.h"
#include "lib/tune/zsid.h"
#include "support/sid_fixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double TUNE_SECONDS = 180;

std::vector<uint8_t> bench_tune(bool cia)
{
    SidFixture f;
    f.code = cia ? sid_program_counter_cia(9828) : sid_program_gate_every_8();
    f.speed = cia ? 1 : 0;
    return sid_fixture_build(f);
}

void BM_sid_import_whole(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = bench_tune(state.range(0) != 0);
    SidImportOptions options;
    options.seconds = TUNE_SECONDS;
    for (auto _ : state) {
        SidImport im;
        if (!sid_import(bytes.data(), bytes.size(), options, &im))
            state.SkipWithError(im.error.c_str());
        benchmark::DoNotOptimize(im.tune.frames.data());
    }
    state.counters["tunes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(TUNE_SECONDS * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sid_import_whole)->Arg(0)->Arg(1)->ArgName("cia")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sid_import_after_emulation(benchmark::State& state)
{
    const bool cia = state.range(0) != 0;
    const std::vector<uint8_t> bytes = bench_tune(cia);
    SidHeader header;
    sid_header_parse(bytes.data(), bytes.size(), &header);
    SidEmulationInput input;
    input.bytes = bytes.data();
    input.size = bytes.size();
    input.seconds = TUNE_SECONDS + 0.2;
    SidEmulation run;
    if (!sid_emulation_run(input, &run)) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    SidImportOptions options;
    options.seconds = TUNE_SECONDS;
    for (auto _ : state) {
        SidImport im;
        sid_import_convert(header, run, options, &im);
        benchmark::DoNotOptimize(im.tune.frames.data());
    }
}
BENCHMARK(BM_sid_import_after_emulation)->Arg(0)->Arg(1)->ArgName("cia")->Unit(benchmark::kMillisecond);
// The first seek while a tune is imported (terminal_sid_stream_seek_table): the
// copy of the frames ready, the seek table built from frame 0 to the target and
// the engine put there, for a target at 10 s, 90 s and 179 s of a 3-minute tune
// whose every frame is ready (the import done, the copy is the same as while it
// runs). A later seek past the copy renders only the frames ready since.
void BM_sid_seek_while_importing(benchmark::State& state)
{
    SidFixture f;
    f.code = sid_program_counter_16();
    const std::vector<uint8_t> bytes = sid_fixture_build(f);
    tables_init();
    SidImportOptions options;
    options.seconds = TUNE_SECONDS;
    std::string why;
    SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
    SidEngine* engine = engine_alloc();
    uint32_t size = 0;
    uint8_t* image = nullptr;
    if (!stream || !sid_stream_wait(stream, 0, 600000) ||
        !sid_stream_wait(stream, sid_stream_length(stream) - 1, 600000) ||
        !(image = sid_stream_image_take(stream, &size)) || zsid_image_open(engine, image, size) != ZSID_OK) {
        state.SkipWithError("the tune does not import");
    } else {
        const int64_t target = state.range(0) * SAMPLE_RATE / engine->samples_per_frame;
        for (auto _ : state) {
            SeekTable table;
            if (!terminal_sid_stream_seek_table(stream, &table, target, 0)) {
                state.SkipWithError("no seek table");
                break;
            }
            seek_table_seek(&table, engine, target);
            state.PauseTiming();
            seek_table_close(&table);
            state.ResumeTiming();
        }
    }
    sid_stream_free(stream);
    engine_free(engine);
    tables_free();
}
BENCHMARK(BM_sid_seek_while_importing)->Arg(10)->Arg(90)->Arg(179)->ArgName("seconds")->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The emulation's shared tables, built once per process on the first chip: what a
// player that has not built them before pays at its first .sid. One iteration: it
// can be measured only in a process that has not built them yet.
void BM_sid_emulation_tables(benchmark::State& state)
{
    for (auto _ : state)
        sid_emulation_prepare();
}
BENCHMARK(BM_sid_emulation_tables)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Play to the first frames of a 3-minute tune imported while it plays
// (sid_stream.h): from the start of the import to the first frame ready, and to
// one second of frames ready, the lead the player's sound starts from. The
// emulation's shared tables are built before (once per process, as a player does
// at its start).
void BM_sid_stream_first_frames(benchmark::State& state)
{
    const bool cia = state.range(0) != 0;
    const int32_t frames = int32_t(state.range(1));
    const std::vector<uint8_t> bytes = bench_tune(cia);
    sid_emulation_prepare();
    SidImportOptions options;
    options.seconds = TUNE_SECONDS;
    for (auto _ : state) {
        std::string why;
        SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
        if (!stream) {
            state.SkipWithError(why.c_str());
            return;
        }
        if (!sid_stream_wait(stream, frames - 1, 60000))
            state.SkipWithError("no frames");
        state.PauseTiming();
        sid_stream_free(stream);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_sid_stream_first_frames)
    ->Args({0, 1})
    ->Args({0, 50})
    ->Args({1, 1})
    ->Args({1, 100})
    ->ArgNames({"cia", "frames"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();


} // namespace
