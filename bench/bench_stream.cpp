// The streaming thread's refills on the test sound buffer, with the busy fixture
// tune: the steady refill (the 12800 bytes that play in 200 ms: 10 frames) and the
// whole-buffer refill (200 frames), which is the burst at the start of a playback.
// Rendering dominates both; the difference from 10 or 200 times engine_render_frame
// is the cost of the cursor read, the locks and the copies.
#include "support/busy_tune.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct BenchPlayback {
    SidEngine* engine = nullptr;
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    int32_t samples_per_frame = 0;
};

bool playback_open(BenchPlayback* playback)
{
    sound_api_use_test_buffer();
    sound_test_reset();
    if (!sound_open(&playback->engine, &playback->device, &playback->buffer, SOUND_BUFFER_BYTES,
                    nullptr))
        return false;
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(busy_tune(900)));
    int frames = 0;
    return zsid_open(playback->engine, file.data(), file.size(), &frames,
                     &playback->samples_per_frame) == ZSID_OK;
}

void playback_close(BenchPlayback* playback)
{
    if (playback->buffer)
        sound_close(playback->engine, playback->device, playback->buffer, nullptr);
    sound_api_use_system();
}

// Each refill finds advance_bytes played since the previous one.
void refill_bench(benchmark::State& state, uint32_t advance_bytes)
{
    BenchPlayback playback;
    if (!playback_open(&playback)) {
        state.SkipWithError("no test playback");
        playback_close(&playback);
        return;
    }
    uint32_t write_pos = STREAM_FIRST_WRITE_POS;
    uint32_t cursor = write_pos;
    stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                  SOUND_BUFFER_BYTES); // fills the ring: from here on the cursor leads by whole frames
    for (auto _ : state) {
        cursor = (cursor + advance_bytes) % SOUND_BUFFER_BYTES;
        sound_test_set_cursor(cursor);
        stream_refill(playback.buffer, &write_pos, playback.samples_per_frame, playback.engine,
                      SOUND_BUFFER_BYTES);
    }
    const double frames = double(state.iterations()) * advance_bytes / (2 * playback.samples_per_frame);
    state.counters["frames_per_refill"] = double(advance_bytes) / (2 * playback.samples_per_frame);
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    playback_close(&playback);
}

void BM_stream_refill_steady(benchmark::State& state)
{
    refill_bench(state, 12800);
}
BENCHMARK(BM_stream_refill_steady)->Unit(benchmark::kMicrosecond);

void BM_stream_refill_whole_buffer(benchmark::State& state)
{
    refill_bench(state, SOUND_BUFFER_BYTES);
}
BENCHMARK(BM_stream_refill_whole_buffer)->Unit(benchmark::kMillisecond);

} // namespace
