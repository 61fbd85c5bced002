// The whole-file read buffer (read_buffer.h).
#include "platform/read_buffer.h"

#include <cstdlib>

namespace {

// The first buffer of a file whose size is not known up front.
constexpr size_t FIRST_CAPACITY_BYTES = size_t(1) << 16;

} // namespace

bool read_buffer_grow(ReadBuffer* buffer, size_t want)
{
    if (buffer->size < buffer->capacity)
        return true;
    size_t capacity = buffer->capacity ? buffer->capacity * 2 : FIRST_CAPACITY_BYTES;
    if (capacity > want || capacity < buffer->capacity)
        capacity = want;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(buffer->bytes, capacity));
    if (!grown)
        return false;
    buffer->bytes = grown;
    buffer->capacity = capacity;
    return true;
}
