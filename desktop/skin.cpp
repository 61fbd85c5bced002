/*
 * Checks the headers of a BMP held in memory, turns its palette into RGB24 pixel values and copies
 * the rows through it into a new cairo surface. Both the palette and the pixel rows are shown to
 * lie within size before either is read. The caller owns the surface returned; a failure on the
 * way destroys it and gives null.
 */
#include "desktop/skin.h"

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr uint32_t INFO_HEADER_BYTES = 40; // the smallest header with the fields below
constexpr int32_t LARGEST_SIDE = 16384;

uint32_t u16_at(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

uint32_t u32_at(const uint8_t* p)
{
    // The top byte is widened first: as an int, 0x80 or more shifted by 24 would reach the sign
    // bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

cairo_surface_t* skin_surface_create(const uint8_t* bmp, size_t size)
{
    if (size < FILE_HEADER_BYTES + INFO_HEADER_BYTES || bmp[0] != 'B' || bmp[1] != 'M')
        return nullptr;
    const uint8_t* info = bmp + FILE_HEADER_BYTES;
    uint32_t pixel_offset = u32_at(bmp + 10);
    uint32_t info_bytes = u32_at(info);
    int32_t width = static_cast<int32_t>(u32_at(info + 4));
    int32_t height = static_cast<int32_t>(u32_at(info + 8)); // positive: bottom-up
    uint32_t planes = u16_at(info + 12);
    uint32_t bits_per_pixel = u16_at(info + 14);
    uint32_t compression = u32_at(info + 16);
    uint32_t palette_count = u32_at(info + 32);
    // Zero stands for the full palette of 8-bit pixels.
    if (palette_count == 0)
        palette_count = 256;
    bool bottom_up = height > 0;
    // A height of -200 means 200 rows stored top-down.
    int32_t rows = bottom_up ? height : -height;
    if (info_bytes < INFO_HEADER_BYTES || planes != 1 || bits_per_pixel != 8 || compression != 0 ||
        palette_count > 256 || width <= 0 || width > LARGEST_SIDE || rows <= 0 || rows > LARGEST_SIDE)
        return nullptr;
    uint64_t palette_offset = FILE_HEADER_BYTES + static_cast<uint64_t>(info_bytes);
    // A width of 5 takes 8 bytes a row.
    uint64_t row_bytes = (static_cast<uint64_t>(width) + 3) & ~3ull; // rows are padded to 4 bytes
    // Summed in 64 bits, so large offsets from the file can't wrap round and pass.
    if (palette_offset + 4ull * palette_count > size ||
        static_cast<uint64_t>(pixel_offset) + row_bytes * rows > size)
        return nullptr;

    // Palette entries are blue, green, red, reserved.
    uint32_t palette[256];
    for (uint32_t i = 0; i < palette_count; ++i) {
        const uint8_t* entry = bmp + palette_offset + 4 * i;
        // Entry bytes 10, 20, 30 (hex) become 0x302010.
        palette[i] = static_cast<uint32_t>(entry[2]) << 16 | entry[1] << 8 | entry[0];
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not null, hence the status test.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < rows; ++y) {
        // With 200 rows bottom-up, y 0 reads stored row 199.
        const uint8_t* source = bmp + pixel_offset + row_bytes * (bottom_up ? rows - 1 - y : y);
        uint32_t* target = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * y);
        for (int32_t x = 0; x < width; ++x) {
            // Palette places from palette_count on were never filled, so such a pixel rejects the
            // picture.
            if (source[x] >= palette_count) {
                cairo_surface_destroy(surface);
                return nullptr;
            }
            target[x] = palette[source[x]];
        }
    }
    // Cairo has to be told of pixels written behind its back.
    cairo_surface_mark_dirty(surface);
    return surface;
}
