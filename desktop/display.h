// The display: the picture behind the buttons, painted whole into an off-screen
// 300 x 200 surface and then copied to the window.
//
// Paint order: white fill; the labels and colons in the display's font, black text on
// an opaque white box; with a tune shown, its three strings and the elapsed text
// over the "Time elapsed:" label; then the skin combined into the surface by a
// per-pixel AND of the colour bytes, so white becomes the skin and black stays
// black. Text is drawn without anti-aliasing, like a bitmap system font: every text
// pixel is pure black or pure white before the AND. Strings are drawn on one line
// and cut at the surface's edge.
#pragma once

#include "lib/engine/engine.h"

#include <cairo.h>
#include <pango/pango.h>

#include <string>

constexpr int DISPLAY_WIDTH = 300;
constexpr int DISPLAY_HEIGHT = 200;

// The display's font, and the buttons': "Sans" at a fixed size in pixels, whatever
// the desktop's font and resolution, because the picture's positions are fixed
// (the colons at x = 80, the buttons 60 x 30). 40/3 pixels is 10 points at 96 dpi.
constexpr double DISPLAY_FONT_PIXELS = 40.0 / 3.0;
constexpr const char* DISPLAY_FONT_FAMILY = "Sans";

// The rows of the display that the elapsed text covers, y = 100 and one line of
// the font (about 16 pixels) below it; the buttons start at y = 120. While playing,
// nothing else in the picture changes from second to second.
constexpr int DISPLAY_TIME_Y = 100;
constexpr int DISPLAY_TIME_HEIGHT = 20;

// A new description of that font; the caller frees it.
PangoFontDescription* display_font_create();

// The row just below the lowest one in which two paints of different elapsed
// texts can differ, in font. Before the skin, the time's rows are white but for
// the glyphs' ink (each text's box is white on white), "Time elapsed: " is drawn
// the same in every text, and only the digits and the colon between them change:
// their ink, at DISPLAY_TIME_Y, ends above this row. From there down the time's
// rows hold the same pixels whatever the time (the descender of the "p" among them).
int display_time_bottom(const PangoFontDescription* font);

// A new DISPLAY_WIDTH x DISPLAY_HEIGHT RGB24 surface.
cairo_surface_t* display_surface_create();

// How much of one tune string a paint lays out. The strings start at x = 90, so
// 210 pixels of them show, and every character that advances at all takes at
// least a pixel: the first DISPLAY_LINE_MAX_ADVANCING of those reach past the
// edge, with the characters that take no room (combining marks, zero-width
// spaces, joiners) between them, of which a run keeps its first
// DISPLAY_LINE_MAX_ZERO_WIDTH_RUN: marks stacked on one letter move a pixel each
// at least, so deeper ones would stand outside the display. Anything past it lies
// beyond the edge.
constexpr size_t DISPLAY_LINE_MAX_ADVANCING = DISPLAY_WIDTH;
constexpr size_t DISPLAY_LINE_MAX_ZERO_WIDTH_RUN = DISPLAY_HEIGHT;

// A tune's three strings as the display draws them, converted once per shown tune
// rather than at every paint: UTF-8 text by the rule of lib/tune/tune_text.h (valid
// UTF-8 as it is, Windows-1252 otherwise, decided on the whole string), each
// string cut as above, so that no paint costs more for a tune whose strings are
// megabytes.
struct DisplayLines {
    std::string title;
    std::string composer;
    std::string copyright;
};

void display_lines_prepare(DisplayLines* lines, const TuneInfo* tune);

// A .sid tune's song in its title row, after the title: " (2/4)" for song 2 of 4.
// Nothing for songs 0 (a zsid file). The other rows stay as they are.
void display_lines_song_add(DisplayLines* lines, unsigned song, unsigned songs);

// What paints keep from one to the next, so that the once-a-second paint while
// playing lays out only the elapsed text. base is the picture up to the elapsed
// text (white fill, labels, the tune's strings; before the skin), built from
// base_font and base_lines at the first paint that asks for another font or lines,
// or after display_cache_forget; drawing goes through one context on the target
// surface and one layout for the elapsed text. All null until the first paint.
struct DisplayCache {
    cairo_surface_t* base;
    const PangoFontDescription* base_font;
    const DisplayLines* base_lines; // null: the labels only
    bool base_valid;
    cairo_surface_t* target;                 // the surface cr draws on
    const PangoFontDescription* layout_font; // the font layout was made with
    cairo_t* cr;
    PangoLayout* layout;                     // the elapsed text's, made on cr
};

// The lines a cache's base was built from are changed, or the font is: the next
// paint builds the base anew.
void display_cache_forget(DisplayCache* cache);

// Frees what the cache holds and empties it.
void display_cache_release(DisplayCache* cache);

// Paints the whole display into surface, the same picture whatever the cache holds.
// lines null: the labels only. elapsed_text: up to its first 19 characters are
// drawn (fewer if it ends sooner).
void display_paint(DisplayCache* cache, cairo_surface_t* surface, cairo_surface_t* skin,
                   const PangoFontDescription* font, const DisplayLines* lines, const char* elapsed_text);

// The same picture, only its rows y .. y + height - 1 (cut to the display): those
// rows of surface end as display_paint leaves them, the others as they were. A
// paint of the toolkit's damaged rows alone, most often the time's, costs a
// tenth of the whole.
void display_paint_rows(DisplayCache* cache, cairo_surface_t* surface, cairo_surface_t* skin,
                        const PangoFontDescription* font, const DisplayLines* lines, const char* elapsed_text,
                        int y, int height);

// surface &= skin, byte by byte, over the top-left DISPLAY_WIDTH x DISPLAY_HEIGHT
// (or the part of it that both surfaces cover).
void display_skin_and(cairo_surface_t* surface, cairo_surface_t* skin);
