// A tune file as the desktop player's Play loads it: a zsid file as it is, or a
// .sid tune (a file that begins with "PSID" or "RSID", whatever its name)
// imported while it plays (lib/play_core/terminal_sid.h, the import tarnwell-play
// runs): the engine renders the image the import writes, whose frames are those of
// the very zsid `zsid import` would write for the same song and length.
//
// A file that fails gets the loader's "Failed to read zSID" box, as zsid_load_file
// shows it, and one line on standard error naming the file and the reason, which
// the boxes do not say. A zsid file's result keeps its code, so that Play adds its
// own box for a wrong magic or version; a .sid that the import refuses has
// DESKTOP_TUNE_NOT_IMPORTED.
//
// The load returns once the import's first frames are ready (a tenth of a second or
// so once the emulation's tables are built: terminal_sid_prepare at the start);
// the import runs on on a thread of its own. Main thread only.
#pragma once

#include "lib/play_core/terminal_sid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SidEngine;
struct SidStream;

constexpr int DESKTOP_TUNE_NOT_IMPORTED = 100; // beyond every ZsidResult

struct DesktopTuneRequest {
    unsigned song = 0;                     // a .sid's song, 1-based; 0 its start song; or TERMINAL_SID_LAST_SONG
    TerminalSidLengths* lengths = nullptr; // --songlengths, or the search above each tune, or none
};

// What a load found out besides the engine.
struct DesktopTune {
    unsigned song = 0;       // a .sid: the song loaded (or refused); 0 for a zsid file
    unsigned songs = 0;      // a .sid: its songs, when its header could be read; 0 for a zsid file
    uint32_t length_ms = 0;  // a .sid: the length recorded, after which it has ended; 0: never ends
};

// The .sid bytes in sid, read from path, imported while they play: the engine
// loaded from the import's image once its first frames are ready, the import in
// *stream (terminal_sid_stream_close frees it, before the engine). False with the
// reason in *why and *stream null. tune gets the song, the songs and the length.
// A Songlengths file found above the tune that cannot be read has a warning line
// on standard error, once.
bool desktop_tune_stream_open(const char* path, const std::vector<uint8_t>& sid, const DesktopTuneRequest& request,
                              SidEngine* engine, SidStream** stream, DesktopTune* tune, std::string* why);

// Reads path into a malloc'd *raw_out (the caller frees it, whatever the result)
// of *file_size_out bytes and loads it into engine, as zsid_load_file does; a .sid
// is imported into engine while it plays, *raw_out null and *stream its import
// (else null). Returns ZSID_OK, a ZsidResult, or DESKTOP_TUNE_NOT_IMPORTED.
int desktop_tune_load(const char* path, const DesktopTuneRequest& request, uint8_t** raw_out, SidEngine* engine,
                      int* frame_count_out, int* samples_per_frame_out, int* file_size_out, DesktopTune* tune,
                      SidStream** stream);
