// make_skin OUT.bmp: draws the desktop player's skin, a light greyscale picture of a
// 28-pin chip in a dual in-line package, and writes it as the BMP that is committed
// as resources/skin.bmp.
//
// The picture is 379 x 212 pixels, 8 bits per pixel with a 256-entry grey palette
// (entry i is red = green = blue = i), uncompressed and stored bottom-up. Every
// pixel is one of the twelve grey levels 164, 172, ..., 252, so the black text the
// player paints over it stays readable. The player uses only its top-left 300 x 200.
// Shading between two levels is an ordered (4 x 4 Bayer) dither, so the output is
// the same on every machine.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int SKIN_WIDTH = 379;
constexpr int SKIN_HEIGHT = 212;
constexpr int LEVEL_COUNT = 12; // grey = 164 + 8 * level, level 0..11

// The chip body and its pins, in picture coordinates (y grows downwards).
constexpr int BODY_LEFT = 20;
constexpr int BODY_RIGHT = 360; // exclusive
constexpr int BODY_TOP = 66;
constexpr int BODY_BOTTOM = 146; // exclusive
constexpr int PIN_COUNT = 14;    // per side
constexpr int PIN_PITCH = 24;    // 2.54 mm at this scale
constexpr int PIN_FIRST_X = BODY_LEFT + 14;
constexpr int PIN_LENGTH = 18;
constexpr int PIN_WIDTH = 10;
constexpr int SHOULDER_WIDTH = 14;
constexpr int SHOULDER_LENGTH = 5;
constexpr int SHADOW_OFFSET = 5;

struct Picture {
    uint8_t level[SKIN_HEIGHT][SKIN_WIDTH]; // 0..11
};

uint8_t grey_of(int level)
{
    return static_cast<uint8_t>(164 + 8 * level);
}

// Shade value in levels (fractional): the dither picks the level below or above.
int level_dither(double shade, int x, int y)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int base = static_cast<int>(std::floor(shade));
    double fraction = shade - base;
    if (fraction * 16.0 > bayer[y & 3][x & 3] + 0.5)
        base += 1;
    if (base < 0)
        base = 0;
    if (base > LEVEL_COUNT - 1)
        base = LEVEL_COUNT - 1;
    return base;
}

void rect_fill(Picture* picture, int x0, int y0, int x1, int y1, int level)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && x < SKIN_WIDTH && y >= 0 && y < SKIN_HEIGHT)
                picture->level[y][x] = static_cast<uint8_t>(level);
}

bool in_body(int x, int y)
{
    return x >= BODY_LEFT && x < BODY_RIGHT && y >= BODY_TOP && y < BODY_BOTTOM;
}

void background_draw(Picture* picture)
{
    // A plain light top where the labels sit, falling off gently towards the bottom
    // like a desk lamp's light: level 11 (252) down to about level 9 (236).
    for (int y = 0; y < SKIN_HEIGHT; ++y)
        for (int x = 0; x < SKIN_WIDTH; ++x) {
            double shade = 11.0;
            if (y > 150)
                shade -= (y - 150) * 2.0 / (SKIN_HEIGHT - 150);
            picture->level[y][x] = static_cast<uint8_t>(level_dither(shade, x, y));
        }
}

// One leg: a shoulder next to the body, then the narrower lead, lit from the left.
void pin_draw(Picture* picture, int centre_x, bool top, int dx, int dy, bool shadow)
{
    for (int i = 0; i < PIN_LENGTH; ++i) {
        int y = top ? BODY_TOP - 1 - i : BODY_BOTTOM + i;
        int width = i < SHOULDER_LENGTH ? SHOULDER_WIDTH : PIN_WIDTH;
        int x0 = centre_x - width / 2;
        for (int j = 0; j < width; ++j) {
            int level = 9; // 236, bright tin
            if (j == 0)
                level = 11;
            else if (j >= width - 2)
                level = 6;
            else if (j == 1 || j == 2)
                level = 10;
            if (i == PIN_LENGTH - 1)
                level = 7; // the cut end catches less light
            if (shadow)
                level = 8;
            rect_fill(picture, x0 + j + dx, y + dy, x0 + j + dx + 1, y + dy + 1, level);
        }
    }
}

void pins_draw(Picture* picture, bool shadow)
{
    int d = shadow ? SHADOW_OFFSET : 0;
    for (int n = 0; n < PIN_COUNT; ++n) {
        int centre_x = PIN_FIRST_X + n * PIN_PITCH;
        pin_draw(picture, centre_x, true, d, d, shadow);
        pin_draw(picture, centre_x, false, d, d, shadow);
    }
}

void body_draw(Picture* picture)
{
    // Shadow first, on the background only.
    rect_fill(picture, BODY_LEFT + SHADOW_OFFSET, BODY_TOP + SHADOW_OFFSET, BODY_RIGHT + SHADOW_OFFSET,
              BODY_BOTTOM + SHADOW_OFFSET, 8);
    pins_draw(picture, true);

    // Moulded plastic: a soft gradient from level 4 (196) at the top to 2 (180).
    for (int y = BODY_TOP; y < BODY_BOTTOM; ++y)
        for (int x = BODY_LEFT; x < BODY_RIGHT; ++x) {
            double t = static_cast<double>(y - BODY_TOP) / (BODY_BOTTOM - BODY_TOP - 1);
            picture->level[y][x] = static_cast<uint8_t>(level_dither(4.2 - 2.2 * t, x, y));
        }
    // Bevels: lit top edge, dark bottom edge, medium ends.
    rect_fill(picture, BODY_LEFT, BODY_TOP, BODY_RIGHT, BODY_TOP + 2, 6);
    rect_fill(picture, BODY_LEFT, BODY_BOTTOM - 2, BODY_RIGHT, BODY_BOTTOM, 0);
    rect_fill(picture, BODY_LEFT, BODY_TOP + 2, BODY_LEFT + 2, BODY_BOTTOM - 2, 5);
    rect_fill(picture, BODY_RIGHT - 2, BODY_TOP + 2, BODY_RIGHT, BODY_BOTTOM - 2, 1);

    // The orientation notch: a half disc cut into the left end, darker inside, with
    // a lit rim on its lower half where the moulding faces the light.
    int notch_y = (BODY_TOP + BODY_BOTTOM) / 2;
    for (int y = notch_y - 14; y <= notch_y + 14; ++y)
        for (int x = BODY_LEFT; x <= BODY_LEFT + 14; ++x) {
            double r = std::hypot(x - BODY_LEFT, y - notch_y);
            if (!in_body(x, y))
                continue;
            if (r < 11.5)
                picture->level[y][x] = 0;
            else if (r < 13.5)
                picture->level[y][x] = y > notch_y ? 6 : 1;
        }

    // The pin-1 dimple near the lower left corner.
    int dimple_x = BODY_LEFT + 24;
    int dimple_y = BODY_BOTTOM - 17;
    for (int y = dimple_y - 7; y <= dimple_y + 7; ++y)
        for (int x = dimple_x - 7; x <= dimple_x + 7; ++x) {
            double r = std::hypot(x - dimple_x, y - dimple_y);
            if (r < 5.5)
                picture->level[y][x] = static_cast<uint8_t>(x + y < dimple_x + dimple_y ? 0 : 1);
            else if (r < 6.5)
                picture->level[y][x] = static_cast<uint8_t>(x + y < dimple_x + dimple_y ? 1 : 5);
        }
}

// A 5 x 7 stencil for the few characters of the marking, one row per byte, bit 4
// the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};

const Glyph marking_font[] = {
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

// Printed lettering, slightly lighter than the plastic; scale pixels per stencil dot.
void marking_draw(Picture* picture, const char* text, int x, int y, int scale)
{
    for (; *text; ++text, x += 6 * scale) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : marking_font)
            if (g.c == *text)
                glyph = &g;
        if (!glyph)
            continue; // a space
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph->rows[row] & (0x10 >> col))
                    rect_fill(picture, x + col * scale, y + row * scale, x + (col + 1) * scale,
                              y + (row + 1) * scale, 7);
    }
}

void picture_draw(Picture* picture)
{
    background_draw(picture);
    body_draw(picture);
    pins_draw(picture, false);
    marking_draw(picture, "TARNWELL", 120, 84, 2);
    marking_draw(picture, "ZS-28 0202", 124, 108, 1);
}

void put_u16(std::vector<uint8_t>* out, uint32_t value)
{
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>* out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// File header (14 bytes), info header (40 bytes), 256 palette entries of blue,
// green, red, 0, then the rows from the bottom one up, each padded to 4 bytes.
std::vector<uint8_t> picture_bmp(const Picture* picture)
{
    const uint32_t row_bytes = (SKIN_WIDTH + 3) & ~3u;
    const uint32_t pixel_offset = 14 + 40 + 256 * 4;
    const uint32_t pixel_bytes = row_bytes * SKIN_HEIGHT;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put_u32(&out, pixel_offset + pixel_bytes);
    put_u32(&out, 0); // two reserved words
    put_u32(&out, pixel_offset);
    put_u32(&out, 40);
    put_u32(&out, SKIN_WIDTH);
    put_u32(&out, SKIN_HEIGHT); // positive: bottom-up
    put_u16(&out, 1);           // planes
    put_u16(&out, 8);           // bits per pixel
    put_u32(&out, 0);           // uncompressed
    put_u32(&out, pixel_bytes);
    put_u32(&out, 2835); // 72 dpi in pixels per metre
    put_u32(&out, 2835);
    put_u32(&out, 256); // palette entries used
    put_u32(&out, 0);   // all entries important
    for (uint32_t i = 0; i < 256; ++i)
        put_u32(&out, i | i << 8 | i << 16);
    for (int y = SKIN_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < SKIN_WIDTH; ++x)
            out.push_back(grey_of(picture->level[y][x]));
        for (uint32_t pad = SKIN_WIDTH; pad < row_bytes; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skin OUT.bmp\n");
        return 2;
    }
    static Picture picture;
    picture_draw(&picture);
    std::vector<uint8_t> bmp = picture_bmp(&picture);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "make_skin: cannot create %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    bool written = std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
    if (std::fclose(file) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "make_skin: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
