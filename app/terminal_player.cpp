// The terminal player: tarnwell-play [--seconds S] FILE plays one tune through the
// sound device exactly as a desktop Play does (sound_open, load, streaming thread
// from byte 4096) until Ctrl+C, SIGTERM or SIGHUP, or for S seconds; then it ends
// the thread and closes the device. Main thread only, apart from the streaming
// thread it starts.
//
// Signals: SIGINT, SIGTERM and SIGHUP are blocked before any other thread exists
// (SDL's audio thread and the streaming thread inherit the mask) and taken with
// sigtimedwait, so no handler runs and the close happens on the main thread.
#include "app/terminal_player.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/stream_thread.h"
#include "engine/engine.h"
#include "tune/zsid.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* PROGRAM = "tarnwell-play";
constexpr double MAX_SECONDS = 1e6;

struct PlayerOptions {
    const char* tune_path = nullptr;
    double seconds = -1; // negative: until interrupted
};

bool options_parse(int argc, char** argv, PlayerOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--seconds") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --seconds needs a number of seconds\n", PROGRAM);
                return false;
            }
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(text, &end);
            if (!*text || *end || errno == ERANGE || !std::isfinite(value) || value <= 0 ||
                value > MAX_SECONDS) {
                std::fprintf(stderr, "%s: --seconds \"%s\" is not a number of seconds above 0\n",
                             PROGRAM, text);
                return false;
            }
            options->seconds = value;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", PROGRAM, arg);
            return false;
        } else if (options->tune_path) {
            std::fprintf(stderr, "%s: one FILE at a time\n", PROGRAM);
            return false;
        } else {
            options->tune_path = arg;
        }
    }
    if (!options->tune_path) {
        std::fprintf(stderr, "%s: no FILE to play\n", PROGRAM);
        return false;
    }
    return true;
}

// Waits for one of the blocked signals, or until seconds have passed when seconds
// is not negative. Returns the signal, or 0 when the time ran out.
int stop_signal_wait(const sigset_t& signals, double seconds)
{
    using clock = std::chrono::steady_clock;
    const auto deadline =
        clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        int got = 0;
        if (seconds < 0) {
            got = sigwaitinfo(&signals, nullptr);
        } else {
            const auto left = deadline - clock::now();
            if (left <= clock::duration::zero())
                return 0;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec timeout{};
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            got = sigtimedwait(&signals, nullptr, &timeout);
        }
        if (got > 0)
            return got;
        // EAGAIN: the timeout passed (checked above); EINTR: another signal.
    }
}

} // namespace

int terminal_player_main(int argc, char** argv)
{
    PlayerOptions options;
    if (!options_parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--seconds S] FILE\n", PROGRAM);
        return 2;
    }

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    SidEngine* engine = nullptr;
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    if (!sound_open(&engine, &device, &buffer, SOUND_BUFFER_BYTES, nullptr)) {
        const char* why = sound_api_error_text();
        std::fprintf(stderr, "%s: no usable sound device%s%s; tarnwell-play --render OUT.wav FILE "
                             "writes the tune to a file instead\n",
                     PROGRAM, *why ? ": " : "", why);
        return 1;
    }

    uint8_t* raw = nullptr;
    int frame_count = 0;
    int samples_per_frame = 0;
    int file_size = 0;
    const int loaded = zsid_load_file(options.tune_path, &raw, engine, &frame_count,
                                      &samples_per_frame, &file_size);
    if (loaded != ZSID_OK) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", PROGRAM, options.tune_path,
                     zsid_result_text(loaded));
        sound_close(engine, device, buffer, raw);
        return 1;
    }
    const TuneInfo* info = engine_tune_info(engine);
    std::printf("Title:     %s\nComposer:  %s\nCopyright: %s\n", info->title, info->composer,
                info->copyright);

    StreamContext context;
    context.sound_buffer = buffer;
    context.engine = engine;
    context.samples_per_frame = samples_per_frame;
    context.buffer_bytes = SOUND_BUFFER_BYTES;
    context.write_pos = STREAM_FIRST_WRITE_POS;
    if (!stream_thread_start(&context)) {
        std::fprintf(stderr, "%s: cannot start the streaming thread\n", PROGRAM);
        sound_close(engine, device, buffer, raw);
        return 1;
    }
    std::printf("Playing %s (Ctrl+C stops)\n", options.tune_path);
    std::fflush(stdout);

    const int signal_number = stop_signal_wait(stop_signals, options.seconds);
    stream_thread_end(&context);
    sound_close(engine, device, buffer, raw);
    if (signal_number)
        std::printf("Stopped (%s)\n", strsignal(signal_number));
    return 0;
}
