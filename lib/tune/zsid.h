// The zsid loader: reads a whole tune file into a freshly allocated SidEngine.
//
// Container: a 32-bit little-endian image size, then one zlib stream that inflates
// to the image. Image: "ZSID", a 16-bit version (2 or more), data offset, frame
// count, loop frame (signed 32-bit each), flags, timer value, three NUL-terminated
// strings, and from the data offset on the frame data, column by column.
//
// Every result other than ZSID_OK leaves the engine holding at most its image, which
// engine_free releases, and zsid_load_file has shown "Failed to read zSID".
#pragma once

#include <cstddef>
#include <cstdint>

struct SidEngine;

enum ZsidResult : int {
    ZSID_OK = 0,
    ZSID_BAD_MAGIC = 1,        // the image does not begin with "ZSID"
    ZSID_BAD_VERSION = 2,      // version 0 or 1
    ZSID_CANNOT_READ = 3,      // the file cannot be opened or read
    ZSID_TOO_SHORT = 4,        // fewer than 4 bytes: no image size
    ZSID_BAD_SIZE = 5,         // declared image size 0 or above ZSID_MAX_IMAGE_BYTES
    ZSID_BAD_STREAM = 6,       // zlib refused the stream
    ZSID_STREAM_SHORT = 7,     // the stream inflates to fewer bytes than declared
    ZSID_BAD_HEADER = 8,       // the image is too short to hold the header
    ZSID_BAD_STRINGS = 9,      // a string runs past the end of the image
    ZSID_BAD_FRAME_COUNT = 10, // frame count 0 or negative
    ZSID_BAD_OFFSET = 11,      // negative data offset
    ZSID_BAD_LOOP = 12,        // negative loop frame
    ZSID_BAD_FRAME_DATA = 13,  // the columns run past the end of the image
    ZSID_BAD_SAMPLE = 14,      // a sample trigger reads outside the sample data
    ZSID_BAD_TIMER = 15,       // the timer value gives 0 samples per frame
    ZSID_NO_MEMORY = 16,       // an allocation failed
    ZSID_FILE_TOO_LARGE = 17,  // larger than zsid_file_max_bytes()
};

constexpr uint32_t ZSID_MAX_IMAGE_BYTES = 256u << 20;

// The largest file a zsid tune can be: its 4-byte image size and the zlib stream of
// the largest image at zlib's worst case (compressBound: every block stored, with
// its framing, header and check value; no compression level or strategy of zlib
// makes a stream longer). Larger input is refused before it is read.
size_t zsid_file_max_bytes();
constexpr int32_t ZSID_HEADER_BYTES = 21; // fixed header fields, before the strings

// A short sentence for a result, for the terminal tools.
const char* zsid_result_text(int result);

// Reads the file at path whole (file_read_bounded, at most zsid_file_max_bytes()),
// hands the buffer to *raw_out (malloc'd, the caller frees it, also when parsing
// fails) and parses it. file_size_out gets the file's size (at most INT_MAX)
// whatever the result: 0 when it cannot be read, and for one too large its size
// when known up front, else the bytes read before the limit; the other two only
// on success.
int zsid_load_file(const char* path, uint8_t** raw_out, SidEngine* engine,
                   int* frame_count_out, int* samples_per_frame_out, int* file_size_out);

// Parses raw; on success stores frame count and samples per frame.
int zsid_open(SidEngine* engine, const uint8_t* raw, size_t raw_size,
              int* frame_count_out, int* samples_per_frame_out);

// Fills the engine from an image already inflated (malloc'd), which it takes: the
// engine owns it from the call on, also when the result is not ZSID_OK.
int zsid_image_open(SidEngine* engine, uint8_t* image, uint32_t image_size);
// Inflates raw into engine->image and fills the engine from the header.
int zsid_parse(SidEngine* engine, const uint8_t* raw, size_t raw_size);
