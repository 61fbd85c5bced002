// .sid tunes in the terminal tools, through the importer (terminal_sid.h).
#include "lib/play_core/terminal_sid.h"

#include "lib/engine/engine.h"
#include "lib/import/sid_emulation.h"
#include "lib/import/sid_import.h"
#include "lib/import/sid_stream.h"
#include "lib/import/songlengths.h"
#include "lib/import/songlengths_search.h"
#include "lib/play_core/seek_table.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <algorithm>
#include <map>

struct TerminalSidLengths {
    Songlengths* database = nullptr; // --songlengths
    std::string path;
    bool search = false;             // else each tune's database from above it:
    std::map<std::string, Songlengths*> found; // by path, opened once; null: it cannot be read
};

void terminal_sid_prepare()
{
    sid_emulation_prepare_start();
}

TerminalSidLengths* terminal_sid_lengths_open(const char* path, std::string* why)
{
    Songlengths* database = songlengths_open(path, why);
    if (!database)
        return nullptr;
    return new TerminalSidLengths{database, path, false, {}};
}

TerminalSidLengths* terminal_sid_lengths_search()
{
    return new TerminalSidLengths{nullptr, "", true, {}};
}

void terminal_sid_lengths_close(TerminalSidLengths* lengths)
{
    if (!lengths)
        return;
    songlengths_close(lengths->database);
    for (const auto& [path, database] : lengths->found)
        songlengths_close(database);
    delete lengths;
}

std::string terminal_sid_library_text()
{
    return sid_emulation_library_text();
}

namespace {

// The database for the tune at path: the one given, or the one above the tune,
// opened at its first use; null when there is none or it cannot be read (the
// first time, *warning says why). *database_path names what was found.
Songlengths* lengths_for(TerminalSidLengths* lengths, const std::string& path, std::string* database_path,
                         std::string* warning)
{
    if (!lengths->search) {
        *database_path = lengths->path;
        return lengths->database;
    }
    if (!songlengths_search(path, database_path))
        return nullptr;
    const auto known = lengths->found.find(*database_path);
    if (known != lengths->found.end())
        return known->second;
    std::string why;
    Songlengths* database = songlengths_open(database_path->c_str(), &why);
    if (!database)
        *warning = *database_path + ": " + why;
    lengths->found[*database_path] = database;
    return database;
}

} // namespace

bool terminal_sid_songs(const uint8_t* bytes, size_t size, unsigned* songs)
{
    unsigned start_song = 0;
    std::string why;
    return sid_import_songs(bytes, size, songs, &start_song, &why);
}

namespace {

// The importer's options for a request: the length as zsid import takes it (asked
// for, else the database's entry, else 3 minutes; never above an hour), and the
// song; false with why when the header is refused.
bool sid_request_options(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                         SidImportOptions* options, TerminalSidTune* tune, std::string* why)
{
    *tune = TerminalSidTune{};
    unsigned start_song = 0;
    if (!sid_import_songs(bytes, size, &tune->songs, &start_song, why))
        return false;
    options->song = request.song == 0 ? start_song : request.song == TERMINAL_SID_LAST_SONG ? tune->songs : request.song;
    options->seconds = request.seconds;
    tune->length_source = "--seconds";
    if (options->seconds <= 0 && options->song <= tune->songs) {
        std::string database_path;
        Songlengths* database =
            request.lengths ? lengths_for(request.lengths, request.path, &database_path, &tune->lengths_warning)
                            : nullptr;
        if (database)
            options->seconds = songlengths_seconds(database, bytes, size, options->song);
        tune->length_source = database_path.empty() ? std::string("no Songlengths file: 3 minutes")
                              : !database            ? database_path + " cannot be read: 3 minutes"
                              : options->seconds <= 0 ? database_path + " has no entry: 3 minutes"
                                                      : database_path;
    }
    if (options->seconds <= 0)
        options->seconds = TERMINAL_SID_DEFAULT_SECONDS;
    options->seconds = std::min(options->seconds, TERMINAL_SID_MAX_SECONDS);
    if (request.importing && options->song <= tune->songs)
        request.importing(options->song, options->seconds);
    options->stop = request.stop;
    return true;
}

// How often the wait for the first frames asks the request's stop.
constexpr int FIRST_FRAMES_STEP_MS = 10;

} // namespace

bool terminal_sid_import(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                         std::vector<uint8_t>* zsid, TerminalSidTune* tune, std::string* why)
{
    SidImportOptions options;
    if (!sid_request_options(bytes, size, request, &options, tune, why))
        return false;
    SidImport import;
    if (!sid_import(bytes, size, options, &import)) {
        *why = import.error;
        return false;
    }
    tune->song = import.song;
    tune->lost = import.lost;
    *zsid = zsid_file_build(zsid_image_build(import.tune));
    // Deflating an hour that does not repeat takes about a tenth of a second, which
    // no stop breaks into: one that came meanwhile still keeps the tune from playing.
    if (request.stop && request.stop()) {
        zsid->clear();
        *why = "the import was stopped";
        return false;
    }
    return true;
}

bool terminal_sid_stream_open(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                              SidEngine* engine, SidStream** stream, TerminalSidTune* tune, std::string* why)
{
    *stream = nullptr;
    SidImportOptions options;
    if (!sid_request_options(bytes, size, request, &options, tune, why))
        return false;
    // The request's stop is the caller's, for its own thread: it is asked here,
    // while the first frames are awaited; later the caller ends the tune itself.
    options.stop = nullptr;
    SidStream* s = sid_stream_start(bytes, size, options, why);
    if (!s)
        return false;
    while (!sid_stream_wait(s, 0, FIRST_FRAMES_STEP_MS)) {
        const bool stopped = sid_stream_state(s) != SID_STREAM_FAILED && request.stop && request.stop();
        if (stopped || sid_stream_state(s) == SID_STREAM_FAILED) {
            *why = stopped ? "the import was stopped" : sid_stream_error(s);
            sid_stream_free(s); // within a few milliseconds
            return false;
        }
    }
    uint32_t image_size = 0;
    uint8_t* image = sid_stream_image_take(s, &image_size);
    const int loaded = image ? zsid_image_open(engine, image, image_size) : ZSID_NO_MEMORY;
    if (loaded != ZSID_OK) {
        // The engine holds the image: the import must end before the engine goes.
        sid_stream_free(s);
        *why = std::string("the imported tune would not load: ") + zsid_result_text(loaded);
        return false;
    }
    tune->song = options.song;
    *stream = s;
    return true;
}

void terminal_sid_stream_close(SidStream* stream)
{
    sid_stream_free(stream);
}

bool terminal_sid_stream_ready(const SidStream* stream, SidEngine* engine)
{
    const int32_t ready = sid_stream_frames_ready(stream);
    if (ready < sid_stream_length(stream))
        return engine->current_frame < ready;
    // Done: the tune's own frames play the same under the span of the whole
    // recording and the tune's; those after them wait for the player to take the
    // tune over.
    const SidImport* done = sid_stream_result(stream);
    return done && engine->current_frame < int32_t(done->tune.frames.size());
}

int32_t terminal_sid_stream_frames_ready(const SidStream* stream)
{
    return sid_stream_frames_ready(stream);
}

bool terminal_sid_stream_wait(SidStream* stream, int32_t frame, int timeout_ms)
{
    return sid_stream_wait(stream, frame, timeout_ms);
}

bool terminal_sid_stream_seek_table(const SidStream* stream, SeekTable* table, int64_t linear_frame,
                                    uint8_t mute)
{
    if (table->builder && linear_frame < table->frame_limit)
        return true;
    if (linear_frame >= sid_stream_frames_ready(stream))
        return false;
    if (!table->builder) {
        std::vector<uint8_t> image;
        int32_t frames = 0;
        if (!sid_stream_image_ready_copy(stream, &image, &frames) ||
            !seek_table_open_image(table, image.data(), image.size()))
            return false;
        table->builder->mute = mute;
        seek_table_limit_set(table, frames);
    } else {
        // The builder has rendered no frame of its image from the limit on: the
        // frames ready since go straight into it.
        SidEngine* builder = table->builder;
        seek_table_limit_set(table, sid_stream_frames_copy(stream, builder->image, builder->image_size,
                                                           int32_t(table->frame_limit)));
    }
    return linear_frame < table->frame_limit;
}

int terminal_sid_stream_poll(SidStream* stream, int32_t* frame_count, int32_t* loop_frame, TerminalSidTune* tune,
                             std::vector<uint8_t>* image, std::string* why)
{
    const int state = sid_stream_state(stream);
    if (state == SID_STREAM_FAILED) {
        *why = sid_stream_error(stream);
        return TERMINAL_SID_STREAM_FAILED;
    }
    if (state != SID_STREAM_DONE)
        return TERMINAL_SID_STREAM_RUNNING;
    const SidImport* import = sid_stream_result(stream);
    *frame_count = int32_t(import->tune.frames.size());
    *loop_frame = import->tune.loop_frame;
    tune->song = import->song;
    tune->lost = import->lost;
    tune->songs = import->songs;
    sid_stream_image_copy(stream, image);
    return TERMINAL_SID_STREAM_DONE;
}
