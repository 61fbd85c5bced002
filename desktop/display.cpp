#include "desktop/display.h"

#include "player/elapsed_time.h"
#include "lib/tune/tune_text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Label {
    int x, y;
    const char* text;
};

const Label labels[] = {
    {0, 0, "Title"}, {0, 20, "Composer"}, {0, 40, "Copyright"},
    {80, 0, ":"},    {80, 20, ":"},       {80, 40, ":"},
    {0, 100, "Time elapsed:"},
};

constexpr int STRING_X = 90;
constexpr int TITLE_Y = 0;
constexpr int COMPOSER_Y = 20;
constexpr int COPYRIGHT_Y = 40;
constexpr int ELAPSED_Y = DISPLAY_TIME_Y;

// Characters that take no room of their own: combining marks, format characters
// (zero-width space, joiners, direction marks), the Hangul vowel and final jamo
// that join the syllable before them, and the soft hyphen, which shows only where
// a line breaks, and one line never does.
bool zero_width(gunichar c)
{
    return c == 0x00AD || g_unichar_iszerowidth(c);
}

// Adds one character (UTF-8 bytes, code point c) to the line unless the line is
// full; false once it is. A long run of zero-width characters keeps its first
// DISPLAY_LINE_MAX_ZERO_WIDTH_RUN.
struct LineCut {
    std::string text;
    size_t advancing;
    size_t zero_width_run;
};

bool line_cut_add(LineCut* cut, std::string_view character, gunichar c)
{
    if (zero_width(c)) {
        if (cut->zero_width_run < DISPLAY_LINE_MAX_ZERO_WIDTH_RUN)
            cut->text.append(character);
        ++cut->zero_width_run;
        return true;
    }
    if (cut->advancing == DISPLAY_LINE_MAX_ADVANCING)
        return false;
    cut->text.append(character);
    ++cut->advancing;
    cut->zero_width_run = 0;
    return true;
}

// One string's text for the display: by the rule of tune_text_to_utf8 on the whole
// string, but converted only as far as its characters can reach the edge.
std::string line_text(const char* bytes)
{
    std::string_view whole(bytes);
    LineCut cut{};
    if (tune_text_is_utf8(whole)) {
        for (const char* p = whole.data(); *p;) {
            const char* next = g_utf8_next_char(p);
            if (!line_cut_add(&cut, std::string_view(p, size_t(next - p)), g_utf8_get_char(p)))
                break;
            p = next;
        }
        return cut.text;
    }
    // Read as Windows-1252, byte by byte, as the whole string is: one byte alone is
    // either ASCII or never valid UTF-8, so the rule reads it the same way.
    for (char byte : whole) {
        std::string character = tune_text_to_utf8(std::string_view(&byte, 1));
        if (!line_cut_add(&cut, character, g_utf8_get_char(character.c_str())))
            break;
    }
    return cut.text;
}

// Draws text (UTF-8) with its top-left corner at (x, y): first the text's cell box
// in opaque white, then the glyphs in black.
void text_out(cairo_t* cr, PangoLayout* layout, int x, int y, std::string_view text)
{
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x + logical.x, y + logical.y, logical.width, logical.height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

PangoLayout* layout_create(cairo_t* cr, const PangoFontDescription* font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font);
    // One line whatever the bytes: a line break is drawn as a glyph, never wraps.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

} // namespace

void display_lines_prepare(DisplayLines* lines, const TuneInfo* tune)
{
    lines->title = line_text(tune->title);
    lines->composer = line_text(tune->composer);
    lines->copyright = line_text(tune->copyright);
}

void display_lines_song_add(DisplayLines* lines, unsigned song, unsigned songs)
{
    if (songs)
        lines->title += " (" + std::to_string(song) + "/" + std::to_string(songs) + ")";
}

PangoFontDescription* display_font_create()
{
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, DISPLAY_FONT_FAMILY);
    pango_font_description_set_absolute_size(font, DISPLAY_FONT_PIXELS * PANGO_SCALE);
    return font;
}

int display_time_bottom(const PangoFontDescription* font)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    PangoLayout* layout = layout_create(cr, font);
    // Laid out on a line of their own, the characters sit on the same baseline as
    // in the whole text: the line's height is the font's.
    pango_layout_set_text(layout, "0123456789:", -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ELAPSED_Y + ink.y + ink.height;
}

cairo_surface_t* display_surface_create()
{
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, DISPLAY_WIDTH, DISPLAY_HEIGHT);
}

void display_cache_forget(DisplayCache* cache)
{
    cache->base_valid = false;
}

void display_cache_release(DisplayCache* cache)
{
    if (cache->layout)
        g_object_unref(cache->layout);
    if (cache->cr)
        cairo_destroy(cache->cr);
    if (cache->base)
        cairo_surface_destroy(cache->base);
    *cache = DisplayCache{};
}

namespace {

// The picture up to the elapsed text, into the cache's base surface.
void base_build(DisplayCache* cache, const PangoFontDescription* font, const DisplayLines* lines)
{
    if (!cache->base)
        cache->base = display_surface_create();
    cairo_t* cr = cairo_create(cache->base);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT);
    cairo_fill(cr);

    PangoLayout* layout = layout_create(cr, font);
    for (const Label& label : labels)
        text_out(cr, layout, label.x, label.y, label.text);
    if (lines) {
        text_out(cr, layout, STRING_X, TITLE_Y, lines->title);
        text_out(cr, layout, STRING_X, COMPOSER_Y, lines->composer);
        text_out(cr, layout, STRING_X, COPYRIGHT_Y, lines->copyright);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(cache->base);
    cache->base_font = font;
    cache->base_lines = lines;
    cache->base_valid = true;
}

// The context on surface and the elapsed text's layout, made again only for
// another surface or another font.
void target_prepare(DisplayCache* cache, cairo_surface_t* surface, const PangoFontDescription* font)
{
    if (cache->cr && cache->target == surface && cache->layout_font == font)
        return;
    if (cache->layout)
        g_object_unref(cache->layout);
    if (cache->cr)
        cairo_destroy(cache->cr);
    cache->target = surface;
    cache->layout_font = font;
    cache->cr = cairo_create(surface);
    cairo_set_antialias(cache->cr, CAIRO_ANTIALIAS_NONE);
    cache->layout = layout_create(cache->cr, font);
}

} // namespace

namespace {

// surface &= skin over rows top .. bottom - 1 (within what both surfaces cover).
void skin_and_rows(cairo_surface_t* surface, cairo_surface_t* skin, int top, int bottom)
{
    cairo_surface_flush(surface);
    cairo_surface_flush(skin);
    int width = std::min({DISPLAY_WIDTH, cairo_image_surface_get_width(surface),
                          cairo_image_surface_get_width(skin)});
    int height = std::min({bottom, cairo_image_surface_get_height(surface),
                           cairo_image_surface_get_height(skin)});
    uint8_t* target = cairo_image_surface_get_data(surface);
    const uint8_t* source = cairo_image_surface_get_data(skin);
    int target_stride = cairo_image_surface_get_stride(surface);
    int source_stride = cairo_image_surface_get_stride(skin);
    for (int y = std::max(top, 0); y < height; ++y) {
        auto* t = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(target_stride) * y);
        auto* s = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(source_stride) * y);
        for (int x = 0; x < width; ++x)
            t[x] &= s[x];
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace

void display_paint(DisplayCache* cache, cairo_surface_t* surface, cairo_surface_t* skin,
                   const PangoFontDescription* font, const DisplayLines* lines, const char* elapsed_text)
{
    display_paint_rows(cache, surface, skin, font, lines, elapsed_text, 0, DISPLAY_HEIGHT);
}

void display_paint_rows(DisplayCache* cache, cairo_surface_t* surface, cairo_surface_t* skin,
                        const PangoFontDescription* font, const DisplayLines* lines, const char* elapsed_text,
                        int y, int height)
{
    const int top = std::max(y, 0);
    const int bottom = std::min(y + height, DISPLAY_HEIGHT);
    if (top >= bottom)
        return;
    if (!cache->base_valid || cache->base_font != font || cache->base_lines != lines)
        base_build(cache, font, lines);
    target_prepare(cache, surface, font);
    cairo_t* cr = cache->cr;
    cairo_save(cr);
    cairo_rectangle(cr, 0, top, DISPLAY_WIDTH, bottom - top);
    cairo_clip(cr);
    // The base as it is (SOURCE: an exact copy of every pixel), then the time over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, cache->base, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (lines && top < ELAPSED_Y + DISPLAY_TIME_HEIGHT && bottom > ELAPSED_Y)
        text_out(cr, cache->layout, 0, ELAPSED_Y,
                 std::string_view(elapsed_text, strnlen(elapsed_text, ELAPSED_TEXT_LENGTH)));
    cairo_restore(cr);
    cairo_surface_flush(surface);

    skin_and_rows(surface, skin, top, bottom);
}

void display_skin_and(cairo_surface_t* surface, cairo_surface_t* skin)
{
    skin_and_rows(surface, skin, 0, DISPLAY_HEIGHT);
}
