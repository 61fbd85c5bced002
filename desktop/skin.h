// The skin picture, decoded for painting: the stand-in for loading bitmap resource
// 105 into a memory surface of the display's colour format.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

// Decodes an uncompressed 8-bit BMP with a palette (bottom-up or top-down) into a
// new RGB24 image surface of the picture's own size, each pixel its palette colour.
// Returns null when the bytes are not such a BMP or run short.
cairo_surface_t* skin_surface_create(const uint8_t* bmp, size_t size);
