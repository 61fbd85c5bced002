#include "render/wav_render.h"

#include "player/terminal_signals.h"
#include "lib/play_core/terminal_tune.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/byte_order.h"
#include "platform/file_name.h"
#include "platform/file_output.h"
#include "platform/file_read.h"
#include "platform/file_target.h"
#include "platform/files.h"
#include "platform/standard_output.h"
#include "platform/text_output.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* PROGRAM = "tarnwell-play";
constexpr uint32_t WAV_HEADER_BYTES = 44;
// The RIFF size field counts everything after itself: 36 header bytes plus the data.
constexpr uint64_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFull - 36;
// Frames rendered between looks for a stop request: a second of tune, about a
// millisecond of work.
constexpr int64_t STOP_LOOK_FRAMES = 50;

// ---- WAV ----

// RIFF/WAVE with one PCM format chunk (mono, 16-bit, SAMPLE_RATE) and one data chunk.
void wav_header_build(uint8_t* header, uint32_t data_bytes)
{
    std::memcpy(header, "RIFF", 4);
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
    explicit Progress(bool on) : enabled(on), next(std::chrono::steady_clock::now() + std::chrono::milliseconds(500)) {}
    void update(const char* out, int64_t done, int64_t total)
    {
        if (!enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < next)
            return;
        next = now + std::chrono::milliseconds(200);
        text_print(stderr, "\r%s: rendering %s: %3d%% (%lld of %lld frames)", PROGRAM, out,
                   int(done * 100 / total), static_cast<long long>(done), static_cast<long long>(total));
        shown = true;
    }
    void finish()
    {
        if (shown)
            text_put(stderr, "\r\033[K");
        shown = false;
    }
};

// ---- stops ----

// Takes every stop request that has arrived (terminal_signals.h, as the player
// takes them): Ctrl+Z stops the process and the render goes on once it is
// continued. True once one has said quit, its number then in *quit_signal.
bool render_stop_asked(int* quit_signal)
{
    int number = 0;
    for (;;) {
        const TerminalSignal signal = terminal_signals_take(&number);
        if (signal == TERMINAL_SIGNAL_NONE)
            return *quit_signal != 0;
        if (signal == TERMINAL_SIGNAL_SUSPEND)
            terminal_signals_suspend_self();
        else if (signal == TERMINAL_SIGNAL_QUIT && *quit_signal == 0)
            *quit_signal = number;
    }
}

// ---- the render ----

struct RenderResult {
    int64_t frames = 0;
    int32_t peak = 0;
    uint64_t clipped = 0;
};

// Renders the span of a loaded tune into file, the voices of mute left out from
// its first frame on: the frames before the span silently, then the span's frames
// shaped; false with errno set when a write fails, and false with *quit_signal set
// when a stop request said quit.
bool render_frames(SidEngine* engine, FILE* file, const PlaySpan& span, const PlayLength& length,
                   uint8_t mute, const char* out_name, RenderResult* result, int* quit_signal)
{
    engine->mute = mute;
    const int32_t count = engine->samples_per_frame;
    const int64_t total = span.end_frame - span.first_frame;
    const uint64_t data_bytes = uint64_t(total) * uint64_t(count) * 2;
    uint8_t header[WAV_HEADER_BYTES];
    wav_header_build(header, uint32_t(data_bytes));
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    for (int64_t frame = 0; frame < span.first_frame; ++frame) {
        if (frame % STOP_LOOK_FRAMES == 0 && render_stop_asked(quit_signal))
            return false;
        engine_render_frame(engine);
    }
    PlayShaper shaper;
    play_shaper_init(&shaper, length, total, count);
    std::vector<uint8_t> bytes(size_t(count) * 2);
    Progress progress(file_is_terminal(stderr));
    for (int64_t frame = 0; ok && frame < total; ++frame) {
        if (frame % STOP_LOOK_FRAMES == 0 && render_stop_asked(quit_signal)) {
            progress.finish();
            return false;
        }
        int16_t* samples = engine_render_frame(engine);
        play_shaper_frame(&shaper, samples, count);
        for (int32_t i = 0; i < count; ++i)
            le16_write(&bytes[size_t(i) * 2], uint16_t(samples[i]));
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        progress.update(out_name, frame + 1, total);
    }
    progress.finish();
    int saved_errno = errno;
    if (ok && std::fflush(file) != 0) {
        ok = false;
        saved_errno = errno;
    }
    errno = saved_errno;
    result->frames = total;
    result->peak = shaper.peak;
    result->clipped = shaper.clipped;
    return ok;
}

// The render once the tune is loaded: from creating the temporary file to publishing
// it as out_path.
bool render_to_file(const PlayOptions& options, SidEngine* engine, const PlaySpan& span,
                    const std::string& out_path, RenderResult* result, int* quit_signal)
{
    const std::string shown = tune_text_to_terminal(out_path);
    const char* out = shown.c_str();
    FileOutput output;
    if (!file_output_begin(&output, out_path, options.force)) {
        if (errno == EEXIST)
            text_print(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM, out);
        else if (output.in_place)
            text_print(stderr, "%s: cannot write %s: %s\n", PROGRAM, out, std::strerror(errno));
        else
            text_print(stderr, "%s: cannot create a file next to %s: %s\n", PROGRAM, out, std::strerror(errno));
        return false;
    }
    if (!render_frames(engine, output.file, span, options.length, options.mute, out, result, quit_signal)) {
        if (!*quit_signal)
            text_print(stderr, "%s: cannot write %s: %s\n", PROGRAM, out, std::strerror(errno));
        file_output_abandon(&output); // a stop too: the temporary file goes
        return false;
    }
    if (!file_output_commit(&output)) {
        if (errno == EEXIST)
            text_print(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM, out);
        else
            text_print(stderr, "%s: cannot write %s: %s\n", PROGRAM, out, std::strerror(errno));
        return false;
    }
    return true;
}

// "-1.2 dBFS" for a peak magnitude (32768 is full scale); "-inf dBFS" for silence.
std::string peak_text(int32_t peak)
{
    char text[32];
    if (peak <= 0)
        return "-inf dBFS";
    std::snprintf(text, sizeof text, "%.1f dBFS", 20 * std::log10(double(peak) / 32768));
    return text;
}

// One song of FILE (a zsid file has one) to its WAV; false when it failed (and
// said why) or a stop request said quit (*quit_signal set, nothing said). *tune_songs
// gets the songs of a .sid tune whose header was read, else 0.
bool render_one(const PlayOptions& options, const std::string& tune_path, unsigned song, unsigned* tune_songs,
                int* quit_signal)
{
    *tune_songs = 0;
    const std::string name = tune_text_to_terminal(tune_path); // as printed
    if (options.render_out == "-" && file_is_terminal(stdout)) {
        text_print(stderr, "%s: --render - writes a WAV to standard output, which is a terminal here\n",
                   PROGRAM);
        return false;
    }
    // The name of a song's WAV needs the tune's songs, so a .sid is imported before
    // its name is checked; a zsid file's name is checked before it is read.
    const bool named_by_song = !options.out_dir.empty() && (options.all_subtunes || options.subtune);
    if (!named_by_song && options.render_out != "-" && !options.force &&
        file_output_taken(wav_render_out_path(options, tune_path))) {
        text_print(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM,
                   tune_text_to_terminal(wav_render_out_path(options, tune_path)).c_str());
        return false;
    }
    TerminalTune tune;
    std::string why;
    const bool to_stdout_wav = options.render_out == "-";
    // A FIFO waits for its writer, a pipe for its bytes: a quit gives the read up.
    FileReadStops stops;
    stops.stop = [](void* context) { return render_stop_asked(static_cast<int*>(context)); };
    stops.context = quit_signal;
    TerminalSidRequest request = play_options_sid_request(options, song);
    request.stop = [quit_signal] { return render_stop_asked(quit_signal); };
    const bool opened = terminal_tune_open_song(&tune, tune_path.c_str(), request, &why, &stops);
    if (!tune.lengths_warning.empty())
        text_print(stderr, "%s: warning: %s\n", PROGRAM, tune_text_to_terminal(tune.lengths_warning).c_str());
    if (opened && tune.song && options.verbose)
        text_print(to_stdout_wav ? stderr : stdout, "%s: lengths: %s\n", name.c_str(),
                   tune_text_to_terminal(tune.length_source).c_str());
    if (!opened) {
        *tune_songs = tune.songs;
        if (*quit_signal)
            return false;
        text_print(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), tune_text_to_terminal(why).c_str());
        return false;
    }
    *tune_songs = tune.songs;
    const std::string out_path = wav_render_out_path(options, tune_path, tune.song, tune.songs);
    const bool to_stdout = out_path == "-";
    const std::string shown_out = tune_text_to_terminal(out_path);
    const char* out = shown_out.c_str();
    if (named_by_song && !options.force && file_output_taken(out_path)) {
        text_print(stderr, "%s: %s already exists; use --force to replace it\n", PROGRAM, out);
        terminal_tune_close(&tune);
        return false;
    }
    if (!play_length_start_fits(options.length, tune.timeline.frame_count, tune.timeline.loop_frame,
                                tune.timeline.samples_per_frame, &why)) {
        text_print(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), why.c_str());
        terminal_tune_close(&tune);
        return false;
    }
    if (!tune.lost.empty() && !options.quiet)
        text_print(stderr, "%s: warning: %s: zsid cannot carry %s\n", PROGRAM, name.c_str(),
                   tune.lost.c_str());
    const TuneTimeline timeline = tune.timeline; // a copy: the tune is closed before the closing line
    const PlaySpan span = play_length_span(options.length, timeline.frame_count, timeline.loop_frame,
                                           timeline.samples_per_frame);
    const int64_t total = span.end_frame - span.first_frame;
    bool ok = false;
    RenderResult result;
    if (uint64_t(total) * uint64_t(timeline.samples_per_frame) * 2 > WAV_MAX_DATA_BYTES) {
        text_print(stderr, "%s: %lld frames of %d samples are more than a WAV file can hold (4 GiB)\n",
                   PROGRAM, static_cast<long long>(total), int(timeline.samples_per_frame));
    } else if (to_stdout) {
        file_binary_mode(stdout);
        ok = render_frames(tune.engine, stdout, span, options.length, options.mute, "standard output",
                           &result, quit_signal);
        if (!ok && !*quit_signal) {
            text_print(stderr, "%s: cannot write to standard output: %s\n", PROGRAM, std::strerror(errno));
            standard_output_failure_reported();
        }
    } else {
        ok = render_to_file(options, tune.engine, span, out_path, &result, quit_signal);
    }
    terminal_tune_close(&tune);
    if (ok && !options.quiet) {
        char length[32];
        play_time_format(timeline_frame_start_ms(timeline, result.frames), length, sizeof length);
        std::string clipped;
        if (result.clipped) {
            clipped = ", " + std::to_string(result.clipped) + " samples clipped";
        }
        text_print(to_stdout ? stderr : stdout, "%s: %s (%lld frame%s) to %s, peak %s%s\n", name.c_str(),
                   length, static_cast<long long>(result.frames), result.frames == 1 ? "" : "s",
                   to_stdout ? "standard output" : out,
                   peak_text(result.peak).c_str(), clipped.c_str());
    }
    return ok;
}

// ---- the outputs of a run, checked before anything is written ----

// The songs of FILE when it is a .sid tune with a readable header, else 0: the
// header alone, for the names of its songs' WAVs. At most 1 MiB is read (no .sid
// is larger; the import refuses one that is).
unsigned planned_songs(const std::string& tune_path)
{
    FILE* file = file_open(tune_path.c_str(), "rb");
    if (!file)
        return 0;
    std::vector<uint8_t> bytes(4);
    size_t got = std::fread(bytes.data(), 1, 4, file);
    unsigned songs = 0;
    if (got == 4 && (std::memcmp(bytes.data(), "PSID", 4) == 0 || std::memcmp(bytes.data(), "RSID", 4) == 0)) {
        bytes.resize(size_t(1) << 20);
        got += std::fread(bytes.data() + 4, 1, bytes.size() - 4, file);
        if (!terminal_sid_songs(bytes.data(), got, &songs))
            songs = 0;
    }
    std::fclose(file);
    return songs;
}

// The WAVs the run will write for FILE: one, or one per song it names.
std::vector<std::string> planned_paths(const PlayOptions& options, const std::string& tune_path)
{
    const bool named_by_song = !options.out_dir.empty() && (options.all_subtunes || options.subtune);
    const unsigned songs = named_by_song ? planned_songs(tune_path) : 0;
    std::vector<std::string> paths;
    if (songs > 1 && options.all_subtunes) {
        for (unsigned song = 1; song <= songs; ++song)
            paths.push_back(wav_render_out_path(options, tune_path, song, songs));
    } else if (songs > 1) {
        if (options.subtune <= songs)
            paths.push_back(wav_render_out_path(options, tune_path, options.subtune, songs));
    } else {
        paths.push_back(wav_render_out_path(options, tune_path));
    }
    return paths;
}

// Refuses, in one line, a run that would write over one of its own FILEs or write
// two of them to one WAV (names the file system takes for one: links followed, on
// Windows any letter case), before any WAV is written.
bool outputs_check(const PlayOptions& options)
{
    if (options.render_out == "-")
        return true;
    std::vector<FileIdentity> inputs(options.files.size());
    for (size_t i = 0; i < options.files.size(); ++i)
        file_identity_of_path(options.files[i], &inputs[i]);
    struct Planned {
        size_t input;
        std::string key;
    };
    std::vector<Planned> planned;
    for (size_t i = 0; i < options.files.size(); ++i) {
        for (const std::string& path : planned_paths(options, options.files[i])) {
            FileTarget target;
            if (!file_target_resolve(path, &target))
                continue; // the render says why it cannot write there
            for (size_t j = 0; j < inputs.size(); ++j)
                if (file_identity_same(target.identity, inputs[j])) {
                    text_print(stderr, "%s: writing %s would replace the input %s\n", PROGRAM,
                               tune_text_to_terminal(path).c_str(), tune_text_to_terminal(options.files[j]).c_str());
                    return false;
                }
            const std::string key = file_target_key(target);
            for (const Planned& other : planned)
                if (other.key == key) {
                    text_print(stderr, "%s: %s and %s would both be written to %s\n", PROGRAM,
                               tune_text_to_terminal(options.files[other.input]).c_str(),
                               tune_text_to_terminal(options.files[i]).c_str(), tune_text_to_terminal(path).c_str());
                    return false;
                }
            planned.push_back(Planned{i, key});
        }
    }
    return true;
}

} // namespace

std::string wav_render_out_path(const PlayOptions& options, const std::string& tune_path, unsigned song,
                                unsigned songs)
{
    if (options.out_dir.empty())
        return options.render_out;
    std::string folder;
    std::string name;
    file_name_split(tune_path, &folder, &name);
    // The extension in any letter case, as the open dialog's filter takes it.
    const auto ends_with = [&name](const std::string& suffix) {
        if (name.size() <= suffix.size())
            return false;
        for (size_t i = 0; i < suffix.size(); ++i) {
            const char c = name[name.size() - suffix.size() + i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i])
                return false;
        }
        return true;
    };
    for (const std::string suffix : {".zsid", ".sid"})
        if (ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
            break;
        }
    // Songs picked out of a tune with several, as zsid import names them.
    if (songs > 1 && (options.all_subtunes || options.subtune))
        name += "-" + std::to_string(song);
    return file_name_join(options.out_dir, name + ".wav");
}

int wav_render_main(const PlayOptions& options)
{
    if (!outputs_check(options))
        return WAV_RENDER_FAILED;
    // The stop requests come here, as they come to the player, so that a stop ends
    // a render as it ends playing: the WAV being written abandoned (its temporary
    // file removed), the line "Stopped (Interrupt)", and the end by that signal or
    // 128 plus its number.
    if (!terminal_signals_begin()) {
        text_print(stderr, "%s: cannot receive signals: %s\n", PROGRAM, std::strerror(errno));
        return WAV_RENDER_FAILED;
    }
    tables_init();
    int status = WAV_RENDER_OK;
    int quit_signal = 0;
    for (const std::string& tune_path : options.files) {
        // Under --all-subtunes every song of a .sid in turn, a refused one passed over.
        unsigned songs = 0;
        for (unsigned song = play_options_first_song(options); !quit_signal; ++song) {
            if (!render_one(options, tune_path, song, &songs, &quit_signal))
                status = WAV_RENDER_FAILED;
            if (!options.all_subtunes || song >= songs)
                break;
        }
        if (quit_signal)
            break;
    }
    tables_free();
    terminal_signals_end();
    if (quit_signal) {
        if (!options.quiet)
            text_print(options.render_out == "-" ? stderr : stdout, "Stopped (%s)\n",
                       terminal_signal_name(quit_signal));
        terminal_signals_exit(quit_signal);
        return 128 + quit_signal;
    }
    return status;
}
