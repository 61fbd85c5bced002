// Tune files for the terminal tools (terminal_tune.h).
#include "lib/play_core/terminal_tune.h"

#include "lib/engine/engine.h"
#include "platform/file_name.h"
#include "platform/file_read.h"
#include "lib/tune/info_text.h"
#include "lib/tune/zsid.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The whole file into a malloc'd buffer, at most what a zsid tune can take (a .sid
// is far smaller, and its header check refuses one too long); false with the
// reason. stops: as file_read_bounded's.
bool file_read(const char* path, const FileReadStops* stops, uint8_t** bytes_out, size_t* size_out,
               std::string* why, TerminalTuneRefusal* refusal)
{
    size_t size = 0;
    uint8_t* bytes = nullptr;
    const FileReadResult result = file_read_bounded(path, zsid_file_max_bytes(), &bytes, &size, stops);
    // On a failure neither output is written, so the caller's raw stays null; errno goes into the
    // reason before a later call can change it.
    if (result != FILE_READ_OK) {
        *why = info_read_reason(result, errno, zsid_file_max_bytes(), "a zsid tune");
        *refusal = result == FILE_READ_TOO_LARGE   ? TUNE_REFUSAL_TOO_LARGE
                   : result == FILE_READ_NO_MEMORY ? TUNE_REFUSAL_NO_MEMORY
                                                   : TUNE_REFUSAL_READ;
        return false;
    }
    *bytes_out = bytes;
    *size_out = size;
    return true;
}

// A .sid file's bytes replaced by the zsid file its import makes; false with the
// importer's reason and raw freed.
bool sid_replace(uint8_t** raw, size_t* raw_size, const TerminalSidRequest& request, TerminalSidTune* sid,
                 std::string* why)
{
    std::vector<uint8_t> zsid;
    const bool imported = terminal_sid_import(*raw, *raw_size, request, &zsid, sid, why);
    // The import's result lives in zsid, so the .sid bytes go before the new buffer is allocated,
    // and a failure leaves the caller nothing to free.
    std::free(*raw);
    *raw = nullptr;
    if (!imported)
        return false;
    *raw = static_cast<uint8_t*>(std::malloc(zsid.size()));
    if (!*raw) {
        *why = "out of memory";
        return false;
    }
    // A malloc'd copy, since terminal_tune_close ends the buffer with std::free, which a vector's
    // storage cannot take.
    std::memcpy(*raw, zsid.data(), zsid.size());
    *raw_size = zsid.size();
    return true;
}

} // namespace

bool terminal_tune_open(TerminalTune* tune, const char* path, std::string* why)
{
    return terminal_tune_open_song(tune, path, TerminalSidRequest{}, why);
}

bool terminal_tune_open_song(TerminalTune* tune, const char* path, const TerminalSidRequest& request,
                             std::string* why, const FileReadStops* stops)
{
    // path must not point into tune->path, which this close resets before the file is read.
    terminal_tune_close(tune);
    uint8_t* raw = nullptr;
    size_t raw_size = 0;
    if (!file_read(path, stops, &raw, &raw_size, why, &tune->refusal))
        return false;
    // raw belongs to the callee from here, on success and on refusal alike.
    return terminal_tune_open_bytes(tune, path, raw, raw_size, request, why);
}

bool terminal_tune_open_bytes(TerminalTune* tune, const char* path, uint8_t* raw, size_t raw_size,
                              const TerminalSidRequest& request, std::string* why)
{
    terminal_tune_close(tune);
    if (raw_size == 0) {
        std::free(raw);
        tune->refusal = TUNE_REFUSAL_EMPTY;
        *why = INFO_EMPTY_REASON;
        return false;
    }
    TerminalSidTune sid;
    TerminalSidRequest sid_request = request;
    sid_request.path = path;
    // Streaming applies to .sid bytes alone; a zsid file with while_playing set takes the ordinary
    // path below.
    if (info_sid_magic(raw, raw_size) && request.while_playing) {
        SidEngine* engine = engine_alloc();
        SidStream* stream = nullptr;
        const bool opened =
            engine ? terminal_sid_stream_open(raw, raw_size, sid_request, engine, &stream, &sid, why) : false;
        // Freed on both outcomes, so tune->raw stays null while the engine renders from the
        // stream's image.
        std::free(raw);
        if (!opened) {
            if (!engine)
                *why = "out of memory";
            engine_free(engine);
            tune->songs = sid.songs;
            tune->lengths_warning = sid.lengths_warning;
            tune->refusal = engine ? TUNE_REFUSAL_SID : TUNE_REFUSAL_NO_MEMORY;
            return false;
        }
        tune->path = path;
        tune->engine = engine;
        tune->stream = stream;
        // Counts of the stream's image; terminal_sid_stream_poll gives the tune's own once the
        // import is done, and lost with them, which is why lost is not set here.
        tune->timeline.frame_count = engine->frame_count;
        tune->timeline.loop_frame = engine->loop_frame;
        tune->timeline.samples_per_frame = engine->samples_per_frame;
        tune->song = sid.song;
        tune->songs = sid.songs;
        tune->length_source = sid.length_source;
        tune->lengths_warning = sid.lengths_warning;
        return true;
    }
    // On success raw now holds a zsid file, and the rest treats it like one read from disk, apart
    // from the texts and refusals that look at sid.song.
    if (info_sid_magic(raw, raw_size) && !sid_replace(&raw, &raw_size, sid_request, &sid, why)) {
        tune->songs = sid.songs;
        tune->lengths_warning = sid.lengths_warning;
        tune->refusal = sid.song ? TUNE_REFUSAL_NO_MEMORY : TUNE_REFUSAL_SID; // imported, then no memory for it
        return false;
    }
    SidEngine* engine = engine_alloc();
    int frame_count = 0;
    int samples_per_frame = 0;
    // A missing engine becomes ZSID_NO_MEMORY, so one branch below reports both failures.
    const int result = engine ? zsid_open(engine, raw, raw_size, &frame_count, &samples_per_frame)
                              : ZSID_NO_MEMORY;
    if (result != ZSID_OK) {
        // Known by its content, but a file named as a .sid is told why it is not one.
        std::string folder;
        std::string name;
        file_name_split(path, &folder, &name);
        // A bare ".sid" is not longer than 4 characters and does not count; mixed case such as
        // ".Sid" does not match either.
        const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        const bool sid_name = extension == ".sid" || extension == ".SID";
        *why = sid.song ? std::string("the imported tune would not load: ") + zsid_result_text(result)
               : sid_name && info_not_a_tune(result, raw, raw_size)
                   ? "not a .sid tune: it does not begin with PSID or RSID"
                   : info_load_reason(result, raw, raw_size);
        // sid.song set means the import made these bytes, so the refusal is the loader's and not a
        // matter of the user's file being no tune.
        tune->refusal = !sid.song && info_not_a_tune(result, raw, raw_size) ? TUNE_REFUSAL_NOT_A_TUNE
                                                                             : TUNE_REFUSAL_ZSID;
        tune->zsid_result = result;
        engine_free(engine);
        // raw is freed only now, as the reasons above read its bytes.
        std::free(raw);
        return false;
    }
    tune->path = path;
    tune->raw = raw;
    tune->raw_size = raw_size;
    tune->engine = engine;
    tune->timeline.frame_count = frame_count;
    tune->timeline.loop_frame = engine->loop_frame;
    tune->timeline.samples_per_frame = samples_per_frame;
    tune->song = sid.song;
    tune->songs = sid.songs;
    tune->lost = sid.lost;
    tune->length_source = sid.length_source;
    tune->lengths_warning = sid.lengths_warning;
    return true;
}

// Resetting the record also clears refusal and zsid_result, so a caller reads them before closing;
// a second close then finds null pointers.
void terminal_tune_close(TerminalTune* tune)
{
    // The import writes into the engine's image until it has ended.
    terminal_sid_stream_close(tune->stream);
    engine_free(tune->engine);
    std::free(tune->raw);
    *tune = TerminalTune{};
}

void terminal_tune_move(TerminalTune* to, TerminalTune* from)
{
    // The pointers are copied and from is then reset, which leaves one owner. to and from must be
    // different records, or this close would free the tune being moved.
    terminal_tune_close(to);
    *to = *from;
    *from = TerminalTune{};
}
