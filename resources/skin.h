// BITMAP 105, the skin: our own light greyscale picture of a 28-pin chip, drawn by
// tools/make_skin and committed as resources/skin.bmp, whose bytes are compiled in.
//
// 379 x 212 pixels, 8 bits per pixel, uncompressed, bottom-up, a 256-entry grey
// palette (entry i is grey i); only the grey levels 164, 172, ..., 252 occur. The
// display uses its top-left 300 x 200.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SKIN_WIDTH = 379;
constexpr int SKIN_HEIGHT = 212;

// The whole BMP file, from its "BM" on.
extern const uint8_t skin_bmp[];
extern const size_t skin_bmp_size;
