/*
 * Renders one tune to a WAV file instead of playing it. wav_render_main parses the arguments into
 * a WavRenderOptions; wav_render_run loads the tune, works out the number of frames and refuses a
 * length that the WAV size fields cannot hold. render_to_file then writes the header and the
 * frames to a temporary file beside the target and renames it only once it is complete, so a
 * failed render does not leave a partial file under the target name. The temporary path and its
 * flag are globals shared with the stop handler, so only one render can run at a time.
 */
#include "app/wav_render.h"

#include "engine/engine.h"
#include "engine/tables.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "tune/zsid.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

const char* const WAV_RENDER_USAGE =
    "       tarnwell-play --render OUT.wav [--frames N | --seconds S | --loops L] [--fade S]\n"
    "                     [--force] FILE\n";

namespace {

constexpr const char* PROGRAM = "tarnwell-play";
constexpr uint32_t WAV_HEADER_BYTES = 44;
// The RIFF size field counts everything after itself: 36 header bytes plus the data.
constexpr uint64_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFull - 36;
// The error messages in wav_render_parse spell out this limit and the next one as digits, so
// change them together.
constexpr int64_t MAX_FRAMES_ARGUMENT = INT32_MAX;
constexpr double MAX_SECONDS_ARGUMENT = 1e6;

// ---- arguments ----

std::string quoted(const char* text)
{
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// A whole number of decimal digits from minimum to MAX_FRAMES_ARGUMENT.
bool parse_count(const char* text, int64_t minimum, int64_t* count)
{
    if (!*text)
        return false;
    // strtoll by itself would take leading blanks, a sign and trailing text. The empty string is
    // refused above because it would pass this loop and read as 0, which --loops accepts.
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < minimum || value > MAX_FRAMES_ARGUMENT)
        return false;
    *count = value;
    return true;
}

// strtod also reads "nan" and "inf", and a NaN would slip through both range comparisons, hence
// isfinite. *end refuses trailing text, as in "3s".
bool parse_seconds(const char* text, double* seconds)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (!*text || *end || errno == ERANGE || !std::isfinite(value) || value <= 0 ||
        value > MAX_SECONDS_ARGUMENT)
        return false;
    *seconds = value;
    return true;
}

// Whole samples that cover seconds: a millionth of a sample of slack, so that a
// duration that is a whole number of samples in decimal does not round up by one.
int64_t seconds_to_samples(double seconds)
{
    return int64_t(std::ceil(seconds * SAMPLE_RATE - 1e-6));
}

// ---- the temporary file and the stops that must not leave it behind ----

// Written before the file exists and read by the stop handler: a fixed buffer,
// so the handler needs nothing but file_remove_now.
char temp_path[PATH_MAX];
// Set once this render has created the file at temp_path. During the attempts in temp_create the
// path may name a file that was already there, which the handler must not delete.
volatile sig_atomic_t temp_exists = 0;

// Handed to interrupt_cleanup_begin to run on a stop, so it has to stay this small: no allocation
// and no stdio.
void remove_temp_on_stop()
{
    if (temp_exists)
        file_remove_now(temp_path);
}

struct SignalGuard {
    SignalGuard() { interrupt_cleanup_begin(remove_temp_on_stop); }
    ~SignalGuard() { interrupt_cleanup_end(); }
};

// Creates a fresh file next to out_path (same folder, so the final rename is atomic)
// and returns it, or null with errno set.
FILE* temp_create(const std::string& out_path)
{
    const std::filesystem::path out(out_path);
    std::filesystem::path folder = out.parent_path();
    if (folder.empty())
        folder = ".";
    std::string hidden_name = ".";
    hidden_name += out.filename().string();
    const std::string stem = (folder / hidden_name).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For out_path music/a.wav and process 123 the first try is music/.a.wav.123-0.part.
        // snprintf returns the length it needed, so n at or past the buffer size means the path
        // was cut short and would name a different file.
        const int n = std::snprintf(temp_path, sizeof temp_path, "%s.%ld-%d.part", stem.c_str(),
                                    process_id(), attempt);
        if (n < 0 || size_t(n) >= sizeof temp_path) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        FILE* file = file_create_new(temp_path);
        if (file) {
            temp_exists = 1;
            return file;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

void temp_remove()
{
    if (temp_exists) {
        file_remove_now(temp_path);
        temp_exists = 0;
    }
}

// Moves the finished file to out_path; without force an existing file is kept and
// EEXIST returned.
bool temp_publish(const std::string& out_path, bool force)
{
    const bool moved = force ? file_rename_replace(temp_path, out_path.c_str())
                             : file_rename_new(temp_path, out_path.c_str());
    // temp_exists stays set after a failed rename, so the caller's temp_remove still deletes the
    // file. After a successful one the flag is cleared, because temp_path no longer names a file
    // of this render.
    if (!moved)
        return false;
    temp_exists = 0;
    return true;
}

// ---- WAV ----

// RIFF/WAVE with one PCM format chunk (mono, 16-bit, SAMPLE_RATE) and one data chunk.
void wav_header_build(uint8_t* header, uint32_t data_bytes)
{
    std::memcpy(header, "RIFF", 4);
    // Needs data_bytes to be at most WAV_MAX_DATA_BYTES, or the sum wraps: 4294967259 + 36 is
    // 4294967295, the largest 32-bit value.
    le32_write(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    le32_write(header + 16, 16);              // format chunk size
    le16_write(header + 20, 1);               // PCM
    le16_write(header + 22, 1);               // channels
    le32_write(header + 24, SAMPLE_RATE);     // sample rate
    le32_write(header + 28, SAMPLE_RATE * 2); // bytes per second
    le16_write(header + 32, 2);               // bytes per sample frame
    le16_write(header + 34, 16);              // bits per sample
    std::memcpy(header + 36, "data", 4);
    le32_write(header + 40, data_bytes);
}

// ---- progress ----

struct Progress {
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point next;
    // The first progress line waits half a second, so a short render shows none; later ones come
    // at least 200 ms apart.
    explicit Progress(bool on) : enabled(on), next(std::chrono::steady_clock::now() + std::chrono::milliseconds(500)) {}
    void update(const char* out, int64_t done, int64_t total)
    {
        if (!enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < next)
            return;
        next = now + std::chrono::milliseconds(200);
        std::fprintf(stderr, "\r%s: rendering %s: %3d%% (%lld of %lld frames)", PROGRAM, out,
                     int(done * 100 / total), static_cast<long long>(done), static_cast<long long>(total));
        shown = true;
    }
    // Wipes the progress line, so that an error message printed next does not land behind it.
    void finish()
    {
        if (shown)
            std::fputs("\r\033[K", stderr);
        shown = false;
    }
};

// ---- the render ----

// Renders total frames of a loaded engine into the open temporary file, the last
// fade_samples of them faded out; false with errno set when a write fails.
bool render_frames(SidEngine* engine, FILE* file, int64_t total, int64_t fade_samples,
                   const std::string& out_path)
{
    const int32_t count = engine->samples_per_frame;
    // The cast to uint32_t below relies on the size check in wav_render_run. The header can be
    // written first because the number of frames is known before rendering; exactly total frames
    // have to follow it.
    const uint64_t data_bytes = uint64_t(total) * uint64_t(count) * 2;
    uint8_t header[WAV_HEADER_BYTES];
    wav_header_build(header, uint32_t(data_bytes));
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    // The frame is copied out of the engine before the fade touches it.
    std::vector<int16_t> samples(static_cast<size_t>(count));
    std::vector<uint8_t> bytes(size_t(count) * 2);
    const int64_t total_samples = total * count;
    Progress progress(file_is_terminal(stderr));
    for (int64_t frame = 0; ok && frame < total; ++frame) {
        std::memcpy(samples.data(), engine_render_frame(engine), samples.size() * 2);
        wav_render_fade(samples.data(), count, frame * count, total_samples, fade_samples);
        // Stores each sample low byte first whatever the byte order of the machine. The cast keeps
        // the bits of a negative sample, so -1 becomes FF FF.
        for (int32_t i = 0; i < count; ++i)
            le16_write(&bytes[size_t(i) * 2], uint16_t(samples[size_t(i)]));
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        progress.update(out_path.c_str(), frame + 1, total);
    }
    progress.finish();
    int saved_errno = errno;
    if (ok && !file_sync(file)) {
        ok = false;
        saved_errno = errno;
    }
    // fclose stands first in the condition so that the stream is closed after an earlier failure
    // too; saved_errno then keeps the earlier error, not the one from closing.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    errno = saved_errno;
    return ok;
}

// The render once the tune is loaded: from creating the temporary file to publishing
// it as out_path.
int render_to_file(const WavRenderOptions& options, SidEngine* engine, int64_t total)
{
    const int64_t fade_samples = wav_render_fade_samples(options.fade);
    const char* out = options.out_path.c_str();
    // Has to be in place before the temporary file is created, and lasts until the file is renamed
    // or removed on every return path.
    SignalGuard guard;
    FILE* file = temp_create(options.out_path);
    if (!file) {
        std::fprintf(stderr, "%s: cannot create a file next to %s: %s\n", PROGRAM, out, std::strerror(errno));
        return WAV_RENDER_FAILED;
    }
    // render_frames closes the file whether it succeeds or not, so only the name is left to
    // remove. The message is printed first because temp_remove may change errno.
    if (!render_frames(engine, file, total, fade_samples, options.out_path)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM, out, std::strerror(errno));
        temp_remove();
        return WAV_RENDER_FAILED;
    }
    if (!temp_publish(options.out_path, options.force)) {
        if (errno == EEXIST)
            std::fprintf(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM, out);
        else
            std::fprintf(stderr, "%s: cannot rename the finished file to %s: %s\n", PROGRAM, out,
                         std::strerror(errno));
        temp_remove();
        return WAV_RENDER_FAILED;
    }
    return WAV_RENDER_OK;
}

} // namespace

// Walks the arguments once and stops at the first problem, with the whole message in *error. A
// number below 0 in options stands for "not given", which is also how a repeated option is
// noticed, so the caller has to pass freshly initialised options.
bool wav_render_parse(int argc, char** argv, WavRenderOptions* options, std::string* error)
{
    bool have_out = false;
    bool have_tune = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--render" || arg == "--frames" || arg == "--seconds" || arg == "--loops" ||
            arg == "--fade") {
            if (!has_value) {
                *error = arg;
                *error += " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like: --render --force names the
            // output file "--force".
            const char* value = argv[++i];
            if (arg == "--render") {
                if (have_out || !*value) {
                    *error = have_out ? "--render given twice" : "--render needs a file name";
                    return false;
                }
                options->out_path = value;
                have_out = true;
            } else if (arg == "--frames") {
                if (options->frames >= 0) {
                    *error = "--frames given twice";
                    return false;
                }
                if (!parse_count(value, 1, &options->frames)) {
                    *error = "--frames needs a whole number from 1 to 2147483647, not ";
                    *error += quoted(value);
                    return false;
                }
            } else if (arg == "--loops") {
                if (options->loops >= 0) {
                    *error = "--loops given twice";
                    return false;
                }
                if (!parse_count(value, 0, &options->loops)) {
                    *error = "--loops needs a whole number from 0 to 2147483647, not ";
                    *error += quoted(value);
                    return false;
                }
            } else if (arg == "--fade") {
                if (options->fade >= 0) {
                    *error = "--fade given twice";
                    return false;
                }
                if (!parse_seconds(value, &options->fade)) {
                    *error = "--fade needs a number of seconds above 0 and at most 1000000, not ";
                    *error += quoted(value);
                    return false;
                }
            } else {
                if (options->seconds >= 0) {
                    *error = "--seconds given twice";
                    return false;
                }
                if (!parse_seconds(value, &options->seconds)) {
                    *error = "--seconds needs a number above 0 and at most 1000000, not ";
                    *error += quoted(value);
                    return false;
                }
            }
        } else if (arg == "--force") {
            options->force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option ";
            *error += arg;
            return false;
        } else if (have_tune) {
            *error = "--render takes one FILE";
            return false;
        } else {
            options->tune_path = arg;
            have_tune = true;
        }
    }
    if (!have_out) {
        *error = "--render OUT.wav is missing";
        return false;
    }
    if (!have_tune) {
        *error = "no FILE to render";
        return false;
    }
    // Each comparison adds 1 when its option was given. A sum of 0 is allowed and means the tune's
    // own length.
    const int lengths = (options->frames >= 0) + (options->seconds >= 0) + (options->loops >= 0);
    if (lengths > 1) {
        *error = "--frames, --seconds and --loops cannot be used together";
        return false;
    }
    return true;
}

int64_t wav_render_frame_total(const WavRenderOptions& options, int32_t frame_count,
                               int32_t loop_frame, int32_t samples_per_frame)
{
    if (options.frames >= 0)
        return options.frames;
    if (options.seconds >= 0) {
        const int64_t samples = seconds_to_samples(options.seconds);
        // Rounds up to whole frames: 1000 samples at 882 a frame give (1000 + 881) / 882 = 2
        // frames, so the file may run slightly longer than asked.
        return (samples + samples_per_frame - 1) / samples_per_frame;
    }
    if (options.loops >= 0) {
        // After frame N - 1 the engine goes on at the loop frame, or at frame 0 when
        // the loop frame lies past the end.
        const int64_t loop_start = loop_frame < frame_count ? loop_frame : 0;
        // With 100 frames, loop frame 20 and 2 loops this is 100 + 2 * 80 = 260 frames. A loop
        // frame of 100 or more repeats the whole tune and gives 300.
        return frame_count + options.loops * (frame_count - loop_start);
    }
    return frame_count;
}

int64_t wav_render_fade_samples(double fade_seconds)
{
    return fade_seconds > 0 ? seconds_to_samples(fade_seconds) : 0;
}

// Fades one block in place. first is the position of samples[0] in the whole render, so calls made
// frame by frame join into one straight ramp.
void wav_render_fade(int16_t* samples, int32_t count, int64_t first, int64_t total,
                     int64_t fade_samples)
{
    if (fade_samples <= 0)
        return;
    // Negative when the fade is longer than the render: every sample is then scaled, and the
    // render starts below full volume.
    const int64_t fade_start = total - fade_samples;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t i = first + k;
        if (i < fade_start)
            continue;
        // With total 1000 and fade_samples 100, sample 900 is scaled by 99/100, sample 950 by
        // 49/100 and sample 999 by 0. The multiplication has to come before the division, since
        // the factor alone is below 1 and would become 0 in integers.
        samples[k] = int16_t(int64_t(samples[k]) * (total - 1 - i) / fade_samples);
    }
}

int wav_render_run(const WavRenderOptions& options)
{
    const char* out = options.out_path.c_str();
    std::error_code unknown;
    // Gives an early answer before a long render; without force the rename at the end checks
    // again. The error_code overload does not throw, and a check that fails counts as "does not
    // exist".
    if (!options.force && std::filesystem::exists(options.out_path, unknown)) {
        std::fprintf(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM, out);
        return WAV_RENDER_FAILED;
    }

    // As a playback opens: tables, engine, then the file read whole and parsed.
    tables_init();
    SidEngine* engine = engine_alloc();
    uint8_t* raw = nullptr;
    int frame_count = 0;
    int samples_per_frame = 0;
    int file_size = 0;
    const int result = zsid_load_file(options.tune_path.c_str(), &raw, engine, &frame_count,
                                      &samples_per_frame, &file_size);
    int status = WAV_RENDER_OK;
    if (result != ZSID_OK) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", PROGRAM, options.tune_path.c_str(),
                     zsid_result_text(result));
        status = WAV_RENDER_FAILED;
    } else {
        const int64_t total =
            wav_render_frame_total(options, frame_count, engine->loop_frame, samples_per_frame);
        // Checked before the temporary file is created, because both size fields in the header are
        // 32 bits wide.
        if (uint64_t(total) * uint64_t(samples_per_frame) * 2 > WAV_MAX_DATA_BYTES) {
            std::fprintf(stderr, "%s: %lld frames of %d samples are more than a WAV file can hold (4 GiB)\n",
                         PROGRAM, static_cast<long long>(total), samples_per_frame);
            status = WAV_RENDER_FAILED;
        } else {
            status = render_to_file(options, engine, total);
        }
    }
    // Every outcome of the load and the render comes through here; an early return added above
    // would leak the engine, the file's bytes and the tables.
    engine_free(engine);
    std::free(raw);
    tables_free();
    return status;
}

int wav_render_main(int argc, char** argv)
{
    WavRenderOptions options;
    std::string error;
    if (!wav_render_parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        return WAV_RENDER_BAD_USAGE;
    }
    return wav_render_run(options);
}
