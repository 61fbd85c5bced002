// engine_render_frame on two whole tunes: the example demo tune (examples/demo.zsid,
// 4608 frames played round and round, so every section of it counts), and a worst
// case built here: three gated noise voices at the highest frequency, all three
// through the band-pass filter with a moving cutoff, and the sample channel
// retriggered every frame at the shortest period, one nibble per output sample.
// Reported per output sample (ns_per_sample) and as times real time (x_realtime:
// seconds of sound per second of CPU); a 50 Hz frame is 640 samples, 20 ms.
#include "render_loop.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int WORST_FRAMES = 500;

ZsidTune worst_case_tune()
{
    ZsidTune tune;
    tune.title = "Worst Case";
    tune.composer = "Tarnwell Bench";
    tune.copyright = "2026 Tarnwell";
    tune.flags = 0x03; // samples, 50 Hz
    // Packed nibbles, high first: a full-scale square of period 2 nibbles, so every
    // step changes the level.
    tune.sample_data.assign(4000, 0xF0);
    tune.frames.resize(WORST_FRAMES);
    for (int k = 0; k < WORST_FRAMES; ++k) {
        ZsidFrame& f = tune.frames[size_t(k)];
        for (ZsidVoiceFrame& voice : f.voices) {
            voice.control = 0x81;        // noise, gate on
            voice.frequency = 0xFFFF;    // the highest frequency value
            voice.attack_decay = 0x00;   // full level at once
            voice.sustain_release = 0xF0;
        }
        f.cutoff = uint16_t(200 + 13 * (k % 140)); // band-pass sweeping 200..2007
        f.mode = 0x20;                   // band-pass
        f.routing = 0x07;                // all three voices filtered
        f.sample_command = 255;          // full level, retriggered every frame
        f.sample_start = 0;
        f.sample_end = 4000;             // 320 bytes play per frame: it never ends
        f.sample_period = 1;             // one chip cycle: a nibble every output sample
    }
    return tune;
}

void BM_render_demo_tune(benchmark::State& state)
{
    tables_init();
    SidEngine* engine = engine_alloc();
    uint8_t* raw = nullptr;
    int frames = 0, samples = 0, file_size = 0;
    const int result = zsid_load_file(TARNWELL_SOURCE_DIR "/examples/demo.zsid", &raw, engine, &frames,
                                      &samples, &file_size);
    if (result == ZSID_OK)
        render_loop(state, engine);
    else
        state.SkipWithError(zsid_result_text(result));
    std::free(raw);
    engine_free(engine);
    tables_free();
}
BENCHMARK(BM_render_demo_tune);

void BM_render_worst_case(benchmark::State& state)
{
    tables_init();
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(worst_case_tune()));
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0;
    const int result = zsid_open(engine, file.data(), file.size(), &frames, &samples);
    if (result == ZSID_OK)
        render_loop(state, engine);
    else
        state.SkipWithError(zsid_result_text(result));
    engine_free(engine);
    tables_free();
}
BENCHMARK(BM_render_worst_case);

} // namespace
