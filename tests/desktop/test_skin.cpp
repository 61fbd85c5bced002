// The skin: the built-in BMP as committed, and the decoder that turns a paletted
// BMP into a surface.
#include "desktop/skin.h"
#include "resources/skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Reads a little-endian value byte by byte, so p needs no alignment. The top byte is widened to
// unsigned first, since shifting 0x80 or more by 24 would not fit a signed int.
uint32_t u32_at(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Steps by the stride, which is in bytes and may exceed 4 * width. The mask drops the top byte,
// leaving 0xRRGGBB.
uint32_t pixel(cairo_surface_t* surface, int x, int y)
{
    const uint8_t* row = cairo_image_surface_get_data(surface) +
                         static_cast<size_t>(cairo_image_surface_get_stride(surface)) * y;
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

TEST(Skin, BuiltInPictureIsTheDescribedBitmap)
{
    // 1078 is 14 + 40 + 256 * 4, the two headers and a full palette. Checking it first keeps the
    // reads below inside the data.
    ASSERT_GT(skin_bmp_size, 1078u);
    EXPECT_EQ(skin_bmp[0], 'B');
    EXPECT_EQ(skin_bmp[1], 'M');
    const uint8_t* info = skin_bmp + 14;
    EXPECT_EQ(u32_at(info + 4), 379u);
    EXPECT_EQ(static_cast<int32_t>(u32_at(info + 8)), 212); // positive: bottom-up
    EXPECT_EQ(info[14], 8);                                 // bits per pixel
    EXPECT_EQ(u32_at(info + 16), 0u);                       // uncompressed
    // The info header begins with its own size, and the palette follows directly after it.
    const uint8_t* palette = info + u32_at(info);
    // Entry i is the grey of level i, for example 0xC8C8C8 for 200, so a pixel's index is also its
    // brightness.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(u32_at(palette + 4 * i), i | i << 8 | i << 16) << "palette entry " << i;

    cairo_surface_t* skin = skin_surface_create(skin_bmp, skin_bmp_size);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(skin), SKIN_WIDTH);
    EXPECT_EQ(cairo_image_surface_get_height(skin), SKIN_HEIGHT);
    std::set<uint32_t> greys;
    for (int y = 0; y < SKIN_HEIGHT; ++y)
        for (int x = 0; x < SKIN_WIDTH; ++x) {
            uint32_t p = pixel(skin, x, y);
            uint32_t g = p & 0xFF;
            ASSERT_EQ(p, g << 16 | g << 8 | g) << "grey at " << x << "," << y;
            // Allows the twelve levels 164, 172 and so on to 252. The lower bound is tested first
            // because g is unsigned and the subtraction would wrap.
            ASSERT_TRUE(g >= 164 && g <= 252 && (g - 164) % 8 == 0) << "level " << g;
            greys.insert(g);
        }
    EXPECT_GE(greys.size(), 6u); // a picture, not a flat fill
    cairo_surface_destroy(skin);
}

// A 3 x 2 BMP with a 4-entry palette: rows padded to 4 bytes; stored bottom row
// first when height is positive.
std::vector<uint8_t> tiny_bmp(int32_t height)
{
    // 78 bytes: file header, info header, four palette entries of 4 bytes and two padded rows.
    // Fields not set below stay 0, among them the compression at 30.
    std::vector<uint8_t> b(14 + 40 + 16 + 8, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 14 + 40 + 16);
    put32(14, 40);
    put32(18, 3);
    // A height of -2 is stored as 0xFFFFFFFE, which reads back as -2 and means top row first.
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 8;
    put32(46, 4);
    const uint32_t colours[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}; // as blue, green, red, 0
    for (int i = 0; i < 4; ++i)
        put32(54 + 4 * i, colours[i]);
    // The fourth value in each row is padding, as the picture is 3 pixels wide.
    const uint8_t rows[2][4] = {{1, 2, 3, 0}, {3, 0, 1, 0}}; // first stored, second stored
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 4; ++x)
            b[70 + 4 * r + x] = rows[r][x];
    return b;
}

TEST(Skin, DecoderPlacesRowsAndColours)
{
    // Palette entries are blue, green, red: entry 1 (0x0000FF) is blue.
    for (int32_t height : {2, -2}) {
        std::vector<uint8_t> bmp = tiny_bmp(height);
        cairo_surface_t* s = skin_surface_create(bmp.data(), bmp.size());
        ASSERT_NE(s, nullptr);
        int first_stored_row = height > 0 ? 1 : 0; // bottom-up: the first stored row is the bottom one
        EXPECT_EQ(pixel(s, 0, first_stored_row), 0x0000FFu);
        EXPECT_EQ(pixel(s, 1, first_stored_row), 0x00FF00u);
        EXPECT_EQ(pixel(s, 2, first_stored_row), 0xFF0000u);
        // The second stored row begins 3, 0: red, then black.
        EXPECT_EQ(pixel(s, 0, 1 - first_stored_row), 0xFF0000u);
        EXPECT_EQ(pixel(s, 1, 1 - first_stored_row), 0x000000u);
        cairo_surface_destroy(s);
    }
}

TEST(Skin, DecoderRefusesWhatItCannotShow)
{
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size_cut;
    };
    // Each case changes one byte of a valid file or shortens it; writing 'B' at 0 changes nothing,
    // so there the cut alone counts. Byte 71 is a pixel, and 4 is one past the last palette entry.
    // Cutting 1 byte removes only padding, which must still be refused; cutting 40 leaves 38
    // bytes, less than the headers' 54.
    const Case cases[] = {
        {"not BM", 0, 'X', 0},
        {"24 bits per pixel", 28, 24, 0},
        {"compressed", 30, 1, 0},
        {"two planes", 26, 2, 0},
        {"zero width", 18, 0, 0},
        {"pixel index beyond the palette", 71, 4, 0},
        {"pixels cut short", 0, 'B', 1},
        {"header cut short", 0, 'B', 40},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bmp = tiny_bmp(2);
        bmp[c.at] = c.value;
        bmp.resize(bmp.size() - c.size_cut);
        EXPECT_EQ(skin_surface_create(bmp.data(), bmp.size()), nullptr) << c.what;
    }
}

} // namespace
