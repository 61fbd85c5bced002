/*
 * Paints the player's picture into an image surface with Cairo and Pango, then masks it with the
 * skin. display_paint sets up one Pango layout and reuses it for every text, each drawn by
 * text_out on its own white box. Later texts therefore cover earlier ones, and the drawing order
 * matters. The skin comes last, in display_skin_and, which works on the raw pixels instead of
 * through Cairo.
 */
#include "app/desktop/display.h"

#include "app/desktop/elapsed_time.h"
#include "tune/tune_text.h"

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
constexpr int ELAPSED_Y = 100;

// Draws length bytes of text with its top-left corner at (x, y): first the text's
// cell box in opaque white, then the glyphs in black.
void text_out(cairo_t* cr, PangoLayout* layout, int x, int y, const char* text, size_t length)
{
    std::string utf8 = tune_text_to_utf8(std::string_view(text, length));
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    // The logical box is used rather than the ink box: it spans the full line height and the
    // spaces, so it covers a whole older text of the same size or smaller.
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x + logical.x, y + logical.y, logical.width, logical.height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

// The caller owns the layout and must unref it.
PangoLayout* layout_create(cairo_t* cr, const PangoFontDescription* font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey edge pixels would mix with the skin's bits in the AND, so glyphs must be pure black on
    // white.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The context was altered after the layout was made from it; this call makes the layout drop
    // what it computed with the old options.
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font);
    // One line whatever the bytes: a line break is drawn as a glyph, never wraps.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

} // namespace

cairo_surface_t* display_surface_create()
{
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, DISPLAY_WIDTH, DISPLAY_HEIGHT);
}

void display_paint(cairo_surface_t* surface, cairo_surface_t* skin, const PangoFontDescription* font,
                   const TuneInfo* shown_tune, const char* elapsed_text)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // White has all colour bits set, so the AND leaves the skin's own colour wherever nothing is
    // drawn.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT);
    cairo_fill(cr);

    PangoLayout* layout = layout_create(cr, font);
    for (const Label& label : labels)
        text_out(cr, layout, label.x, label.y, label.text, std::strlen(label.text));
    if (shown_tune) {
        text_out(cr, layout, STRING_X, TITLE_Y, shown_tune->title, std::strlen(shown_tune->title));
        text_out(cr, layout, STRING_X, COMPOSER_Y, shown_tune->composer,
                 std::strlen(shown_tune->composer));
        text_out(cr, layout, STRING_X, COPYRIGHT_Y, shown_tune->copyright,
                 std::strlen(shown_tune->copyright));
        // Starts at the same spot as the "Time elapsed:" label, whose pixels its white box
        // replaces. strnlen keeps the read within ELAPSED_TEXT_LENGTH even if no terminator comes
        // before that.
        text_out(cr, layout, 0, ELAPSED_Y, elapsed_text, strnlen(elapsed_text, ELAPSED_TEXT_LENGTH));
    }
    g_object_unref(layout);
    cairo_destroy(cr);

    display_skin_and(surface, skin);
}

void display_skin_and(cairo_surface_t* surface, cairo_surface_t* skin)
{
    // Cairo may hold drawing back, so both surfaces are flushed before their memory is touched
    // directly.
    cairo_surface_flush(surface);
    cairo_surface_flush(skin);
    int width = std::min({DISPLAY_WIDTH, cairo_image_surface_get_width(surface),
                          cairo_image_surface_get_width(skin)});
    int height = std::min({DISPLAY_HEIGHT, cairo_image_surface_get_height(surface),
                           cairo_image_surface_get_height(skin)});
    uint8_t* target = cairo_image_surface_get_data(surface);
    const uint8_t* source = cairo_image_surface_get_data(skin);
    int target_stride = cairo_image_surface_get_stride(surface);
    int source_stride = cairo_image_surface_get_stride(skin);
    for (int y = 0; y < height; ++y) {
        // Strides count bytes and may include padding, so the row is found on the byte pointer
        // before the cast to 32-bit pixels. For a pixel, 0xFFFFFF & 0x336699 gives 0x336699, and
        // 0x000000 stays black.
        auto* t = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(target_stride) * y);
        auto* s = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(source_stride) * y);
        for (int x = 0; x < width; ++x)
            t[x] &= s[x];
    }
    // Tells Cairo that the pixels changed behind its back, so that it discards anything cached
    // from them.
    cairo_surface_mark_dirty(surface);
}
