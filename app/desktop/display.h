// The display: the picture behind the buttons, painted whole into an off-screen
// 300 x 200 surface and then copied to the window.
//
// Paint order: white fill; the labels and colons in the default font, black text on
// an opaque white box; with a tune shown, its three strings and the elapsed text
// over the "Time elapsed:" label; then the skin combined into the surface by a
// per-pixel AND of the colour bytes, so white becomes the skin and black stays
// black. Text is drawn without anti-aliasing, like a bitmap system font: every text
// pixel is pure black or pure white before the AND. Strings are drawn on one line
// and cut at the surface's edge.
#pragma once

#include "engine/engine.h"

#include <cairo.h>
#include <pango/pango.h>

constexpr int DISPLAY_WIDTH = 300;
constexpr int DISPLAY_HEIGHT = 200;

// A new DISPLAY_WIDTH x DISPLAY_HEIGHT RGB24 surface.
cairo_surface_t* display_surface_create();

// Paints the whole display into surface. shown_tune null: the labels only.
// elapsed_text: up to its first 19 characters are drawn (fewer if it ends sooner).
// Tune strings are bytes, shown as UTF-8 where they are valid UTF-8 and as
// Windows-1252 otherwise (tune/tune_text.h).
void display_paint(cairo_surface_t* surface, cairo_surface_t* skin, const PangoFontDescription* font,
                   const TuneInfo* shown_tune, const char* elapsed_text);

// surface &= skin, byte by byte, over the top-left DISPLAY_WIDTH x DISPLAY_HEIGHT
// (or the part of it that both surfaces cover).
void display_skin_and(cairo_surface_t* surface, cairo_surface_t* skin);
