// The render-to-WAV command: tarnwell-play --render OUT.wav [--frames N | --seconds S]
// [--force] FILE.
//
// The tune is loaded exactly as a playback loads it (fresh tables, a new engine, the
// file read whole, noise from the start of its sequence), and the frames that
// engine_render_frame returns are written one after another, untouched, as a standard
// WAV file: RIFF, PCM, 16-bit, mono, SAMPLE_RATE. The file is written under a
// temporary name in OUT's folder and renamed to OUT only when complete, so a failed
// or interrupted render (SIGINT, SIGTERM, SIGHUP) leaves nothing behind. Main thread
// only; the terminal tool's process runs nothing else meanwhile.
#pragma once

#include <cstdint>
#include <string>

struct WavRenderOptions {
    std::string out_path;  // OUT.wav
    std::string tune_path; // FILE
    int64_t frames = -1;   // --frames N; -1 when not given
    double seconds = -1;   // --seconds S; negative when not given
    bool force = false;    // --force: replace an existing OUT
};

// Exit statuses of the command.
enum WavRenderStatus : int {
    WAV_RENDER_OK = 0,
    WAV_RENDER_FAILED = 1,    // OUT exists, the tune does not load, or writing failed
    WAV_RENDER_BAD_USAGE = 2, // bad arguments; the caller prints the usage
};

// Parses the command line (argv[0] is the program); on a usage error puts what was
// wrong in *error and returns false.
bool wav_render_parse(int argc, char** argv, WavRenderOptions* options, std::string* error);

// Frames to render for a tune of frame_count frames of samples_per_frame samples:
// N, enough whole frames to cover S seconds, or one pass of the tune.
int64_t wav_render_frame_total(const WavRenderOptions& options, int32_t frame_count,
                               int32_t samples_per_frame);

// Loads, renders and writes; reports every failure on stderr with the reason.
int wav_render_run(const WavRenderOptions& options);

// parse + run. Returns a WavRenderStatus; on WAV_RENDER_BAD_USAGE it has printed
// what was wrong, and the caller adds the usage.
int wav_render_main(int argc, char** argv);

// The --render lines of the program's usage text.
extern const char* const WAV_RENDER_USAGE;
