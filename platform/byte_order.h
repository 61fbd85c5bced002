// Little-endian fields of the tune and WAV formats, read and written byte by byte,
// so no field needs any alignment.
#pragma once

#include <cstdint>

inline uint16_t le16_read(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t le32_read(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void le16_write(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

inline void le32_write(uint8_t* p, uint32_t value)
{
    le16_write(p, value);
    le16_write(p + 2, value >> 16);
}
