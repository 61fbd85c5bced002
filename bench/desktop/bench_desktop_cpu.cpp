// CPU time of the real desktop player, idle and playing, against a bare loop that
// only sleeps 10 ms. Both programs run side by side over the same wall time, so
// whatever else the machine does in that window weighs on both alike.
//
// Each iteration starts the player (with no tune: idle; with examples/demo.zsid:
// playing, through SDL's dummy audio driver, which discards the sound) and the
// sleep loop, lets both settle past their start, then reads each one's process CPU
// clock (all its threads, in ns) at the start and the end of the measured window,
// and ends both. The player needs a display: run the binary under xvfb-run.
//
// Counters: player_cpu_ms and bare_cpu_ms are CPU milliseconds per wall second
// (1 ms/s is 0.1 % of one core), all threads; ratio is player / bare. The
// main_thread ones are the player's first thread alone, the polling loop: playing
// adds the streaming thread and the sound library's callback thread beside it.
// Playing also runs a third program over the same window, the sleep loop with a
// silent sound device at the player's callback size: floor_cpu_ms is its cost,
// floor_ratio floor / bare (what streaming sound at all adds to the loop) and
// floor_player_ratio player / floor (what the player adds to that). Paused is the
// player playing the same tune, paused with a click on its Pause button (through
// xdotool) before the window starts, against the same yardsticks.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto SETTLE = std::chrono::seconds(3); // window up, device open, first refill done
constexpr auto WINDOW = std::chrono::seconds(20); // the measured wall time

// Starts PATH with ARGV, its output discarded; returns its pid, or -1.
pid_t child_start(const char* path, char* const argv[])
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The process's CPU time so far, all threads, in ns; -1 once it cannot be read.
int64_t child_cpu_ns(pid_t pid)
{
    clockid_t clock;
    timespec now;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return -1;
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The CPU time so far of the process's first thread (the player's main loop), in
// ns, from the scheduler's own count; -1 once it cannot be read.
int64_t child_main_thread_ns(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", int(pid), int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return -1;
    long long ns = -1;
    if (std::fscanf(file, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(file);
    return ns;
}

// Ends the child and reaps it; false when it had already ended by itself.
bool child_end(pid_t pid)
{
    int status = 0;
    const bool running = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return running;
}

// The yardsticks that run beside the player.
enum class Yardsticks { BARE, BARE_AND_FLOOR };

// Clicks the Pause button of the player's window (client 140..200 x 120..150
// below a menu bar of some 25 pixels; the window has no frame on a bare X
// server). True once xdotool has done it.
bool player_pause_click()
{
    char* argv[] = {const_cast<char*>("xdotool"), const_cast<char*>("search"), const_cast<char*>("--sync"),
                    const_cast<char*>("--onlyvisible"), const_cast<char*>("--name"),
                    const_cast<char*>("^Tarnwell V0.2b$"), const_cast<char*>("mousemove"),
                    const_cast<char*>("--window"), const_cast<char*>("%1"), const_cast<char*>("170"),
                    const_cast<char*>("160"), const_cast<char*>("click"), const_cast<char*>("1"), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void desktop_cpu_measure(benchmark::State& state, char* const player_argv[], Yardsticks yardsticks,
                         bool paused = false)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run this benchmark under xvfb-run");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    const bool with_floor = yardsticks == Yardsticks::BARE_AND_FLOOR;
    char* bare_argv[] = {const_cast<char*>(TARNWELL_SLEEP_LOOP), nullptr};
    char* floor_argv[] = {const_cast<char*>(TARNWELL_SLEEP_LOOP), const_cast<char*>("--sound"), nullptr};
    double player_ms = 0;
    double bare_ms = 0;
    double main_ms = 0;
    double floor_ms = 0;
    for (auto _ : state) {
        const pid_t player = child_start(TARNWELL_DESKTOP, player_argv);
        const pid_t bare = child_start(TARNWELL_SLEEP_LOOP, bare_argv);
        const pid_t floor = with_floor ? child_start(TARNWELL_SLEEP_LOOP, floor_argv) : 0;
        if (player < 0 || bare < 0 || floor < 0) {
            state.SkipWithError("cannot start the player or a sleep loop");
            return;
        }
        std::this_thread::sleep_for(SETTLE);
        if (paused) {
            if (!player_pause_click()) {
                state.SkipWithError("cannot click the player's Pause button (is xdotool installed?)");
                child_end(player);
                child_end(bare);
                if (with_floor)
                    child_end(floor);
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1)); // the last refill and callback done
        }
        const int64_t main_start = child_main_thread_ns(player);
        const int64_t player_start = child_cpu_ns(player);
        const int64_t bare_start = child_cpu_ns(bare);
        const int64_t floor_start = with_floor ? child_cpu_ns(floor) : 0;
        const auto wall_start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(WINDOW);
        const int64_t player_end = child_cpu_ns(player);
        const int64_t main_end = child_main_thread_ns(player);
        const int64_t bare_end = child_cpu_ns(bare);
        const int64_t floor_end = with_floor ? child_cpu_ns(floor) : 0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        const bool player_ran = child_end(player);
        child_end(bare);
        const bool floor_ran = !with_floor || child_end(floor);
        if (!player_ran || player_start < 0 || player_end < 0 || bare_start < 0 || bare_end < 0 ||
            main_start < 0 || main_end < 0) {
            state.SkipWithError("the player ended before the measured window did (no display? no tune?)");
            return;
        }
        if (!floor_ran || floor_start < 0 || floor_end < 0) {
            state.SkipWithError("the sleep loop with a sound device ended early (no sound device?)");
            return;
        }
        state.SetIterationTime(wall);
        player_ms += double(player_end - player_start) / 1e6 / wall;
        main_ms += double(main_end - main_start) / 1e6 / wall;
        bare_ms += double(bare_end - bare_start) / 1e6 / wall;
        floor_ms += double(floor_end - floor_start) / 1e6 / wall;
    }
    const double n = double(state.iterations());
    state.counters["player_cpu_ms"] = player_ms / n;
    state.counters["bare_cpu_ms"] = bare_ms / n;
    state.counters["ratio"] = bare_ms > 0 ? player_ms / bare_ms : 0;
    state.counters["main_thread_cpu_ms"] = main_ms / n;
    state.counters["main_thread_ratio"] = bare_ms > 0 ? main_ms / bare_ms : 0;
    if (with_floor) {
        state.counters["floor_cpu_ms"] = floor_ms / n;
        state.counters["floor_ratio"] = bare_ms > 0 ? floor_ms / bare_ms : 0;
        state.counters["floor_player_ratio"] = floor_ms > 0 ? player_ms / floor_ms : 0;
    }
}

void BM_desktop_cpu_idle(benchmark::State& state)
{
    char* argv[] = {const_cast<char*>(TARNWELL_DESKTOP), nullptr};
    desktop_cpu_measure(state, argv, Yardsticks::BARE);
}
BENCHMARK(BM_desktop_cpu_idle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_desktop_cpu_playing(benchmark::State& state)
{
    char* argv[] = {const_cast<char*>(TARNWELL_DESKTOP), const_cast<char*>(TARNWELL_DEMO_TUNE), nullptr};
    desktop_cpu_measure(state, argv, Yardsticks::BARE_AND_FLOOR);
}
BENCHMARK(BM_desktop_cpu_playing)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_desktop_cpu_paused(benchmark::State& state)
{
    char* argv[] = {const_cast<char*>(TARNWELL_DESKTOP), const_cast<char*>(TARNWELL_DEMO_TUNE), nullptr};
    desktop_cpu_measure(state, argv, Yardsticks::BARE_AND_FLOOR, true);
}
BENCHMARK(BM_desktop_cpu_paused)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
