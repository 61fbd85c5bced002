// .sid tunes in the terminal tools, through the importer (terminal_sid.h).
#include "app/terminal_sid.h"

#include "import/sid_import.h"
#include "import/songlengths.h"
#include "tune/zsid_writer.h"

#include <algorithm>

struct TerminalSidLengths {
    Songlengths* database = nullptr;
};

TerminalSidLengths* terminal_sid_lengths_open(const char* path, std::string* why)
{
    Songlengths* database = songlengths_open(path, why);
    if (!database)
        return nullptr;
    return new TerminalSidLengths{database};
}

void terminal_sid_lengths_close(TerminalSidLengths* lengths)
{
    if (!lengths)
        return;
    songlengths_close(lengths->database);
    delete lengths;
}

bool terminal_sid_songs(const uint8_t* bytes, size_t size, unsigned* songs)
{
    unsigned start_song = 0;
    std::string why;
    return sid_import_songs(bytes, size, songs, &start_song, &why);
}

bool terminal_sid_import(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                         std::vector<uint8_t>* zsid, TerminalSidTune* tune, std::string* why)
{
    *tune = TerminalSidTune{};
    unsigned start_song = 0;
    if (!sid_import_songs(bytes, size, &tune->songs, &start_song, why))
        return false;
    SidImportOptions options;
    options.song = request.song == 0 ? start_song : request.song == TERMINAL_SID_LAST_SONG ? tune->songs : request.song;
    // The length as zsid import takes it: asked for, else the database's entry,
    // else 3 minutes; never above an hour.
    options.seconds = request.seconds;
    if (options.seconds <= 0 && request.lengths && options.song <= tune->songs)
        options.seconds = songlengths_seconds(request.lengths->database, bytes, size, options.song);
    if (options.seconds <= 0)
        options.seconds = TERMINAL_SID_DEFAULT_SECONDS;
    options.seconds = std::min(options.seconds, TERMINAL_SID_MAX_SECONDS);
    if (request.importing && options.song <= tune->songs)
        request.importing(options.song, options.seconds);
    options.stop = request.stop;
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
