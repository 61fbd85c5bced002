// From Play to sound: the time player_play takes until the streaming thread has
// copied the tune's first frame into the buffer (its first unlock), with the demo
// tune on the test sound buffer. That span is sound_open (device, buffer, tables,
// engine), reading, inflating and parsing the file, starting the thread, and the
// thread's first cursor read, lock, render and copy. The buffer plays all the
// while; the frame is heard when the cursor reaches byte 4096. play_us is the part
// that player_play itself takes, on the main thread.
//
// The main thread looks for the frame after each sleep of 20 us (about 70 us with
// the kernel's timer slack), which is how soon it can tell. It must sleep: the
// streaming thread starts on the main thread's CPU and runs at once only when
// that CPU is free, as it is in the players, whose main loops sleep. Waiting on the
// test buffer's condition variable instead, it would be woken onto the streaming
// thread's CPU behind the rest of the first refill (about 200 frames) and time the
// scheduler, not the player.
#include "player/player.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

// Looks after every short sleep until the first frame has been unlocked; false
// after 10 s.
bool first_frame_wait()
{
    const auto give_up = clock_type::now() + std::chrono::seconds(10);
    while (sound_test_calls(SOUND_OP_UNLOCK) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        if (clock_type::now() > give_up)
            return false;
    }
    return true;
}

void BM_player_play_to_first_frame(benchmark::State& state)
{
    sound_api_use_test_buffer();
    sound_test_reset();
    tune_path = TARNWELL_SOURCE_DIR "/examples/demo.zsid";
    player_state = PLAYER_STOPPED;
    double play_seconds = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        player_play();
        const auto played = clock_type::now();
        const bool written = first_frame_wait();
        const auto end = clock_type::now();
        const bool playing = player_state == PLAYER_PLAYING;
        player_stop(); // waits for the first refill, a whole buffer, outside the timing
        sound_test_reset();
        if (!playing || !written) {
            state.SkipWithError(playing ? "no frame reached the buffer" : "the demo tune did not play");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        play_seconds += std::chrono::duration<double>(played - start).count();
    }
    state.counters["play_us"] = benchmark::Counter(1e6 * play_seconds, benchmark::Counter::kAvgIterations);
    player_state = PLAYER_NOTHING_CHOSEN;
    tune_path.clear();
    sound_api_use_system();
}
BENCHMARK(BM_player_play_to_first_frame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
