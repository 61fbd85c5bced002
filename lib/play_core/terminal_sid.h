// .sid tunes (PSID and RSID) in the terminal tools: imported in memory into the
// bytes of a zsid file, exactly the bytes `zsid import` writes for the same song
// and length, so that playing, rendering or --info of a .sid is playing,
// rendering or --info of the zsid file zsid import would make of it.
//
// Two builds of this header: sid/terminal_sid.cpp runs the importer (lib/import/,
// on the emulation library); sid/terminal_sid_unavailable.cpp, for the builds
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

struct SeekTable;
struct SidEngine;
struct SidStream;
struct TerminalSidLengths;

constexpr double TERMINAL_SID_DEFAULT_SECONDS = 180; // no length asked for and none in the database
constexpr double TERMINAL_SID_MAX_SECONDS = 3600;    // the longest recording, as zsid import's

constexpr unsigned TERMINAL_SID_LAST_SONG = 0xFFFFFFFF; // a song number: the tune's last song

struct TerminalSidRequest {
    unsigned song = 0;                     // 1-based; 0: the tune's start song; or TERMINAL_SID_LAST_SONG
    double seconds = 0;                    // length to record; 0: the database's entry, else 3 minutes
    TerminalSidLengths* lengths = nullptr; // the Songlengths databases, or none
    std::string path;                      // the tune's file, for the database above it
    // Called with the song and the seconds to record just before the import runs
    // (it takes a few seconds for a few minutes of tune); may be empty.
    std::function<void(unsigned song, double seconds)> importing;
    // Asked about once a millisecond of the import's work; true gives it up at
    // once (terminal_sid_import then returns false). May be empty. An import that
    // runs while its tune plays asks it on the import's own thread.
    std::function<bool()> stop;
    // Import while the tune plays (terminal_sid_stream_open) rather than first.
    bool while_playing = false;
};

// What the import made, besides the zsid bytes.
struct TerminalSidTune {
    unsigned song = 0;  // the song imported, 1-based
    unsigned songs = 0; // songs in the tune; also set when the header was read but the song refused
    std::string lost;   // what zsid cannot carry, comma-separated; empty: nothing
    std::string length_source; // where the length recorded came from, for --info and -v: "--seconds",
                               // "PATH", "PATH has no entry: 3 minutes", "PATH cannot be read: 3
                               // minutes", "no Songlengths file: 3 minutes"
    std::string lengths_warning; // a database found above the tune that cannot be read, and why; set
                                 // the first time only, for one line
};

// Starts building the emulation's shared tables (some 0.3 s of one core, once per
// process) on a thread of its own, for a player about to import a .sid: the
// build then runs while it reads the file and opens its sound device.
void terminal_sid_prepare();

// Opens a Songlengths database (--songlengths), the one every tune takes its
// length from; nullptr with the reason in *why.
TerminalSidLengths* terminal_sid_lengths_open(const char* path, std::string* why);
// The databases of tunes in collections, for a run without --songlengths: each
// tune's from above it (lib/import/songlengths_search.h), each file opened once at
// the first tune that needs it. nullptr in a build without the import.
TerminalSidLengths* terminal_sid_lengths_search();
// Closes it; does nothing on nullptr.
void terminal_sid_lengths_close(TerminalSidLengths* lengths);

// The emulation library's name and version ("libsidplayfp 2.4.2"); "" in a build
// without the import.
std::string terminal_sid_library_text();

// The songs of the .sid file in bytes, from its header alone; false when the header
// is refused (always in a build without the import).
bool terminal_sid_songs(const uint8_t* bytes, size_t size, unsigned* songs);

// Imports song request.song of the .sid file in bytes (a file that begins with
// "PSID" or "RSID") into *zsid (a whole zsid
// file); false with the reason in *why when the tune is refused.
bool terminal_sid_import(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                         std::vector<uint8_t>* zsid, TerminalSidTune* tune, std::string* why);

// Importing while the tune plays (lib/import/sid_stream.h): the same song and length as
// terminal_sid_import, the import on a thread of its own, and the engine (freshly
// allocated) loaded from the stream's image once its first frames are ready. The
// engine then renders the very samples of the tune terminal_sid_import makes, as
// long as each frame is rendered only once terminal_sid_stream_ready says so.
// False with the reason, and *stream null, when the tune is refused or the import
// stopped before its first frames. tune->lost is known only once it is done.
bool terminal_sid_stream_open(const uint8_t* bytes, size_t size, const TerminalSidRequest& request,
                              SidEngine* engine, SidStream** stream, TerminalSidTune* tune, std::string* why);
// Ends the import (within a few milliseconds) and frees the stream; before the
// engine that renders its image is freed. Does nothing on null.
void terminal_sid_stream_close(SidStream* stream);
// On the thread that renders engine: true when its next frame is ready, and once
// the import is done, while it is one of the tune's own frames (those after it
// play as the tune loops, which its span may cut: they wait for the player to take
// the whole tune over, terminal_sid_stream_poll, and to render on without asking).
// Never blocks, allocates nothing.
bool terminal_sid_stream_ready(const SidStream* stream, SidEngine* engine);
// Frames of the image ready so far (all of them once done).
int32_t terminal_sid_stream_frames_ready(const SidStream* stream);
// Waits at most timeout_ms until frame (of the image) is ready; false when it is
// not, also at once when the import has failed or been stopped.
bool terminal_sid_stream_wait(SidStream* stream, int32_t frame, int timeout_ms);

// While the import runs, for a seek to linear_frame (the image's own frame until
// the import is done): true when table, a seek table of the frames imported so
// far (seek_table.h), can put the engine there, that frame being ready; false,
// the table as it was, when it is not. The table is opened at the first such seek
// from a copy of the image's frames ready then (its builder rendering with mute),
// and given the frames ready since at a seek past its copy, its builder going on
// from where it stands; it renders no further than its copy holds. Main thread.
bool terminal_sid_stream_seek_table(const SidStream* stream, SeekTable* table, int64_t linear_frame,
                                    uint8_t mute);

enum TerminalSidStreamState : int {
    TERMINAL_SID_STREAM_RUNNING = 0,
    TERMINAL_SID_STREAM_DONE = 1,   // every frame is ready
    TERMINAL_SID_STREAM_FAILED = 2, // refused late, stopped, or out of memory
};

// What the import has come to. Once done: the tune's own frames and loop frame
// (the whole import's, for the length and the status line), what zsid cannot
// carry in tune->lost, and a copy of the image the engine renders (for the seek
// table). Once failed: why.
int terminal_sid_stream_poll(SidStream* stream, int32_t* frame_count, int32_t* loop_frame, TerminalSidTune* tune,
                             std::vector<uint8_t>* image, std::string* why);
