// The render-to-WAV command: tarnwell-play --render OUT.wav
// [--frames N | --seconds S | --loops L] [--fade S] [--force] FILE.
//
// The tune is loaded exactly as a playback loads it (fresh tables, a new engine, the
// file read whole, noise from the start of its sequence), and the frames that
// engine_render_frame returns are written one after another, untouched, as a standard
// WAV file: RIFF, PCM, 16-bit, mono, SAMPLE_RATE. The length follows the custom of
// chip-music players: one pass of the tune by default, or one pass and L repeats of
// its looped part, or an exact number of frames or seconds. Only --fade changes a
// sample: it scales the file's last S seconds down to silence on their way to the
// file, after the engine has rendered them. The file is written under a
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
    int64_t loops = -1;    // --loops L; -1 when not given
    double fade = -1;      // --fade S; negative when not given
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

// Frames to render for a tune of frame_count frames of samples_per_frame samples
// that loops to loop_frame: N, enough whole frames to cover S seconds, one pass
// plus L passes of frames loop_frame .. frame_count - 1 (the engine loops to frame
// 0 when loop_frame is not below frame_count), or one pass of the tune.
int64_t wav_render_frame_total(const WavRenderOptions& options, int32_t frame_count,
                               int32_t loop_frame, int32_t samples_per_frame);

// Samples the fade of fade_seconds covers (whole samples; 0 when none is asked for).
int64_t wav_render_fade_samples(double fade_seconds);

// Fades count samples, the ones at sample index first .. first + count - 1 of a
// file of total samples whose last fade_samples fade out: a sample at index i of
// the file, i >= total - fade_samples, is multiplied by (total - 1 - i) /
// fade_samples, truncated toward zero, so the gain falls in equal steps from just
// below 1 to 0 at the file's last sample. A fade longer than the file starts
// below 1 at its first sample. Samples before the fade are left alone.
void wav_render_fade(int16_t* samples, int32_t count, int64_t first, int64_t total,
                     int64_t fade_samples);

// Loads, renders and writes; reports every failure on stderr with the reason.
int wav_render_run(const WavRenderOptions& options);

// parse + run. Returns a WavRenderStatus; on WAV_RENDER_BAD_USAGE it has printed
// what was wrong, and the caller adds the usage.
int wav_render_main(int argc, char** argv);

// The --render lines of the program's usage text.
extern const char* const WAV_RENDER_USAGE;
