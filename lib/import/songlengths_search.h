// Where a .sid tune's Songlengths database lies when none is named: as collections
// keep it, in a folder DOCUMENTS beside the collection's top folders, as
// DOCUMENTS/Songlengths.md5 (in that letter case) in the tune's folder or in one
// above it.
//
// The search walks up from the tune's folder to the root, one folder a step, and
// the first folder that holds the file (a regular file, or a link to one) wins.
// It walks the path as given (made absolute) first, then, when that finds none
// and the tune's path leads elsewhere through links, the path the links lead to,
// so that a tune linked in from a collection still finds the collection's file.
// Each walk takes at most SONGLENGTHS_SEARCH_MAX_STEPS steps and only shortens the
// path, so a link that loops costs one failed look, never a loop. Nothing is
// opened or read: the caller opens what is found (songlengths.h).
#pragma once

#include <string>

constexpr const char* SONGLENGTHS_SEARCH_NAME = "DOCUMENTS/Songlengths.md5";
constexpr int SONGLENGTHS_SEARCH_MAX_STEPS = 256;

// The database above the tune at tune_path into *found; false when there is none
// ("-", standard input, has none).
bool songlengths_search(const std::string& tune_path, std::string* found);
