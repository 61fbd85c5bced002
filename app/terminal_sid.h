// .sid tunes (PSID and RSID) in the terminal tools: imported in memory into the
// bytes of a zsid file, exactly the bytes `zsid import` writes for the same song
// and length, so that playing, rendering or --info of a .sid is playing,
// rendering or --info of the zsid file zsid import would make of it.
//
// Two builds of this header: app/sid/terminal_sid.cpp runs the importer (import/,
// on the emulation library); app/sid/terminal_sid_unavailable.cpp, for the builds
// without it (Windows), refuses every .sid and every Songlengths file with one
// line that says why. CMakeLists.txt picks one.
//
// Main thread only (the Songlengths reader is not shared).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TerminalSidLengths;

constexpr double TERMINAL_SID_DEFAULT_SECONDS = 180; // no length asked for and none in the database
constexpr double TERMINAL_SID_MAX_SECONDS = 3600;    // the longest recording, as zsid import's

constexpr unsigned TERMINAL_SID_LAST_SONG = 0xFFFFFFFF; // a song number: the tune's last song

struct TerminalSidRequest {
    unsigned song = 0;                     // 1-based; 0: the tune's start song; or TERMINAL_SID_LAST_SONG
    double seconds = 0;                    // length to record; 0: the database's entry, else 3 minutes
    TerminalSidLengths* lengths = nullptr; // a Songlengths database, or none
    // Called with the song and the seconds to record just before the import runs
    // (it takes a few seconds for a few minutes of tune); may be empty.
    std::function<void(unsigned song, double seconds)> importing;
    // Asked about once a millisecond of the import's work; true gives it up at
    // once (terminal_sid_import then returns false). May be empty.
    std::function<bool()> stop;
};

// What the import made, besides the zsid bytes.
struct TerminalSidTune {
    unsigned song = 0;  // the song imported, 1-based
    unsigned songs = 0; // songs in the tune; also set when the header was read but the song refused
    std::string lost;   // what zsid cannot carry, comma-separated; empty: nothing
};

// Opens a Songlengths database; nullptr with the reason in *why.
TerminalSidLengths* terminal_sid_lengths_open(const char* path, std::string* why);
// Closes it; does nothing on nullptr.
void terminal_sid_lengths_close(TerminalSidLengths* lengths);

// The songs of the .sid file in bytes, from its header alone; false when the header
// is refused (always in a build without the import).
bool terminal_sid_songs(const uint8_t* bytes, size_t size, unsigned* songs);

// Imports song request.song of the .sid file in bytes (a file that begins with
// "PSID" or "RSID") into *zsid (a whole zsid
// file); false with the reason in *why when the tune is refused.
bool terminal_sid_import(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                         std::vector<uint8_t>* zsid, TerminalSidTune* tune, std::string* why);
