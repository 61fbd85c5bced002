// display_time_reference OUT.png TEXT: paints the desktop player's display as a
// playing tune shows it, with TEXT as its elapsed text ("Time elapsed: 00:15"),
// through the player's own paint, and writes the picture as a PNG. The desktop
// tests compare the window's time rows with it, to read the time the window shows.
#include "desktop/display.h"
#include "desktop/skin.h"
#include "resources/skin.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: display_time_reference OUT.png TEXT\n");
        return 2;
    }
    cairo_surface_t* skin = skin_surface_create(skin_bmp, skin_bmp_size);
    if (!skin) {
        std::fprintf(stderr, "display_time_reference: the skin cannot be decoded\n");
        return 1;
    }
    cairo_surface_t* surface = display_surface_create();
    PangoFontDescription* font = display_font_create();
    DisplayCache cache{};
    const DisplayLines lines; // the strings' rows are not compared
    display_paint(&cache, surface, skin, font, &lines, argv[2]);
    const cairo_status_t written = cairo_surface_write_to_png(surface, argv[1]);
    display_cache_release(&cache);
    pango_font_description_free(font);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(skin);
    if (written != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "display_time_reference: %s: %s\n", argv[1], cairo_status_to_string(written));
        return 1;
    }
    return 0;
}
