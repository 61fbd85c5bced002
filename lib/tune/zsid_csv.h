// Register dumps as text: a tune's settings, strings and every frame's register
// values as CSV, for the tune tool. The text holds everything the image holds, so a
// tune read back from zsid_csv_build's output builds the same image byte for byte.
// The format is described in docs/zsid-csv.md.
#pragma once

#include "lib/tune/zsid_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Where and why a text was refused.
struct ZsidCsvError {
    int line = 0;        // 1-based line of the text the fault is on
    std::string message; // one short sentence, lower case, no line number
};

// The CSV text of tune.
std::string zsid_csv_build(const ZsidTune& tune);

// The largest text zsid pack reads: a gigabyte holds some ten million frames
// (over two days at 50 Hz), and what is larger is refused before it is read.
constexpr size_t ZSID_CSV_MAX_BYTES = size_t(1) << 30;

// Parses size bytes of text into *tune. On a fault returns false, fills *error and
// leaves *tune unspecified. Any input is safe: memory use grows only with the size
// of the text, and an image that would exceed ZSID_MAX_IMAGE_BYTES is refused.
bool zsid_csv_read(const char* text, size_t size, ZsidTune* tune, ZsidCsvError* error);
