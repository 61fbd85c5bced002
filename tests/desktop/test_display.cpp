// The display's paint on the off-screen surface: labels only without a tune; the
// tune's strings and the elapsed time with one; empty and long strings; the AND
// with the skin.
#include "desktop/display.h"
#include "desktop/skin.h"
#include "resources/skin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Fontconfig keeps its font patterns in caches that it never frees, and
// LeakSanitizer counts them at exit. They are not ours: leave them out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {


struct Painted {
    cairo_surface_t* surface;
    ~Painted() { cairo_surface_destroy(surface); }
    uint32_t at(int x, int y) const
    {
        cairo_surface_flush(surface);
        const uint8_t* row = cairo_image_surface_get_data(surface) +
                             static_cast<size_t>(cairo_image_surface_get_stride(surface)) * y;
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // Black pixels in [x0, x1) x [y0, y1).
    int black_in(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += at(x, y) == 0;
        return count;
    }
    int rightmost_black(int y0, int y1) const
    {
        int right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < DISPLAY_WIDTH; ++x)
                if (at(x, y) == 0 && x > right)
                    right = x;
        return right;
    }
    bool same_in(const Painted& other, int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) != other.at(x, y))
                    return false;
        return true;
    }
};

// A skin of one grey everywhere, or (grey < 0) the levels 164..252 in a pattern.
cairo_surface_t* skin_make(int grey)
{
    cairo_surface_t* skin = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 379, 212);
    uint8_t* data = cairo_image_surface_get_data(skin);
    int stride = cairo_image_surface_get_stride(skin);
    for (int y = 0; y < 212; ++y)
        for (int x = 0; x < 379; ++x) {
            uint32_t g = grey >= 0 ? grey : 164 + 8 * ((x / 3 + y) % 12);
            reinterpret_cast<uint32_t*>(data + stride * y)[x] = g << 16 | g << 8 | g;
        }
    cairo_surface_mark_dirty(skin);
    return skin;
}

Painted paint(const TuneInfo* tune, const char* elapsed, int skin_grey = 255)
{
    cairo_surface_t* skin = skin_make(skin_grey);
    PangoFontDescription* font = display_font_create();
    cairo_surface_t* surface = display_surface_create();
    DisplayLines lines;
    if (tune)
        display_lines_prepare(&lines, tune);
    DisplayCache cache{};
    display_paint(&cache, surface, skin, font, tune ? &lines : nullptr, elapsed);
    display_cache_release(&cache);
    pango_font_description_free(font);
    cairo_surface_destroy(skin);
    return {surface};
}

// Rows of the display's lines: each line's text lies within 20 pixels of its y.
constexpr int TITLE_ROWS[2] = {0, 20};
constexpr int COMPOSER_ROWS[2] = {20, 40};
constexpr int COPYRIGHT_ROWS[2] = {40, 60};
constexpr int TIME_ROWS[2] = {100, 120};

const char* const TIME = "Time elapsed: 12:34";

TEST(Display, WithoutATuneOnlyTheLabelsAndColons)
{
    Painted labels = paint(nullptr, TIME);
    for (const int* rows : {TITLE_ROWS, COMPOSER_ROWS, COPYRIGHT_ROWS}) {
        EXPECT_GT(labels.black_in(0, rows[0], 78, rows[1]), 20) << "label at y " << rows[0];
        EXPECT_GT(labels.black_in(80, rows[0], 88, rows[1]), 0) << "colon at y " << rows[0];
        EXPECT_EQ(labels.black_in(90, rows[0], DISPLAY_WIDTH, rows[1]), 0) << "no string at y " << rows[0];
    }
    EXPECT_GT(labels.black_in(0, TIME_ROWS[0], DISPLAY_WIDTH, TIME_ROWS[1]), 50);
    // Nothing between the lines or below the time; the elapsed text is not drawn.
    EXPECT_EQ(labels.black_in(0, 60, DISPLAY_WIDTH, 100), 0);
    EXPECT_EQ(labels.black_in(0, 120, DISPLAY_WIDTH, DISPLAY_HEIGHT), 0);
    int label_right = labels.rightmost_black(TIME_ROWS[0], TIME_ROWS[1]);
    EXPECT_GT(label_right, 40);
    EXPECT_LT(label_right, 150);
}

TEST(Display, WithATuneItsStringsAndTheTimeOverTheLabel)
{
    TuneInfo tune = {"Spring", "A. Composer", "2024 Tarnwell"};
    Painted labels = paint(nullptr, TIME);
    Painted playing = paint(&tune, TIME);
    for (const int* rows : {TITLE_ROWS, COMPOSER_ROWS, COPYRIGHT_ROWS}) {
        EXPECT_GT(playing.black_in(90, rows[0], DISPLAY_WIDTH, rows[1]), 20) << "string at y " << rows[0];
        EXPECT_TRUE(playing.same_in(labels, 0, rows[0], 90, rows[1])) << "label and colon at y " << rows[0];
    }
    // The time repeats the label's 13 characters in the same place and goes on past it.
    int label_right = labels.rightmost_black(TIME_ROWS[0], TIME_ROWS[1]);
    EXPECT_TRUE(playing.same_in(labels, 0, TIME_ROWS[0], label_right + 1, TIME_ROWS[1]));
    EXPECT_GT(playing.rightmost_black(TIME_ROWS[0], TIME_ROWS[1]), label_right + 20);
    EXPECT_EQ(playing.black_in(0, 60, DISPLAY_WIDTH, 100), 0);

    // Different times give different pictures, only in the time's row.
    Painted later = paint(&tune, "Time elapsed: 12:35");
    EXPECT_FALSE(later.same_in(playing, 0, TIME_ROWS[0], DISPLAY_WIDTH, TIME_ROWS[1]));
    EXPECT_TRUE(later.same_in(playing, 0, 0, DISPLAY_WIDTH, TIME_ROWS[0]));
}

TEST(Display, EmptyStringsLeaveTheirLabelAndColon)
{
    Painted labels = paint(nullptr, TIME);
    const TuneInfo cases[] = {{"", "B", "C"}, {"A", "", "C"}, {"A", "B", ""}};
    const int* rows[] = {TITLE_ROWS, COMPOSER_ROWS, COPYRIGHT_ROWS};
    for (int empty = 0; empty < 3; ++empty) {
        Painted playing = paint(&cases[empty], TIME);
        for (int line = 0; line < 3; ++line) {
            bool same_as_labels = playing.same_in(labels, 0, rows[line][0], DISPLAY_WIDTH, rows[line][1]);
            EXPECT_EQ(same_as_labels, line == empty) << "empty line " << empty << ", line " << line;
        }
    }
}

TEST(Display, LongStringsAreCutAtTheEdgeNotWrapped)
{
    std::string long_title(200, 'W');
    std::string with_break = "First\nSecond line";
    TuneInfo tune = {long_title.c_str(), with_break.c_str(), ""};
    Painted playing = paint(&tune, TIME);
    EXPECT_GT(playing.black_in(DISPLAY_WIDTH - 10, TITLE_ROWS[0], DISPLAY_WIDTH, TITLE_ROWS[1]), 0);
    // The line break is drawn in the line; nothing spills into the next lines.
    EXPECT_GT(playing.rightmost_black(COMPOSER_ROWS[0], COMPOSER_ROWS[1]), 150);
    EXPECT_EQ(playing.black_in(90, COPYRIGHT_ROWS[0], DISPLAY_WIDTH, 100), 0);
}

// Address space of this process in bytes, from /proc/self/statm.
size_t address_space_bytes()
{
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Display, AHugeTitleCostsOnlyWhatReachesTheEdge)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A 20 MB title: laid out whole it takes about a gigabyte. A child paints it
    // with 200 MB of address space to spare, and must draw what 300 characters draw.
    std::string huge(20u << 20, 'W');
    std::string head(300, 'W');
    TuneInfo huge_tune = {huge.c_str(), "B", "C"};
    TuneInfo head_tune = {head.c_str(), "B", "C"};
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Painted expected = paint(&head_tune, TIME);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = address_space_bytes() + (200u << 20);
        setrlimit(RLIMIT_AS, &limit);
        for (int repaint = 0; repaint < 3; ++repaint) {
            Painted shown = paint(&huge_tune, TIME);
            if (!shown.same_in(expected, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT))
                _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child painting the huge title ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "exit 3: the huge title's picture differs";
    }
#endif
}

TEST(Display, AHugeStringIsShownByTheRuleForTheWholeString)
{
    // "\u00E9" as UTF-8 over and over: cut at a character boundary, or (one byte
    // further) inside a character; and with one stray byte at the very end, which
    // makes the whole string Windows-1252 though its head is valid UTF-8. Each must
    // draw what a short string of the same head and the same reading draws.
    std::string e_acute;
    while (e_acute.size() < 4 * DISPLAY_LINE_MAX_ADVANCING)
        e_acute += "\xC3\xA9";
    const struct {
        std::string huge;
        std::string short_alike;
    } cases[] = {
        {e_acute, e_acute.substr(0, 300)},
        {" " + e_acute, " " + e_acute.substr(0, 300)},
        {e_acute + "\xFF", e_acute.substr(0, 300) + "\xFF"},
    };
    for (const auto& c : cases) {
        TuneInfo huge = {c.huge.c_str(), "", ""};
        TuneInfo alike = {c.short_alike.c_str(), "", ""};
        DisplayLines lines;
        display_lines_prepare(&lines, &huge);
        EXPECT_LE(lines.title.size(), 3 * DISPLAY_LINE_MAX_ADVANCING); // 1252 bytes become up to 3
        Painted a = paint(&huge, TIME);
        Painted b = paint(&alike, TIME);
        EXPECT_TRUE(a.same_in(b, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT)) << "case of " << c.huge.size() << " bytes";
    }
    // The two readings really differ in the picture.
    TuneInfo as_utf8 = {cases[0].huge.c_str(), "", ""};
    TuneInfo as_1252 = {cases[2].huge.c_str(), "", ""};
    EXPECT_FALSE(paint(&as_utf8, TIME).same_in(paint(&as_1252, TIME), 0, 0, DISPLAY_WIDTH, 20));
}

// Lines painted as they are, uncut.
Painted paint_lines(const DisplayLines& lines)
{
    cairo_surface_t* skin = skin_make(255);
    PangoFontDescription* font = display_font_create();
    cairo_surface_t* surface = display_surface_create();
    DisplayCache cache{};
    display_paint(&cache, surface, skin, font, &lines, TIME);
    display_cache_release(&cache);
    pango_font_description_free(font);
    cairo_surface_destroy(skin);
    return {surface};
}

std::string repeated(const char* s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

TEST(Display, CharactersThatTakeNoRoomDoNotCutTheLine)
{
    // Long runs of what does not advance, then text: the line shows what laying
    // out the whole string shows. Soft hyphens come from Windows-1252 (0xAD).
    const struct {
        const char* what;
        std::string bytes;
        std::string whole_utf8;
    } cases[] = {
        {"zero-width spaces", repeated("\u200B", 10000) + "Visible", repeated("\u200B", 10000) + "Visible"},
        {"joiners and direction marks", "A" + repeated("\u200D\u200E\u2060", 3000) + "Visible",
         "A" + repeated("\u200D\u200E\u2060", 3000) + "Visible"},
        {"combining marks on one letter", "o" + repeated("\u0323", 3000) + "Visible",
         "o" + repeated("\u0323", 3000) + "Visible"},
        {"combining marks between letters", repeated("o\u0323\u0331", 2000) + "Visible",
         repeated("o\u0323\u0331", 2000) + "Visible"},
        {"soft hyphens", repeated("\xAD", 10000) + "Visible", repeated("\u00AD", 10000) + "Visible"},
    };
    for (const auto& c : cases) {
        TuneInfo tune = {c.bytes.c_str(), "", ""};
        DisplayLines whole{c.whole_utf8, "", ""};
        Painted cut = paint(&tune, TIME);
        EXPECT_TRUE(cut.same_in(paint_lines(whole), 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT)) << c.what;
        EXPECT_GT(cut.black_in(90, TITLE_ROWS[0], DISPLAY_WIDTH, TITLE_ROWS[1]), 0) << c.what;
    }
    // A mark stacked on one letter for ever: the line holds no more than its cut.
    std::string stacked = "a" + repeated("\u0301", 100000) + "Visible";
    TuneInfo tune = {stacked.c_str(), "", ""};
    DisplayLines lines;
    display_lines_prepare(&lines, &tune);
    EXPECT_LE(lines.title.size(), 1 + 2 * DISPLAY_LINE_MAX_ZERO_WIDTH_RUN + 7);
    EXPECT_EQ(lines.title.substr(lines.title.size() - 7), "Visible");
}

TEST(Display, StringBytesAreShownAsUtf8OrElseWindows1252)
{
    // The same words as Windows-1252 bytes and as UTF-8 paint the same picture.
    TuneInfo legacy = {"\xC9t\xE9", "\x80 \xFF", "\xA9 1987"};
    TuneInfo utf8 = {"\xC3\x89t\xC3\xA9", "\xE2\x82\xAC \xC3\xBF", "\xC2\xA9 1987"};
    TuneInfo ascii = {"Ete", "E y", "C 1987"};
    Painted a = paint(&legacy, TIME), b = paint(&utf8, TIME), c = paint(&ascii, TIME);
    int differ_from_ascii = 0;
    for (int y = 0; y < DISPLAY_HEIGHT; ++y)
        for (int x = 0; x < DISPLAY_WIDTH; ++x) {
            ASSERT_EQ(a.at(x, y), b.at(x, y)) << "at " << x << "," << y;
            differ_from_ascii += a.at(x, y) != c.at(x, y);
        }
    EXPECT_GT(differ_from_ascii, 20); // the accents, euro and copyright signs are drawn
}

// A paint through a kept cache draws what a first paint draws: across times, a new
// tune in the same lines (forgotten), the lines gone and back, another font and
// another target surface.
TEST(Display, AKeptCachePaintsWhatAFreshPaintDoes)
{
    cairo_surface_t* skin = skin_make(-1);
    PangoFontDescription* font = display_font_create();
    PangoFontDescription* bold = display_font_create();
    pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
    cairo_surface_t* targets[2] = {display_surface_create(), display_surface_create()};
    TuneInfo first = {"First Tune", "Someone", "1987"};
    TuneInfo second = {"Second", "Another One Entirely", "1988 Elsewhere"};
    DisplayLines lines;
    DisplayLines fresh_lines;
    DisplayCache kept{};
    const struct {
        const TuneInfo* tune; // null: no lines
        const char* elapsed;
        bool bold;
        int target;
    } steps[] = {
        {nullptr, "", false, 0},
        {&first, "Time elapsed: 00:00", false, 0},
        {&first, "Time elapsed: 00:01", false, 0},
        {&first, "Time elapsed: 00:01", false, 1},
        {&second, "Time elapsed: 00:00", false, 1},
        {nullptr, "Time elapsed: 00:00", false, 1},
        {&second, "Time elapsed: 59:59", false, 1},
        {&second, "Time elapsed: 59:59", true, 1},
        {&first, "Time elapsed: 00:02", true, 0},
    };
    const TuneInfo* lines_tune = nullptr;
    int step = 0;
    for (const auto& s : steps) {
        if (s.tune && s.tune != lines_tune) {
            display_lines_prepare(&lines, s.tune);
            display_cache_forget(&kept);
            lines_tune = s.tune;
        }
        const PangoFontDescription* f = s.bold ? bold : font;
        display_paint(&kept, targets[s.target], skin, f, s.tune ? &lines : nullptr, s.elapsed);

        cairo_surface_t* fresh = display_surface_create();
        DisplayCache once{};
        if (s.tune)
            display_lines_prepare(&fresh_lines, s.tune);
        display_paint(&once, fresh, skin, f, s.tune ? &fresh_lines : nullptr, s.elapsed);
        display_cache_release(&once);
        cairo_surface_reference(targets[s.target]);
        Painted got{targets[s.target]};
        Painted want{fresh};
        EXPECT_TRUE(got.same_in(want, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT)) << "step " << step;
        EXPECT_GT(want.black_in(0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT), 0) << "step " << step;
        ++step;
    }
    // The steps really paint different pictures: the time and the tune show.
    display_paint(&kept, targets[0], skin, font, &lines, "Time elapsed: 00:03");
    cairo_surface_t* other = display_surface_create();
    DisplayCache once{};
    display_paint(&once, other, skin, font, &lines, "Time elapsed: 00:04");
    display_cache_release(&once);
    cairo_surface_reference(targets[0]);
    Painted three{targets[0]};
    Painted four{other};
    EXPECT_FALSE(three.same_in(four, 0, TIME_ROWS[0], DISPLAY_WIDTH, TIME_ROWS[1]));
    EXPECT_TRUE(three.same_in(four, 0, 0, DISPLAY_WIDTH, TIME_ROWS[0]));

    display_cache_release(&kept);
    cairo_surface_destroy(targets[0]);
    cairo_surface_destroy(targets[1]);
    pango_font_description_free(bold);
    pango_font_description_free(font);
    cairo_surface_destroy(skin);
}

// A paint of some rows alone, over a surface that holds an older picture (another
// time, or another tune), gives those rows of the picture of now, time and skin
// included, and leaves every other row as it was: the rows of the time, rows
// across the strings and the time, one row, and rows past the display's edge.
TEST(Display, APaintOfSomeRowsGivesThoseRowsOfTheWholePicture)
{
    cairo_surface_t* skin = skin_make(-1);
    PangoFontDescription* font = display_font_create();
    TuneInfo old_tune = {"Old Tune", "Someone", "1987"};
    TuneInfo tune = {"Spring", "A. Composer", "2024 Tarnwell"};
    DisplayLines old_lines;
    DisplayLines lines;
    display_lines_prepare(&old_lines, &old_tune);
    display_lines_prepare(&lines, &tune);
    const struct {
        int y, height;
    } cases[] = {{TIME_ROWS[0], TIME_ROWS[1] - TIME_ROWS[0]}, {10, 100}, {105, 1}, {180, 50}, {-10, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        for (const DisplayLines* before : {&old_lines, &lines}) {
            cairo_surface_t* surface = display_surface_create();
            DisplayCache kept{};
            display_paint(&kept, surface, skin, font, before, "Time elapsed: 12:34");
            cairo_surface_t* older = display_surface_create();
            DisplayCache once{};
            display_paint(&once, older, skin, font, before, "Time elapsed: 12:34");
            display_cache_release(&once);
            if (before != &lines)
                display_cache_forget(&kept);
            display_paint_rows(&kept, surface, skin, font, &lines, "Time elapsed: 00:07", c.y, c.height);
            cairo_surface_t* whole = display_surface_create();
            display_paint(&once, whole, skin, font, &lines, "Time elapsed: 00:07");
            display_cache_release(&once);
            display_cache_release(&kept);
            Painted got{surface};
            Painted want{whole};
            Painted was{older};
            const int top = std::max(c.y, 0);
            const int bottom = std::min(c.y + c.height, DISPLAY_HEIGHT);
            EXPECT_TRUE(got.same_in(want, 0, top, DISPLAY_WIDTH, bottom));
            EXPECT_TRUE(got.same_in(was, 0, 0, DISPLAY_WIDTH, top));
            EXPECT_TRUE(got.same_in(was, 0, bottom, DISPLAY_WIDTH, DISPLAY_HEIGHT));
        }
    }
    // The old picture and the new differ where the cases look.
    cairo_surface_t* a = display_surface_create();
    cairo_surface_t* b = display_surface_create();
    DisplayCache once{};
    display_paint(&once, a, skin, font, &old_lines, "Time elapsed: 12:34");
    display_cache_release(&once);
    display_paint(&once, b, skin, font, &lines, "Time elapsed: 00:07");
    display_cache_release(&once);
    Painted old_picture{a};
    Painted new_picture{b};
    EXPECT_FALSE(old_picture.same_in(new_picture, 0, TIME_ROWS[0], DISPLAY_WIDTH, TIME_ROWS[1]));
    EXPECT_FALSE(old_picture.same_in(new_picture, 0, 0, DISPLAY_WIDTH, 20));
    pango_font_description_free(font);
    cairo_surface_destroy(skin);
}

TEST(Display, TheSkinIsAndedIn)
{
    TuneInfo tune = {"Spring", "A. Composer", "2024 Tarnwell"};
    Painted plain = paint(&tune, TIME);                  // with a white skin: the text alone
    Painted skinned = paint(&tune, TIME, -1);            // over a patterned skin
    cairo_surface_t* skin = skin_make(-1);
    Painted skin_view = {skin};
    int black = 0;
    for (int y = 0; y < DISPLAY_HEIGHT; ++y)
        for (int x = 0; x < DISPLAY_WIDTH; ++x) {
            uint32_t text = plain.at(x, y);
            ASSERT_TRUE(text == 0 || text == 0xFFFFFF) << "pure black or white text at " << x << "," << y;
            ASSERT_EQ(skinned.at(x, y), text & skin_view.at(x, y)) << "at " << x << "," << y;
            black += text == 0;
        }
    EXPECT_GT(black, 200);
}

TEST(Display, SkinAndCoversOnlyTheDisplayArea)
{
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 220);
    cairo_t* cr = cairo_create(big);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_t* skin = skin_make(0);
    display_skin_and(big, skin);
    Painted result = {big};
    EXPECT_EQ(result.at(299, 199), 0u);
    EXPECT_EQ(result.at(300, 199), 0xFFFFFFu);
    EXPECT_EQ(result.at(299, 200), 0xFFFFFFu);
    cairo_surface_destroy(skin);
}

} // namespace
