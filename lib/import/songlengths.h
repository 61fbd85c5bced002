// Song lengths from a Songlengths database (the .md5 file that collections ship),
// keyed by the MD5 of the whole .sid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Songlengths;

// The largest database read: the biggest collections' files are a few megabytes.
// A larger file is refused before it is read.
constexpr size_t SONGLENGTHS_MAX_BYTES = size_t(64) << 20;

// Reads the database whole (file_read_bounded; a path of "-" is a file of that
// name); nullptr with why set when it cannot be read or parsed, or is larger than
// SONGLENGTHS_MAX_BYTES.
Songlengths* songlengths_open(const char* path, std::string* why);

void songlengths_close(Songlengths* db);

// The length of song (1-based) of the .sid file in bytes, in seconds; 0 when the
// database has no entry for it. Not safe to call from two threads at once.
double songlengths_seconds(Songlengths* db, const uint8_t* bytes, size_t size, unsigned song);
