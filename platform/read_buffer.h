// The buffer a whole file is read into (file_read.h), on every system: it starts
// at 64 KiB, or at once at the file's size when that is known, and doubles as it
// fills, never past the most the reader wants.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReadBuffer {
    uint8_t* bytes = nullptr; // malloc'd
    size_t size = 0;          // bytes read so far
    size_t capacity = 0;      // bytes allocated
};

// Room for at least one more byte, never more than want bytes in all. False when
// memory runs out; the buffer is then as it was.
bool read_buffer_grow(ReadBuffer* buffer, size_t want);
