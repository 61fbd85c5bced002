// Song lengths from a Songlengths database (the .md5 file that collections ship),
// read by libsidplayfp's SidDatabase, keyed by the MD5 of the tune's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Songlengths;

// Opens the database; nullptr with why set when it cannot be read or parsed.
Songlengths* songlengths_open(const char* path, std::string* why);

void songlengths_close(Songlengths* db);

// The length of song (1-based) of the .sid file in bytes, in seconds; 0 when the
// database has no entry for it. Not safe to call from two threads at once.
double songlengths_seconds(Songlengths* db, const uint8_t* bytes, size_t size, unsigned song);
