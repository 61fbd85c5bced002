// The words both terminal tools use for what a tune file holds and why one was
// refused: zsid info, tarnwell-play --info and every line that names a file that
// could not be read say a rate, a length or a reason the same way.
#pragma once

#include "platform/file_read.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct SidEngine;

// The frame rate a loaded tune plays at, SAMPLE_RATE over its whole samples a
// frame, and where that comes from: "50.00 Hz (640 samples a frame)" for a tune
// with the 50 Hz flag, "60.04 Hz (533 samples a frame, timer value 16379 cycles)"
// for one timed by its timer value.
std::string info_rate_text(const SidEngine* engine);

// A length of samples at SAMPLE_RATE: whole seconds as M:SS, or H:MM:SS from an
// hour on, then the seconds to two places: "0:14 (14.92 s)", "1:01:01 (3661.00 s)".
std::string info_length_text(int64_t samples);

// Why file_read_bounded gave result for a file whose format takes at most limit
// bytes (what names that format: "a zsid tune"), errno being error: "is a
// directory", the system's own reason ("No such file or directory"), "the file
// is larger than 268517401 bytes, the most a zsid tune can take", "out of memory",
// "stopped while reading".
std::string info_read_reason(FileReadResult result, int error, size_t limit, const char* what);

// Why an empty file is refused, by both tools alike.
constexpr const char* INFO_EMPTY_REASON = "the file is empty";

// A .sid tune's first bytes: "PSID" or "RSID".
bool info_sid_magic(const uint8_t* raw, size_t size);

// Whether the loader's refusal of raw with result says the bytes are no zsid tune
// at all, rather than a damaged one: too short for an image size, a size no tune
// declares, an image without the magic, or no zlib stream after the size.
bool info_not_a_tune(int result, const uint8_t* raw, size_t size);

// Why the loader refused raw with result: "not a zsid tune: " and the loader's
// reason when the bytes are no zsid tune at all (info_not_a_tune), the loader's reason alone for a damaged one, and "a .sid tune: zsid
// import converts it" for the bytes of a .sid tune.
std::string info_load_reason(int result, const uint8_t* raw, size_t size);
