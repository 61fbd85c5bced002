// The words both terminal tools use: the frame rate of a tune with the 50 Hz flag
// and of one timed by its timer value, lengths on both sides of an hour, and the
// reasons for a refused read and a refused load.
#include "lib/tune/info_text.h"
#include "lib/tune/zsid.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(InfoText, RatesSayTheSamplesAFrameAndTheTimer)
{
    const struct {
        uint8_t flags;
        uint16_t timer;
        const char* rate;
    } cases[] = {
        {0x02, 0, "50.00 Hz (640 samples a frame)"},
        {0x00, 16379, "60.04 Hz (533 samples a frame, timer value 16379 cycles)"},
        {0x04, 16379, "60.04 Hz (533 samples a frame, timer value 16379 cycles)"}, // the 60 Hz mark changes nothing
        {0x00, 26412, "37.21 Hz (860 samples a frame, timer value 26412 cycles)"},
    };
    for (const auto& c : cases) {
        ZsidTune tune = fixture_tune(10);
        tune.flags = c.flags;
        tune.timer = c.timer;
        SidEngine* engine = fixture_engine(tune);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(info_rate_text(engine), c.rate) << int(c.flags) << " " << c.timer;
        engine_free(engine);
    }
}

TEST(InfoText, LengthsInMinutesOrHoursAndSeconds)
{
    const struct {
        int64_t samples;
        const char* text;
    } cases[] = {
        {0, "0:00 (0.00 s)"},
        {477568, "0:14 (14.92 s)"},                // 896 frames of 533
        {int64_t(3599) * 32000 + 31999, "59:59 (3600.00 s)"}, // a sample short of an hour: whole seconds cut
        {int64_t(3600) * 32000, "1:00:00 (3600.00 s)"},
        {int64_t(3661) * 32000, "1:01:01 (3661.00 s)"},
        {int64_t(100) * 3600 * 32000, "100:00:00 (360000.00 s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info_length_text(c.samples), c.text) << c.samples;
}

TEST(InfoText, ReasonsForAReadAndALoad)
{
    EXPECT_EQ(info_read_reason(FILE_READ_DIRECTORY, EISDIR, 10, "a zsid tune"), "is a directory");
    EXPECT_EQ(info_read_reason(FILE_READ_CANNOT_OPEN, ENOENT, 10, "a zsid tune"), "No such file or directory");
    EXPECT_EQ(info_read_reason(FILE_READ_TOO_LARGE, 0, 16777216, "a playlist"),
              "the file is larger than 16777216 bytes, the most a playlist can take");
    EXPECT_EQ(info_read_reason(FILE_READ_STOPPED, 0, 10, "a zsid tune"), "stopped while reading");

    const std::vector<uint8_t> sid = {'P', 'S', 'I', 'D', 0, 2, 0, 0x7c};
    EXPECT_EQ(info_load_reason(ZSID_BAD_SIZE, sid.data(), sid.size()), "a .sid tune: zsid import converts it");
    const std::vector<uint8_t> words = {'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'};
    EXPECT_EQ(info_load_reason(ZSID_BAD_SIZE, words.data(), words.size()),
              "not a zsid tune: the declared image size is 0 or above 256 MiB");
    // A zlib stream that inflates short is a damaged tune, not "no tune".
    const std::vector<uint8_t> cut = {0x10, 0, 0, 0, 0x78, 0x9c, 1, 2};
    EXPECT_EQ(info_load_reason(ZSID_STREAM_SHORT, cut.data(), cut.size()),
              "the compressed stream ends before the declared image size");
}

} // namespace
