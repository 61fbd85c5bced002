// The render command's lengths and fade: which arguments it takes, how many frames
// each length convention gives, and the fade's gains at its landmarks.
#include "app/wav_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Parses a command line given as one string of words (argv[0] added).
bool parse(const std::string& line, WavRenderOptions* options, std::string* error)
{
    std::vector<std::string> words{"tarnwell-play"};
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return wav_render_parse(int(argv.size()), argv.data(), options, error);
}

TEST(WavRender, LoopsAndFadeParseAndRefuseWhatMakesNoSense)
{
    WavRenderOptions options;
    std::string error;
    ASSERT_TRUE(parse("--render o.wav --loops 2 --fade 1.5 t.zsid", &options, &error)) << error;
    EXPECT_EQ(options.loops, 2);
    EXPECT_EQ(options.fade, 1.5);
    EXPECT_EQ(options.frames, -1);
    options = WavRenderOptions{};
    ASSERT_TRUE(parse("--render o.wav --loops 0 t.zsid", &options, &error)) << error;
    EXPECT_EQ(options.loops, 0);
    EXPECT_LT(options.fade, 0);
    options = WavRenderOptions{};
    ASSERT_TRUE(parse("--render o.wav --frames 7 --fade 5 t.zsid", &options, &error)) << error;

    const struct {
        const char* line;
        const char* error;
    } refused[] = {
        {"--render o.wav --loops -1 t.zsid", "--loops needs a whole number from 0 to 2147483647, not \"-1\""},
        {"--render o.wav --loops 1.5 t.zsid", "--loops needs a whole number from 0 to 2147483647, not \"1.5\""},
        {"--render o.wav --loops 1 --loops 2 t.zsid", "--loops given twice"},
        {"--render o.wav --fade 0 t.zsid", "--fade needs a number of seconds above 0 and at most 1000000, not \"0\""},
        {"--render o.wav --fade inf t.zsid", "--fade needs a number of seconds above 0 and at most 1000000, not \"inf\""},
        {"--render o.wav --fade 1 --fade 2 t.zsid", "--fade given twice"},
        {"--render o.wav --fade", "--fade needs a value"},
        {"--render o.wav --loops 1 --frames 9 t.zsid", "--frames, --seconds and --loops cannot be used together"},
        {"--render o.wav --seconds 2 --loops 1 t.zsid", "--frames, --seconds and --loops cannot be used together"},
    };
    for (const auto& c : refused) {
        WavRenderOptions ignored;
        error.clear();
        EXPECT_FALSE(parse(c.line, &ignored, &error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(WavRender, LengthConventionsGiveTheirFrames)
{
    const auto with = [](int64_t frames, double seconds, int64_t loops) {
        WavRenderOptions options;
        options.frames = frames;
        options.seconds = seconds;
        options.loops = loops;
        return options;
    };
    const struct {
        const char* what;
        WavRenderOptions options;
        int32_t frame_count, loop_frame, samples_per_frame;
        int64_t frames;
    } cases[] = {
        {"one pass by default", with(-1, -1, -1), 90, 30, 640, 90},
        {"exact frames", with(7, -1, -1), 90, 30, 640, 7},
        {"seconds: the whole frames that cover them", with(-1, 1.01, -1), 90, 30, 640, 51},
        {"seconds that are whole frames", with(-1, 2, -1), 90, 30, 640, 100},
        {"no loops: one pass", with(-1, -1, 0), 90, 30, 640, 90},
        {"two loops of frames 30 to 89", with(-1, -1, 2), 90, 30, 640, 210},
        {"loop to frame 0: whole passes", with(-1, -1, 3), 90, 0, 640, 360},
        {"loop frame past the end: the engine loops to 0", with(-1, -1, 1), 90, 500, 640, 180},
        {"a last-frame loop repeats one frame", with(-1, -1, 4), 90, 89, 640, 94},
        {"60 Hz frames: 533 samples", with(-1, 1, -1), 896, 0, 533, 61},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wav_render_frame_total(c.options, c.frame_count, c.loop_frame, c.samples_per_frame), c.frames)
            << c.what;
}

TEST(WavRender, FadeFallsInEqualStepsToSilenceOverTheLastSamples)
{
    EXPECT_EQ(wav_render_fade_samples(-1), 0);
    EXPECT_EQ(wav_render_fade_samples(5), 160000);
    EXPECT_EQ(wav_render_fade_samples(0.25), 8000);
    EXPECT_EQ(wav_render_fade_samples(1e-5), 1); // a third of a sample: one whole sample

    // Ten samples, the last four faded: gains 3/4, 2/4, 1/4, 0, truncated toward
    // zero. Given frame by frame (3 samples each) or at once, the result is one.
    const std::vector<int16_t> in{1000, -999, 32767, -32768, 7, 8, 1000, -999, 32767, -32768};
    const std::vector<int16_t> faded{1000, -999, 32767, -32768, 7, 8, 750, -499, 8191, 0};
    std::vector<int16_t> whole = in;
    wav_render_fade(whole.data(), 10, 0, 10, 4);
    EXPECT_EQ(whole, faded);
    std::vector<int16_t> framed = in;
    for (int64_t first = 0; first < 10; first += 3)
        wav_render_fade(framed.data() + first, int32_t(first + 3 <= 10 ? 3 : 10 - first), first, 10, 4);
    EXPECT_EQ(framed, faded);

    // A fade longer than the file: it starts low, at (4 - 1) / 8.
    std::vector<int16_t> short_file{800, 800, 800, -800};
    wav_render_fade(short_file.data(), 4, 0, 4, 8);
    EXPECT_EQ(short_file, (std::vector<int16_t>{300, 200, 100, 0}));

    // No fade: untouched.
    std::vector<int16_t> none = in;
    wav_render_fade(none.data(), 10, 0, 10, 0);
    EXPECT_EQ(none, in);
}

} // namespace
