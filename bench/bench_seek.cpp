// Seeking in a one-hour tune (one_hour_tune.h), with its seek table built:
//   BM_seek_table_one_hour: seek_table_seek alone (restore the snapshot at or
//     before the target, render on to it) to pseudo-random frames of the hour;
//   BM_seek_playback_one_hour: a whole terminal_playback_seek on the test sound
//     buffer, what a key press costs: end the streaming thread, stop the buffer,
//     the table seek, refill the whole 4-second ring from the cursor, start a new
//     thread; to pseudo-random frames (random) and to the frame just before a
//     snapshot (worst, the most frames to render);
//   BM_seek_table_build_one_hour: building the whole table, once per tune, while
//     it plays; with the table's size in bytes.
// Reported in milliseconds.
#include "one_hour_tune.h"

#include "lib/play_core/seek_table.h"
#include "terminal/terminal_playback.h"
#include "lib/play_core/terminal_tune.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A pseudo-random linear frame of the hour; with worst, the last frame before a
// snapshot (49 frames past the one before it).
struct Targets {
    uint32_t random = 2463534242u;
    bool worst = false;
    int64_t next()
    {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const int64_t frame = int64_t(random % ONE_HOUR_FRAMES);
        return worst ? frame / 50 * 50 + 49 : frame;
    }
};

void BM_seek_table_one_hour(benchmark::State& state)
{
    tables_init();
    const std::vector<uint8_t>& file = one_hour_file();
    SeekTable table;
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0;
    if (!seek_table_open(&table, file.data(), file.size()) ||
        zsid_open(engine, file.data(), file.size(), &frames, &samples) != ZSID_OK) {
        state.SkipWithError("the one-hour tune does not load");
    } else {
        seek_table_build(&table, ONE_HOUR_FRAMES, INT64_MAX);
        Targets targets;
        targets.worst = state.range(0) != 0;
        for (auto _ : state)
            seek_table_seek(&table, engine, targets.next());
    }
    engine_free(engine);
    seek_table_close(&table);
    tables_free();
}
BENCHMARK(BM_seek_table_one_hour)->ArgName("worst")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_seek_playback_one_hour(benchmark::State& state)
{
    char path[] = "/tmp/tarnwell-bench-XXXXXX";
    if (!one_hour_file_write(path)) {
        state.SkipWithError("cannot write the one-hour tune to a temporary file");
        return;
    }
    tables_init();
    sound_api_use_test_buffer();
    sound_test_reset();
    TerminalPlayback playback;
    TerminalTune tune;
    std::string why;
    PlayLength forever;
    forever.loops = PLAY_LOOPS_FOREVER;
    if (!terminal_tune_open(&tune, path, &why) ||
        terminal_playback_start(&playback, &tune, forever) != TERMINAL_PLAYBACK_OK) {
        state.SkipWithError("the one-hour tune does not play");
    } else {
        seek_table_build(&playback.seek_table, ONE_HOUR_FRAMES, INT64_MAX);
        Targets targets;
        targets.worst = state.range(0) != 0;
        for (auto _ : state)
            if (terminal_playback_seek(&playback, targets.next()) != TERMINAL_PLAYBACK_OK) {
                state.SkipWithError("a seek failed");
                break;
            }
    }
    terminal_playback_close(&playback);
    sound_api_use_system();
    tables_free();
    unlink(path);
}
BENCHMARK(BM_seek_playback_one_hour)->ArgName("worst")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_seek_table_build_one_hour(benchmark::State& state)
{
    tables_init();
    const std::vector<uint8_t>& file = one_hour_file();
    size_t bytes = 0;
    for (auto _ : state) {
        SeekTable table;
        if (!seek_table_open(&table, file.data(), file.size())) {
            state.SkipWithError("the one-hour tune does not load");
            break;
        }
        seek_table_build(&table, ONE_HOUR_FRAMES, INT64_MAX);
        bytes = table.snapshots.size() * sizeof(EngineSnapshot);
        seek_table_close(&table);
    }
    state.counters["table_kb"] = double(bytes) / 1000;
    tables_free();
}
BENCHMARK(BM_seek_table_build_one_hour)->Unit(benchmark::kMillisecond);

} // namespace
