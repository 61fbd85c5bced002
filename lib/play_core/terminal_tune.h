// One tune file for the terminal tools, read, checked and loaded: the one place
// where a path becomes a loaded engine, before any sound device is touched, so a
// bad file costs a file read, not a device opening.
//
// The checks, each with its own reason: the file exists and is a file, not a
// folder; it is not larger than a zsid tune can be; it can be opened and read (the system's own reason otherwise, such as
// "Permission denied"); it is not empty; it is a zsid tune at all ("not a zsid
// tune": too short for a size, a size no tune declares, no zlib stream, or an
// image without the magic); and the loader accepts it (zsid_result_text says why
// not). Loaded from memory, so the loader's message box for the desktop is not
// shown.
//
// A file that begins with "PSID" or "RSID" is a .sid tune, whatever its name: it is
// imported in memory (terminal_sid.h) and what the import makes is loaded as a
// zsid file would be; a refused .sid has the importer's reason. (No zsid file
// begins so: its first four bytes are the image size, and these would declare
// more than the loader takes.) A file named NAME.sid that is neither is "not a
// .sid tune".
//
// With request.while_playing the import of a .sid runs on while the tune plays
// (terminal_sid_stream_open): the tune opens once its first frames are ready.
//
// PATH "-" is standard input.
//
// Main thread only.
#pragma once

#include "lib/play_core/terminal_clock.h"
#include "lib/play_core/terminal_sid.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct FileReadStops;
struct SidEngine;

// Which check refused a tune, for callers that tell refusals apart by more than
// their text (the shared library's error codes). zsid: a refusal by the loader,
// with its ZsidResult in TerminalTune::zsid_result.
enum TerminalTuneRefusal : int {
    TUNE_REFUSAL_NONE = 0,
    TUNE_REFUSAL_READ,       // cannot be read: missing, a directory, stopped, the system's reason
    TUNE_REFUSAL_TOO_LARGE,  // larger than any zsid tune
    TUNE_REFUSAL_NO_MEMORY,
    TUNE_REFUSAL_EMPTY,      // no bytes at all
    TUNE_REFUSAL_NOT_A_TUNE, // neither a zsid tune nor a .sid
    TUNE_REFUSAL_ZSID,       // a zsid tune the loader refuses
    TUNE_REFUSAL_SID,        // a .sid the import refuses
};

struct TerminalTune {
    std::string path;
    uint8_t* raw = nullptr;     // the file's bytes (malloc'd), kept for the seek table
    size_t raw_size = 0;
    SidEngine* engine = nullptr; // loaded, cursors at frame 0
    TuneTimeline timeline;
    unsigned song = 0;           // a .sid tune: the song imported (1-based); 0 for a zsid file
    unsigned songs = 0;          // a .sid tune: its songs, also after a refused song; 0 for a zsid file
    std::string lost;            // a .sid tune: what zsid could not carry; empty: nothing
    std::string length_source;   // a .sid tune: where its recorded length came from (terminal_sid.h)
    std::string lengths_warning; // a .sid tune: a Songlengths file found that cannot be read, and why
    TerminalTuneRefusal refusal = TUNE_REFUSAL_NONE; // after a refused open: which check
    int zsid_result = 0;         // after TUNE_REFUSAL_ZSID: the loader's ZsidResult
    // A .sid tune imported while it plays (request.while_playing): the import, whose
    // image the engine renders; raw is then empty until the import is done.
    SidStream* stream = nullptr;
};

// Reads and loads path into tune (closing what it held). False with the reason
// in *why and nothing held.
bool terminal_tune_open(TerminalTune* tune, const char* path, std::string* why);
// The same, with the song and the length for a .sid tune (a zsid file ignores them).
// On a refusal tune->songs still holds the songs of a .sid whose header was read,
// and tune->lengths_warning its database's problem. request.path is set to path.
// stops, for a program that receives the console's stop requests, is passed on to
// file_read_bounded: a read given up by it is refused too.
bool terminal_tune_open_song(TerminalTune* tune, const char* path, const TerminalSidRequest& request,
                             std::string* why, const FileReadStops* stops = nullptr);

// The same for a tune already in memory: raw (malloc'd, raw_size bytes, taken over
// and freed on a refusal) as the file path would have read it; path names it in
// the reasons (a name ending in .sid is told why it is not one).
bool terminal_tune_open_bytes(TerminalTune* tune, const char* path, uint8_t* raw, size_t raw_size,
                              const TerminalSidRequest& request, std::string* why);

// Frees the engine and the bytes; does nothing on an empty record.
void terminal_tune_close(TerminalTune* tune);

// Hands the tune from one record to another, leaving from empty.
void terminal_tune_move(TerminalTune* to, TerminalTune* from);
