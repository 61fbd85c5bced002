// The desktop display's paint: the whole 300 x 200 picture built off screen (white
// fill, labels, the tune's strings and the time, the AND with the skin), as every
// redraw does, and the AND alone.
#include "desktop/display.h"
#include "desktop/skin.h"
#include "resources/skin.h"

#include <benchmark/benchmark.h>

namespace {

struct PaintFixture {
    cairo_surface_t* skin = skin_surface_create(skin_bmp, skin_bmp_size);
    cairo_surface_t* surface = display_surface_create();
    PangoFontDescription* font = display_font_create();
    DisplayCache cache{};
    ~PaintFixture()
    {
        display_cache_release(&cache);
        pango_font_description_free(font);
        cairo_surface_destroy(surface);
        cairo_surface_destroy(skin);
    }
};

void BM_display_paint_playing(benchmark::State& state)
{
    PaintFixture f;
    TuneInfo tune = {"Desktop Test Tune", "Tarnwell developers", "2026 Tarnwell developers"};
    DisplayLines lines;
    display_lines_prepare(&lines, &tune);
    for (auto _ : state)
        display_paint(&f.cache, f.surface, f.skin, f.font, &lines, "Time elapsed: 01:23");
}
BENCHMARK(BM_display_paint_playing)->Unit(benchmark::kMicrosecond);

void BM_display_paint_labels(benchmark::State& state)
{
    PaintFixture f;
    for (auto _ : state)
        display_paint(&f.cache, f.surface, f.skin, f.font, nullptr, "");
}
BENCHMARK(BM_display_paint_labels)->Unit(benchmark::kMicrosecond);

void BM_display_skin_and(benchmark::State& state)
{
    PaintFixture f;
    for (auto _ : state)
        display_skin_and(f.surface, f.skin);
}
BENCHMARK(BM_display_skin_and)->Unit(benchmark::kMicrosecond);

} // namespace
