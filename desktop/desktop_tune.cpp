/*
 * Reads a whole file into memory, then lets its first four bytes pick the path: a streaming import
 * for PSID or RSID data, zsid_open for the rest. The tune, stream, buffer and size outputs are
 * reset before the read, so an early failure leaves them empty. The raw buffer is freed here on
 * the import path and handed to the caller on the other. Each failure prints its reason before the
 * message box opens, then returns a nonzero code.
 */
#include "desktop/desktop_tune.h"

#include "lib/engine/engine.h"
#include "platform/file_read.h"
#include "platform/message_box.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sid_magic(const uint8_t* bytes, size_t size)
{
    // The size test comes first, so memcmp never reads past a shorter buffer; such a file goes on
    // to zsid_open.
    return size >= 4 && (!std::memcmp(bytes, "PSID", 4) || !std::memcmp(bytes, "RSID", 4));
}

// The failed load's line: the file and why, as the terminal tools print theirs;
// printed before the box, which stays up until it is answered.
void load_failure_print(const char* path, const std::string& why)
{
    std::fprintf(stderr, "tarnwell: %s: %s\n", tune_text_to_terminal(path).c_str(),
                 tune_text_to_terminal(why).c_str());
}

std::string read_failure_text(FileReadResult read, int error)
{
    switch (read) {
    case FILE_READ_DIRECTORY: return "is a directory";
    case FILE_READ_TOO_LARGE: return zsid_result_text(ZSID_FILE_TOO_LARGE);
    case FILE_READ_NO_MEMORY: return "out of memory";
    // An errno of 0 would read as success, so EIO stands in for it.
    default: return std::strerror(error ? error : EIO);
    }
}

} // namespace

bool desktop_tune_stream_open(const char* path, const std::vector<uint8_t>& sid, const DesktopTuneRequest& request,
                              SidEngine* engine, SidStream** stream, DesktopTune* tune, std::string* why)
{
    TerminalSidRequest import;
    import.song = request.song;
    import.lengths = request.lengths;
    import.path = path;
    // Stays 0 unless the import calls back with a recorded length; 0 means the tune never ends.
    double seconds = 0;
    import.importing = [&seconds](unsigned, double recorded) { seconds = recorded; };
    TerminalSidTune imported;
    import.while_playing = true;
    const bool ok = terminal_sid_stream_open(sid.data(), sid.size(), import, engine, stream, &imported, why);
    if (!imported.lengths_warning.empty())
        std::fprintf(stderr, "tarnwell: warning: %s\n", tune_text_to_terminal(imported.lengths_warning).c_str());
    tune->songs = imported.songs;
    // A refused import keeps the requested number, with the last-song marker resolved to the song
    // count: for a tune of 5 songs, 5.
    tune->song = ok ? imported.song : request.song == TERMINAL_SID_LAST_SONG ? imported.songs : request.song;
    // Seconds to whole milliseconds, rounded: 180.0 becomes 180000.
    tune->length_ms = uint32_t(std::lround(seconds * 1000));
    return ok;
}

int desktop_tune_load(const char* path, const DesktopTuneRequest& request, uint8_t** raw_out, SidEngine* engine,
                      int* frame_count_out, int* samples_per_frame_out, int* file_size_out, DesktopTune* tune,
                      SidStream** stream)
{
    *tune = DesktopTune{};
    *stream = nullptr;
    *raw_out = nullptr;
    *file_size_out = 0;
    uint8_t* raw = nullptr;
    size_t size = 0;
    const FileReadResult read = file_read_bounded(path, zsid_file_max_bytes(), &raw, &size, nullptr);
    // Saved at once, since later library calls may overwrite errno.
    const int read_error = errno;
    if (read != FILE_READ_OK) {
        load_failure_print(path, read_failure_text(read, read_error));
        message_box_show("Failed to read zSID");
        return read == FILE_READ_TOO_LARGE   ? ZSID_FILE_TOO_LARGE
               : read == FILE_READ_NO_MEMORY ? ZSID_NO_MEMORY
                                             : ZSID_CANNOT_READ;
    }
    if (sid_magic(raw, size)) {
        std::vector<uint8_t> sid(raw, raw + size);
        std::free(raw);
        std::string why;
        if (!desktop_tune_stream_open(path, sid, request, engine, stream, tune, &why)) {
            load_failure_print(path, why);
            message_box_show("Failed to read zSID");
            return DESKTOP_TUNE_NOT_IMPORTED;
        }
        *frame_count_out = engine->frame_count;
        *samples_per_frame_out = engine->samples_per_frame;
        return ZSID_OK;
    }
    *raw_out = raw;
    *file_size_out = int(size); // at most zsid_file_max_bytes()
    // The caller's pointer is already set, so the buffer can be freed even when this fails.
    const int result = zsid_open(engine, raw, size, frame_count_out, samples_per_frame_out);
    if (result != ZSID_OK) {
        load_failure_print(path, zsid_result_text(result));
        message_box_show("Failed to read zSID");
    }
    return result;
}
