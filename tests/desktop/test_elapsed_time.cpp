// The elapsed-time step of the main loop: the text, the once-a-second redraw window
// and the order "format, test, then update".
#include "player/elapsed_time.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the loop's step every 10 ms from the moment of Play (clock value t0) and
// returns the text of every pass that asked for a redraw, with its playing time.
struct Redraw {
    uint32_t playing_ms;
    std::string text;
};

std::vector<Redraw> redraws_over(uint32_t t0, uint32_t duration_ms)
{
    ElapsedTime elapsed{};
    uint32_t start = t0 - PLAY_CLOCK_HEAD_START_MS;
    std::vector<Redraw> out;
    for (uint32_t t = 0; t <= duration_ms; t += 10)
        if (elapsed_time_step(&elapsed, PLAYER_PLAYING, t0 + t, start))
            out.push_back({t, elapsed.elapsed_text});
    return out;
}

TEST(ElapsedTime, RedrawsComeInTheFirst30MsOfEachSecondAndShowItsWholeSeconds)
{
    // Also across the wrap of the 32-bit clock.
    for (uint32_t t0 : {123456u, 0xFFFFFF00u}) {
        std::vector<Redraw> redraws = redraws_over(t0, 2100);
        ASSERT_FALSE(redraws.empty());
        for (const Redraw& r : redraws) {
            uint32_t in_second = r.playing_ms % 1000;
            EXPECT_LT(in_second, 40u) << "a redraw at " << r.playing_ms << " ms";
            std::string expected = r.playing_ms < 1000 ? "Time elapsed: 00:00"
                                   : r.playing_ms < 2000 ? "Time elapsed: 00:01"
                                                         : "Time elapsed: 00:02";
            EXPECT_EQ(r.text, expected) << "at " << r.playing_ms << " ms";
        }
        EXPECT_LT(redraws.front().playing_ms, 30u); // 00:00 within the first 30 ms
        bool second_one = false;
        for (const Redraw& r : redraws)
            second_one |= r.playing_ms >= 1000 && r.playing_ms < 1040;
        EXPECT_TRUE(second_one) << "00:01 is shown just after the first whole second";
    }
}

TEST(ElapsedTime, TextUsesThePreviousPassAndDropsHours)
{
    struct Case {
        uint32_t elapsed_ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "Time elapsed: 00:00"},        {999, "Time elapsed: 00:00"},
        {1000, "Time elapsed: 00:01"},     {61000, "Time elapsed: 01:01"},
        {3599999, "Time elapsed: 59:59"},  {3600000, "Time elapsed: 00:00"},
        {3661000, "Time elapsed: 01:01"},  {0xFFFFFFFFu, "Time elapsed: 02:47"},
    };
    for (const Case& c : cases) {
        ElapsedTime elapsed{};
        uint32_t start = 5000;
        elapsed_time_step(&elapsed, PLAYER_PLAYING, start + c.elapsed_ms, start);
        EXPECT_EQ(elapsed.elapsed_ms, c.elapsed_ms);
        EXPECT_STREQ(elapsed.elapsed_text, "Time elapsed: 00:00"); // from the old 0
        elapsed_time_step(&elapsed, PLAYER_PLAYING, start + c.elapsed_ms + 10, start);
        EXPECT_STREQ(elapsed.elapsed_text, c.text) << c.elapsed_ms << " ms";
        EXPECT_EQ(std::string(elapsed.elapsed_text).size(), 19u);
    }
}

TEST(ElapsedTime, RedrawWindowIs971To999)
{
    for (uint32_t ms : {0u, 969u, 970u, 971u, 985u, 999u, 1000u, 1970u, 1971u, 3600999u}) {
        ElapsedTime elapsed{ms, {}};
        bool expected = ms % 1000 >= 971;
        EXPECT_EQ(elapsed_time_step(&elapsed, PLAYER_PLAYING, 42, 0), expected) << ms << " ms";
    }
}

TEST(ElapsedTime, OtherStatesChangeNothing)
{
    for (PlayerState state : {PLAYER_STOPPED, PLAYER_PAUSED, PLAYER_NOTHING_CHOSEN}) {
        ElapsedTime elapsed{980, {}};
        EXPECT_FALSE(elapsed_time_step(&elapsed, state, 100000, 0));
        EXPECT_EQ(elapsed.elapsed_ms, 980u);
        EXPECT_EQ(elapsed.elapsed_text[0], '\0');
    }
}

} // namespace
