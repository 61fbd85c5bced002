// Play length and shaping: times as seconds or m:ss, the span each length
// convention gives, the fade's gains at its landmarks, and the gain's saturation
// with its clip count.
#include "lib/play_core/play_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PlayLength, TimesAreSecondsOrMinutesAndSeconds)
{
    const struct {
        const char* text;
        double seconds; // negative: refused
    } cases[] = {
        {"90", 90},     {"1.5", 1.5},     {"1:30", 90},   {"0:45.5", 45.5}, {"1:02:03", 3723},
        {"0", 0},       {"1000000", 1e6}, {"1:60", -1},   {"1.5:00", -1},   {"1:2:3:4", -1},
        {"", -1},       {":30", -1},      {"1:", -1},     {"-1", -1},       {"inf", -1},
        {"1e3", -1},    {"1000001", -1},  {"nan", -1},
    };
    for (const auto& c : cases) {
        double seconds = -1;
        const bool ok = play_time_parse(c.text, &seconds);
        EXPECT_EQ(ok, c.seconds >= 0) << c.text;
        if (ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(PlayLength, LengthConventionsGiveTheirSpans)
{
    const auto with = [](int64_t frames, double seconds, int64_t loops, double start) {
        PlayLength length;
        length.frames = frames;
        length.seconds = seconds;
        length.loops = loops;
        length.start = start;
        return length;
    };
    const struct {
        const char* what;
        PlayLength length;
        int32_t frame_count, loop_frame, samples_per_frame;
        int64_t first, end;
    } cases[] = {
        {"one pass by default", with(-1, -1, -1, 0), 90, 30, 640, 0, 90},
        {"exact frames", with(7, -1, -1, 0), 90, 30, 640, 0, 7},
        {"seconds: the whole frames that cover them", with(-1, 1.01, -1, 0), 90, 30, 640, 0, 51},
        {"seconds that are whole frames", with(-1, 2, -1, 0), 90, 30, 640, 0, 100},
        {"no loops: one pass", with(-1, -1, 0, 0), 90, 30, 640, 0, 90},
        {"two loops of frames 30 to 89", with(-1, -1, 2, 0), 90, 30, 640, 0, 210},
        {"loop to frame 0: whole passes", with(-1, -1, 3, 0), 90, 0, 640, 0, 360},
        {"loop frame past the end: the engine loops to 0", with(-1, -1, 1, 0), 90, 500, 640, 0, 180},
        {"a last-frame loop repeats one frame", with(-1, -1, 4, 0), 90, 89, 640, 0, 94},
        {"60 Hz frames: 533 samples", with(-1, 1, -1, 0), 896, 0, 533, 0, 61},
        {"for ever", with(-1, -1, PLAY_LOOPS_FOREVER, 0), 90, 30, 640, 0, -1},
        {"start inside a frame: that frame", with(-1, -1, -1, 0.75), 90, 30, 640, 37, 90},
        {"start, then seconds from there", with(-1, 1, -1, 0.5), 90, 30, 640, 25, 75},
        {"start, then frames from there", with(10, -1, -1, 1), 90, 30, 640, 50, 60},
        {"start past one pass: nothing", with(-1, -1, -1, 10), 90, 30, 640, 500, 500},
    };
    for (const auto& c : cases) {
        const PlaySpan span = play_length_span(c.length, c.frame_count, c.loop_frame, c.samples_per_frame);
        EXPECT_EQ(span.first_frame, c.first) << c.what;
        EXPECT_EQ(span.end_frame, c.end) << c.what;
    }
}

// A start that leaves nothing of a one pass or --loops play is refused with that
// play's length; --frames, --seconds and --loops inf count from the start, so any
// start fits them; the last frame before the end still fits.
TEST(PlayLength, AStartAtOrPastTheEndIsRefusedWithTheLength)
{
    const auto with = [](int64_t frames, double seconds, int64_t loops, double start) {
        PlayLength length;
        length.frames = frames;
        length.seconds = seconds;
        length.loops = loops;
        length.start = start;
        return length;
    };
    const struct {
        PlayLength length;
        int32_t frame_count, loop_frame, samples_per_frame;
        const char* why; // empty: it fits
    } cases[] = {
        {with(-1, -1, -1, 1.78), 90, 30, 640, ""},
        {with(-1, -1, -1, 1.8), 90, 30, 640, "--start 1.8 s is not before the end: one pass lasts 0:01 (1.8 s)"},
        {with(-1, -1, 0, 45), 896, 0, 533, "--start 45 s is not before the end: one pass lasts 0:14 (14.92 s)"},
        {with(-1, -1, 2, 5940), 4608, 384, 640,
         "--start 5940 s is not before the end: one pass and --loops 2 last 4:21 (261.12 s)"},
        {with(-1, -1, 2, 261.1), 4608, 384, 640, ""},
        {with(5, -1, -1, 5940), 90, 30, 640, ""},
        {with(-1, 1, -1, 5940), 90, 30, 640, ""},
        {with(-1, -1, PLAY_LOOPS_FOREVER, 5940), 90, 30, 640, ""},
    };
    for (const auto& c : cases) {
        std::string why;
        const bool fits = play_length_start_fits(c.length, c.frame_count, c.loop_frame, c.samples_per_frame, &why);
        EXPECT_EQ(fits, !*c.why) << c.length.start;
        EXPECT_EQ(why, c.why) << c.length.start;
    }
}

TEST(PlayLength, FadeFallsInEqualStepsToSilenceOverTheLastSamples)
{
    // Ten samples, the last four faded: gains 3/4, 2/4, 1/4, 0, truncated toward
    // zero. Given frame by frame (3 samples each) or at once, the result is one.
    const std::vector<int16_t> in{1000, -999, 32767, -32768, 7, 8, 1000, -999, 32767, -32768};
    const std::vector<int16_t> faded{1000, -999, 32767, -32768, 7, 8, 750, -499, 8191, 0};
    std::vector<int16_t> whole = in;
    play_fade(whole.data(), 10, 0, 10, 4);
    EXPECT_EQ(whole, faded);
    std::vector<int16_t> framed = in;
    for (int64_t first = 0; first < 10; first += 3)
        play_fade(framed.data() + first, int32_t(first + 3 <= 10 ? 3 : 10 - first), first, 10, 4);
    EXPECT_EQ(framed, faded);

    // A fade longer than the span: it starts low, at (4 - 1) / 8.
    std::vector<int16_t> short_file{800, 800, 800, -800};
    play_fade(short_file.data(), 4, 0, 4, 8);
    EXPECT_EQ(short_file, (std::vector<int16_t>{300, 200, 100, 0}));

    // No fade: untouched.
    std::vector<int16_t> none = in;
    play_fade(none.data(), 10, 0, 10, 0);
    EXPECT_EQ(none, in);
}

// The shaper over frames: the gain saturates and counts, the fade follows the
// span, the samples past the span are silence, and the peak is what went out.
TEST(PlayLength, ShaperGainsSaturatesFadesAndSilencesPastTheEnd)
{
    EXPECT_EQ(play_gain_factor(0), 65536);
    EXPECT_EQ(play_gain_factor(6.0206), 131072);
    EXPECT_EQ(play_gain_factor(-6.0206), 32768);

    PlayLength length;
    length.gain_db = 6.0206; // twice
    PlayShaper shaper;
    play_shaper_init(&shaper, length, 2, 4); // a span of two frames of four samples
    std::vector<int16_t> frame{100, -100, 20000, -20000};
    play_shaper_frame(&shaper, frame.data(), 4);
    EXPECT_EQ(frame, (std::vector<int16_t>{200, -200, 32767, -32768}));
    EXPECT_EQ(shaper.clipped, 2u);
    frame = {16383, -16384, 16384, 1};
    play_shaper_frame(&shaper, frame.data(), 4);
    EXPECT_EQ(frame, (std::vector<int16_t>{32766, -32768, 32767, 2}));
    EXPECT_EQ(shaper.clipped, 3u);
    EXPECT_EQ(shaper.peak, 32768);
    frame = {5, 5, 5, 5}; // past the span
    play_shaper_frame(&shaper, frame.data(), 4);
    EXPECT_EQ(frame, (std::vector<int16_t>{0, 0, 0, 0}));

    // 0 dB with a fade over the last 4 samples of 6:
    // untouched before it, then the fade's steps; a frame across the end is cut.
    PlayLength fading;
    fading.fade = 4.0 / 32000;
    play_shaper_init(&shaper, fading, 2, 3); // six samples
    std::vector<int16_t> first{1000, 1000, 1000};
    play_shaper_frame(&shaper, first.data(), 3);
    EXPECT_EQ(first, (std::vector<int16_t>{1000, 1000, 750}));
    std::vector<int16_t> second{1000, 1000, 1000};
    play_shaper_frame(&shaper, second.data(), 3);
    EXPECT_EQ(second, (std::vector<int16_t>{500, 250, 0}));
    EXPECT_EQ(shaper.clipped, 0u);

    // For ever: no end, no fade.
    play_shaper_init(&shaper, fading, -1, 3);
    std::vector<int16_t> endless{-7, 7, 32767};
    play_shaper_frame(&shaper, endless.data(), 3);
    EXPECT_EQ(endless, (std::vector<int16_t>{-7, 7, 32767}));
}

} // namespace
