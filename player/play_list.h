// Playlists among tarnwell-play's FILEs, and the order a run takes its files in.
//
// A FILE named NAME.m3u or NAME.m3u8 (in any letter case) is a playlist: a text of
// one entry a line, each a tune's path, relative ones taken from the list's own
// folder. Lines that begin with # (comments, the #EXTM3U and #EXTINF lines) and
// blank lines are skipped; CR LF line ends, a UTF-8 byte order mark and spaces
// around an entry are taken. A list is read whole, at most PLAY_LIST_MAX_BYTES.
//
// An entry that is itself a list is read in its place, so lists of lists work; a
// list that leads back to one it is read from (by file identity, whatever the
// name) is passed over with one line, as is a list nested deeper than
// PLAY_LIST_MAX_DEPTH, and at most PLAY_LIST_MAX_LISTS lists are read and
// PLAY_LIST_MAX_FILES files taken in all, so no list can make the run loop or
// grow without bound. The entries are not opened
// here: a missing one fails at its turn, with its own line, and the run goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t PLAY_LIST_MAX_BYTES = size_t(16) << 20; // a list of 100000 tunes is under 10 MiB
constexpr int PLAY_LIST_MAX_DEPTH = 16;
constexpr int PLAY_LIST_MAX_LISTS = 4096;
constexpr size_t PLAY_LIST_MAX_FILES = size_t(1) << 20;

// True when path is named as a playlist (.m3u, .m3u8).
bool play_list_named(const std::string& path);

// The entries of a list's text, as written, in order.
std::vector<std::string> play_list_entries(const char* text, size_t size);

// The FILEs with each playlist among them replaced by the files it lists, into
// *files. Each list that cannot be read or is passed over adds a line to
// *problems ("NAME: reason", without the program's name); false when there is one.
bool play_list_expand(const std::vector<std::string>& args, std::vector<std::string>* files,
                      std::vector<std::string>* problems);

// --shuffle: files in a random order, each once, drawn from *state (the seed,
// moved on by the draw, so that a second shuffle from it gives a new order). The
// same seed gives the same order on every platform.
void play_files_shuffle(std::vector<std::string>* files, uint64_t* state);
