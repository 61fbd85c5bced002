// The C interface of libtarnwell (tarnwell/tarnwell.h) over the programs' own
// pieces: the tune files of the terminal tools (lib/play_core/terminal_tune.h, which read,
// check, import and load), the play length and shaping (lib/play_core/play_length.h) and the
// seek table (lib/play_core/seek_table.h), driven frame by frame as the WAV renderer drives
// them, so that a render here is the render of tarnwell-play --render.
//
// Nothing C++ leaves this file: every entry point catches whatever is thrown below
// it (std::bad_alloc from the strings and vectors of the pieces, anything else as an
// internal fault) and answers with a code.
#include "tarnwell/tarnwell.h"

#include "lib/play_core/play_length.h"
#include "lib/play_core/seek_table.h"
#include "lib/play_core/terminal_sid.h"
#include "lib/play_core/terminal_tune.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/version.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr size_t ERROR_BYTES = 256;

// The engine's lookup tables: built by the first open of the process and never
// again, as every engine of every thread reads them while it renders.
std::mutex tables_lock;
bool tables_built = false;

void tables_ready()
{
    std::lock_guard<std::mutex> hold(tables_lock);
    if (!tables_built) {
        tables_init();
        tables_built = true;
    }
}

// text into out (out_size bytes, 0: nothing written), NUL-terminated, cut short
// before a UTF-8 continuation byte so that no character is split.
void text_copy(const char* text, char* out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    size_t length = std::strlen(text);
    if (length >= out_size) {
        length = out_size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace

struct tarnwell_tune {
    TerminalTune tune;     // the bytes, the loaded engine, the timeline, the .sid's song
    SeekTable seeks;       // opened at the first start or seek that needs it
    PlayLength length;     // the play's options
    PlaySpan span;         // its linear frames
    PlayShaper shaper;     // gain and fade, counting from the span's first sample
    int64_t total = 0;     // samples in the play; -1 for ever
    int64_t position = 0;  // play index of the next sample handed out
    const int16_t* pending = nullptr; // shaped samples of the current frame not yet handed out
    int32_t pending_count = 0;
    std::string title, composer, copyright; // the strings as UTF-8
    char error[ERROR_BYTES] = "";
};

namespace {

tarnwell_error tune_fail(const tarnwell_tune* tune, tarnwell_error code, const char* why)
{
    if (tune)
        text_copy(why ? why : tarnwell_error_message(code), const_cast<tarnwell_tune*>(tune)->error, ERROR_BYTES);
    return code;
}

tarnwell_error tune_ok(const tarnwell_tune* tune)
{
    const_cast<tarnwell_tune*>(tune)->error[0] = '\0';
    return TARNWELL_OK;
}

// The code of a refused open.
tarnwell_error refusal_code(const TerminalTune& tune)
{
    switch (tune.refusal) {
    case TUNE_REFUSAL_NONE: return TARNWELL_ERROR_INTERNAL;
    case TUNE_REFUSAL_READ: return TARNWELL_ERROR_READ;
    case TUNE_REFUSAL_TOO_LARGE: return TARNWELL_ERROR_TOO_LARGE;
    case TUNE_REFUSAL_NO_MEMORY: return TARNWELL_ERROR_NO_MEMORY;
    case TUNE_REFUSAL_EMPTY: return TARNWELL_ERROR_EMPTY;
    case TUNE_REFUSAL_NOT_A_TUNE: return TARNWELL_ERROR_NOT_A_TUNE;
    case TUNE_REFUSAL_ZSID:
        return tune.zsid_result == ZSID_NO_MEMORY        ? TARNWELL_ERROR_NO_MEMORY
               : tune.zsid_result == ZSID_FILE_TOO_LARGE ? TARNWELL_ERROR_TOO_LARGE
                                                         : TARNWELL_ERROR_DAMAGED;
    case TUNE_REFUSAL_SID:
        return tarnwell_sid_import_available() ? TARNWELL_ERROR_SID_REFUSED : TARNWELL_ERROR_SID_UNAVAILABLE;
    }
    return TARNWELL_ERROR_INTERNAL;
}

// A time option: finite and within low .. PLAY_MAX_SECONDS.
bool seconds_valid(double seconds, double low)
{
    return std::isfinite(seconds) && seconds >= low && seconds <= PLAY_MAX_SECONDS;
}

// options as a PlayLength, by tarnwell-play's rules for its options; false with
// the reason in *why.
bool length_from_options(const tarnwell_play_options& options, PlayLength* length, const char** why)
{
    PlayLength out;
    if (options.loops != -1 && options.loops != TARNWELL_LOOPS_FOREVER &&
        (options.loops < 0 || options.loops > INT32_MAX)) {
        *why = "loops is neither -1, TARNWELL_LOOPS_FOREVER nor a count from 0 to 2147483647";
        return false;
    }
    if (options.frames != -1 && (options.frames < 1 || options.frames > INT32_MAX)) {
        *why = "frames is neither -1 nor a count from 1 to 2147483647";
        return false;
    }
    const bool seconds_set = !(options.seconds < 0); // NaN counts as set, and is refused below
    if (seconds_set && (!seconds_valid(options.seconds, 0) || options.seconds == 0)) {
        *why = "seconds is neither negative nor a time above 0 and at most 1000000 s";
        return false;
    }
    const bool fade_set = !(options.fade <= 0);
    if (fade_set && !seconds_valid(options.fade, 0)) {
        *why = "fade is not a time of at most 1000000 s";
        return false;
    }
    if (!seconds_valid(options.start, 0)) {
        *why = "start is not a time from 0 to 1000000 s";
        return false;
    }
    if (!std::isfinite(options.gain_db) || options.gain_db < PLAY_MIN_GAIN_DB || options.gain_db > PLAY_MAX_GAIN_DB) {
        *why = "gain_db is not a number of decibels from -96 to 48";
        return false;
    }
    if (options.mute > ENGINE_MUTE_ALL) {
        *why = "mute has bits other than the three voices' and the sample channel's";
        return false;
    }
    if ((options.loops != -1) + (options.frames != -1) + seconds_set > 1) {
        *why = "loops, frames and seconds cannot be set together";
        return false;
    }
    if (options.loops == TARNWELL_LOOPS_FOREVER && fade_set) {
        *why = "a fade needs an end, and a play with loops for ever has none";
        return false;
    }
    out.loops = options.loops;
    out.frames = options.frames;
    out.seconds = seconds_set ? options.seconds : -1;
    out.fade = fade_set ? options.fade : -1;
    out.start = options.start;
    out.gain_db = options.gain_db;
    *length = out;
    return true;
}

// The engine at the start of the span's linear frame frame (relative to the span's
// first), the shaper counting from there, nothing pending.
void play_frame_seek(tarnwell_tune* t, int64_t frame)
{
    TerminalTune& tune = t->tune;
    if (!t->seeks.builder && !seek_table_open(&t->seeks, tune.raw, tune.raw_size))
        throw std::bad_alloc(); // the bytes loaded once; only memory can fail them now
    seek_table_seek(&t->seeks, tune.engine, t->span.first_frame + frame);
    t->shaper.next_sample = frame * tune.timeline.samples_per_frame;
    t->position = t->shaper.next_sample;
    t->pending = nullptr;
    t->pending_count = 0;
}

// Renders and shapes the next frame of the play into pending; false at its end.
bool play_frame_next(tarnwell_tune* t)
{
    if (t->total >= 0 && t->position >= t->total)
        return false;
    const int32_t count = t->tune.timeline.samples_per_frame;
    int16_t* samples = engine_render_frame(t->tune.engine);
    play_shaper_frame(&t->shaper, samples, count);
    t->pending = samples;
    t->pending_count = count;
    return true;
}

tarnwell_error tune_open(const char* path, uint8_t* bytes, size_t size, const tarnwell_open_options* options,
                         tarnwell_tune** out, char* message, size_t message_size)
{
    tarnwell_tune* t = nullptr;
    TerminalSidLengths* lengths = nullptr;
    const char* fault = nullptr;
    tarnwell_error code = TARNWELL_OK;
    std::string why;
    try {
        if (options && (!(options->seconds >= 0) || !std::isfinite(options->seconds))) {
            code = TARNWELL_ERROR_ARGUMENT;
            fault = "seconds is not a time from 0 on";
        } else {
            tables_ready();
            t = new tarnwell_tune;
            TerminalSidRequest request;
            if (options) {
                request.song = options->song;
                request.seconds = options->seconds;
            }
            if (options && options->songlengths) {
                lengths = terminal_sid_lengths_open(options->songlengths, &why);
                if (!lengths) {
                    code = TARNWELL_ERROR_READ;
                    why = std::string(options->songlengths) + ": " + why;
                }
            } else if (!bytes) {
                // A file's database, as tarnwell-play finds it: in DOCUMENTS above the tune.
                lengths = terminal_sid_lengths_search();
            }
            request.lengths = lengths;
            if (code == TARNWELL_OK) {
                uint8_t* taken = bytes;
                bytes = nullptr; // the tune's from here, or freed by it
                const bool opened = taken ? terminal_tune_open_bytes(&t->tune, path, taken, size, request, &why)
                                          : terminal_tune_open_song(&t->tune, path, request, &why);
                if (!opened) {
                    code = refusal_code(t->tune);
                } else {
                    const TuneInfo* info = engine_tune_info(t->tune.engine);
                    t->title = tune_text_to_utf8(info->title);
                    t->composer = tune_text_to_utf8(info->composer);
                    t->copyright = tune_text_to_utf8(info->copyright);
                    t->length = PlayLength{};
                    t->span = play_length_span(t->length, t->tune.timeline.frame_count,
                                               t->tune.timeline.loop_frame, t->tune.timeline.samples_per_frame);
                    t->total = (t->span.end_frame - t->span.first_frame) * t->tune.timeline.samples_per_frame;
                    play_shaper_init(&t->shaper, t->length, t->span.end_frame - t->span.first_frame,
                                     t->tune.timeline.samples_per_frame);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        code = TARNWELL_ERROR_NO_MEMORY;
        fault = nullptr;
        why.clear();
    } catch (...) {
        code = TARNWELL_ERROR_INTERNAL;
        fault = nullptr;
        why.clear();
    }
    std::free(bytes);
    terminal_sid_lengths_close(lengths);
    if (code != TARNWELL_OK) {
        if (t)
            terminal_tune_close(&t->tune);
        delete t;
        text_copy(fault ? fault : !why.empty() ? why.c_str() : tarnwell_error_message(code), message, message_size);
        return code;
    }
    text_copy("", message, message_size);
    *out = t;
    return TARNWELL_OK;
}

} // namespace

extern "C" {

const char* tarnwell_error_message(tarnwell_error code)
{
    switch (code) {
    case TARNWELL_OK: return "no error";
    case TARNWELL_ERROR_ARGUMENT: return "an argument is missing or out of its range";
    case TARNWELL_ERROR_NO_MEMORY: return "out of memory";
    case TARNWELL_ERROR_READ: return "the file cannot be read";
    case TARNWELL_ERROR_TOO_LARGE: return zsid_result_text(ZSID_FILE_TOO_LARGE);
    case TARNWELL_ERROR_EMPTY: return "the file is empty";
    case TARNWELL_ERROR_NOT_A_TUNE: return "not a zsid tune";
    case TARNWELL_ERROR_DAMAGED: return "a damaged zsid tune";
    case TARNWELL_ERROR_SID_UNAVAILABLE: return "this build has no .sid import";
    case TARNWELL_ERROR_SID_REFUSED: return "the .sid import refused the tune";
    case TARNWELL_ERROR_START_PAST_END: return "the start is not before the end of the play";
    case TARNWELL_ERROR_INTERNAL: return "an internal fault of the library";
    }
    return "an unknown error code";
}

const char* tarnwell_version(void)
{
    return TARNWELL_VERSION;
}

int tarnwell_sid_import_available(void)
{
#ifdef TARNWELL_SID_IMPORT
    return 1;
#else
    return 0;
#endif
}

tarnwell_error tarnwell_tune_open_memory(const void* data, size_t size, const tarnwell_open_options* options,
                                         tarnwell_tune** tune, char* message, size_t message_size)
{
    if (tune)
        *tune = nullptr;
    if (!tune || (!data && size > 0)) {
        text_copy(tarnwell_error_message(TARNWELL_ERROR_ARGUMENT), message, message_size);
        return TARNWELL_ERROR_ARGUMENT;
    }
    // The loader takes a malloc'd buffer of its own; one byte for an empty input.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!bytes) {
        text_copy(tarnwell_error_message(TARNWELL_ERROR_NO_MEMORY), message, message_size);
        return TARNWELL_ERROR_NO_MEMORY;
    }
    if (size)
        std::memcpy(bytes, data, size);
    return tune_open("", bytes, size, options, tune, message, message_size);
}

tarnwell_error tarnwell_tune_open_file(const char* path, const tarnwell_open_options* options,
                                       tarnwell_tune** tune, char* message, size_t message_size)
{
    if (tune)
        *tune = nullptr;
    if (!tune || !path) {
        text_copy(tarnwell_error_message(TARNWELL_ERROR_ARGUMENT), message, message_size);
        return TARNWELL_ERROR_ARGUMENT;
    }
    // The readers take "-" for standard input; here it is a file's name.
    const std::string named = std::strcmp(path, "-") == 0 ? "./-" : "";
    return tune_open(named.empty() ? path : named.c_str(), nullptr, 0, options, tune, message, message_size);
}

void tarnwell_tune_close(tarnwell_tune* tune)
{
    if (!tune)
        return;
    seek_table_close(&tune->seeks);
    terminal_tune_close(&tune->tune);
    delete tune;
}

const char* tarnwell_tune_error(const tarnwell_tune* tune)
{
    return tune ? tune->error : "no tune";
}

tarnwell_error tarnwell_tune_info(const tarnwell_tune* tune, tarnwell_info* info)
{
    if (!tune)
        return TARNWELL_ERROR_ARGUMENT;
    if (!info)
        return tune_fail(tune, TARNWELL_ERROR_ARGUMENT, nullptr);
    const TuneTimeline& timeline = tune->tune.timeline;
    info->title = tune->title.c_str();
    info->composer = tune->composer.c_str();
    info->copyright = tune->copyright.c_str();
    info->frames = timeline.frame_count;
    // The engine's own order: a loop frame past the end loops to frame 0.
    info->loop_frame = timeline.loop_frame < timeline.frame_count ? timeline.loop_frame : 0;
    info->samples_per_frame = timeline.samples_per_frame;
    info->frame_rate = double(TARNWELL_SAMPLE_RATE) / timeline.samples_per_frame;
    info->pass_samples = int64_t(timeline.frame_count) * timeline.samples_per_frame;
    info->has_samples = tune->tune.engine->has_samples ? 1 : 0;
    info->format = tune->tune.song ? TARNWELL_FORMAT_SID : TARNWELL_FORMAT_ZSID;
    info->song = tune->tune.song ? tune->tune.song : 1;
    info->songs = tune->tune.song ? tune->tune.songs : 1;
    info->import_lost = tune->tune.lost.c_str();
    return tune_ok(tune);
}

void tarnwell_play_options_init(tarnwell_play_options* options)
{
    if (!options)
        return;
    options->loops = -1;
    options->frames = -1;
    options->seconds = -1;
    options->fade = 0;
    options->start = 0;
    options->gain_db = 0;
    options->mute = 0;
}

tarnwell_error tarnwell_tune_start(tarnwell_tune* tune, const tarnwell_play_options* options)
{
    if (!tune)
        return TARNWELL_ERROR_ARGUMENT;
    if (!options)
        return tune_fail(tune, TARNWELL_ERROR_ARGUMENT, "no play options");
    try {
        PlayLength length;
        const char* why = nullptr;
        if (!length_from_options(*options, &length, &why))
            return tune_fail(tune, TARNWELL_ERROR_ARGUMENT, why);
        const TuneTimeline& timeline = tune->tune.timeline;
        std::string past;
        if (!play_length_start_fits(length, timeline.frame_count, timeline.loop_frame, timeline.samples_per_frame,
                                    &past)) {
            PlayLength from_zero = length;
            from_zero.start = 0;
            const int64_t end = play_length_span(from_zero, timeline.frame_count, timeline.loop_frame,
                                                 timeline.samples_per_frame).end_frame;
            char text[ERROR_BYTES];
            std::snprintf(text, sizeof text, "the start, %.2f s, is not before the end of the play at %.2f s",
                          length.start, double(end * timeline.samples_per_frame) / SAMPLE_RATE);
            return tune_fail(tune, TARNWELL_ERROR_START_PAST_END, text);
        }
        const PlaySpan span =
            play_length_span(length, timeline.frame_count, timeline.loop_frame, timeline.samples_per_frame);
        const int64_t span_frames = span.end_frame < 0 ? -1 : span.end_frame - span.first_frame;
        // The snapshots up to the start first: that is all that can fail.
        if (!tune->seeks.builder && !seek_table_open(&tune->seeks, tune->tune.raw, tune->tune.raw_size))
            throw std::bad_alloc();
        seek_table_build(&tune->seeks, span.first_frame, INT64_MAX);
        tune->length = length;
        tune->span = span;
        tune->tune.engine->mute = uint8_t(options->mute); // kept by every snapshot restore
        tune->total = span_frames < 0 ? -1 : span_frames * timeline.samples_per_frame;
        play_shaper_init(&tune->shaper, length, span_frames, timeline.samples_per_frame);
        play_frame_seek(tune, 0);
        return tune_ok(tune);
    } catch (const std::bad_alloc&) {
        return tune_fail(tune, TARNWELL_ERROR_NO_MEMORY, nullptr);
    } catch (...) {
        return tune_fail(tune, TARNWELL_ERROR_INTERNAL, nullptr);
    }
}

tarnwell_error tarnwell_tune_position(const tarnwell_tune* tune, int64_t* position, int64_t* length)
{
    if (!tune)
        return TARNWELL_ERROR_ARGUMENT;
    if (position)
        *position = tune->position;
    if (length)
        *length = tune->total;
    return tune_ok(tune);
}

tarnwell_error tarnwell_tune_render(tarnwell_tune* tune, int16_t* samples, size_t count, size_t* rendered)
{
    if (rendered)
        *rendered = 0;
    if (!tune)
        return TARNWELL_ERROR_ARGUMENT;
    if (!samples && count > 0)
        return tune_fail(tune, TARNWELL_ERROR_ARGUMENT, "no buffer for the samples");
    size_t done = 0;
    while (done < count) {
        if (tune->pending_count == 0 && !play_frame_next(tune))
            break;
        const size_t n = count - done < size_t(tune->pending_count) ? count - done : size_t(tune->pending_count);
        std::memcpy(samples + done, tune->pending, n * sizeof(int16_t));
        tune->pending += n;
        tune->pending_count -= int32_t(n);
        tune->position += int64_t(n);
        done += n;
    }
    if (rendered)
        *rendered = done;
    return tune_ok(tune);
}

tarnwell_error tarnwell_tune_seek(tarnwell_tune* tune, int64_t position)
{
    if (!tune)
        return TARNWELL_ERROR_ARGUMENT;
    if (position < 0 || (tune->total >= 0 && position > tune->total))
        return tune_fail(tune, TARNWELL_ERROR_ARGUMENT, "the position lies outside the play");
    try {
        const int32_t count = tune->tune.timeline.samples_per_frame;
        play_frame_seek(tune, position / count);
        const int32_t into = int32_t(position % count);
        if (into > 0 && play_frame_next(tune)) {
            tune->pending += into;
            tune->pending_count -= into;
            tune->position += into;
        }
        return tune_ok(tune);
    } catch (const std::bad_alloc&) {
        return tune_fail(tune, TARNWELL_ERROR_NO_MEMORY, nullptr);
    } catch (...) {
        return tune_fail(tune, TARNWELL_ERROR_INTERNAL, nullptr);
    }
}

} // extern "C"
