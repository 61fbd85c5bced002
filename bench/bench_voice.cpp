// One voice's speed per waveform: voice_update_frequency and voice_render on
// 640-sample frames (a 50 Hz tune), the envelope sustaining at 255 so that the
// figures are the oscillator's loop plus the level fill and the scaling. Reported per
// output sample (ns_per_sample).
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int FRAMES = 64;

// A tune whose voice 1 plays control byte `control` for FRAMES frames at a frequency
// that sweeps through a range, so the table choice changes now and then; voice 3 (its
// sync source) runs at a fixed frequency. Gate on, attack 0, sustain 15.
ZsidTune voice_bench_tune(uint8_t control, uint16_t frequency, uint16_t pulse)
{
    ZsidTune tune;
    tune.title = "bench";
    tune.composer = "bench";
    tune.copyright = "bench";
    tune.frames.resize(FRAMES);
    for (int f = 0; f < FRAMES; ++f) {
        ZsidVoiceFrame& voice = tune.frames[f].voices[0];
        voice.control = control;
        voice.frequency = uint16_t(frequency + 37 * f);
        voice.pulse = pulse;
        voice.attack_decay = 0x00;
        voice.sustain_release = 0xF0;
        tune.frames[f].voices[2].frequency = 1821;
    }
    return tune;
}

void voice_bench(benchmark::State& state, uint8_t control, uint16_t frequency, uint16_t pulse)
{
    tables_init();
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(voice_bench_tune(control, frequency, pulse)));
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0;
    if (zsid_open(engine, file.data(), file.size(), &frames, &samples) != ZSID_OK) {
        state.SkipWithError("the bench tune does not load");
        engine_free(engine);
        tables_free();
        return;
    }
    SidVoice* voice = &engine->voices[0];
    int32_t frame = 0;
    for (auto _ : state) {
        voice_update_frequency(engine, voice);
        voice_update_frequency(engine, &engine->voices[2]);
        voice_render(engine, voice, engine->samples_per_frame);
        benchmark::DoNotOptimize(voice->output);
        benchmark::ClobberMemory();
        if (++frame == FRAMES) {
            frame = 0;
            engine_seek(engine, 0);
        }
    }
    const double rendered = double(state.iterations()) * engine->samples_per_frame;
    state.counters["ns_per_sample"] =
        benchmark::Counter(rendered, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine_free(engine);
    tables_free();
}

// Frequency 2000 plays the exact triangle (table 63); 8000 reads band-limited table 34.
BENCHMARK_CAPTURE(voice_bench, triangle_exact, uint8_t(0x11), uint16_t(2000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, triangle_table, uint8_t(0x11), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, triangle_sync, uint8_t(0x13), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, triangle_ring, uint8_t(0x15), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, triangle_sync_ring, uint8_t(0x17), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, sawtooth, uint8_t(0x21), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, sawtooth_sync, uint8_t(0x23), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, pulse, uint8_t(0x41), uint16_t(8000), uint16_t(0x0800));
BENCHMARK_CAPTURE(voice_bench, pulse_sync, uint8_t(0x43), uint16_t(8000), uint16_t(0x0800));
BENCHMARK_CAPTURE(voice_bench, pulse_triangle, uint8_t(0x51), uint16_t(8000), uint16_t(0x0800));
BENCHMARK_CAPTURE(voice_bench, noise, uint8_t(0x81), uint16_t(8000), uint16_t(0));
BENCHMARK_CAPTURE(voice_bench, hold, uint8_t(0x01), uint16_t(8000), uint16_t(0));

} // namespace
