// The media controls' Position: the place in the tune's frames that the playing
// time reaches, brought back by the loop once past the end, and how often it looped.
#include "desktop/mpris.h"

#include <gtest/gtest.h>

namespace {

TEST(MprisPosition, FollowsThePlayingTimeAndTheLoop)
{
    struct Case {
        uint32_t played_ms;
        int32_t frame_count, loop_frame, samples_per_frame;
        int64_t position_us, passes;
    };
    // 50 frames of 640 samples at 50 Hz: one second.
    const Case cases[] = {
        {0, 50, 0, 640, 0, 0},
        {999, 50, 0, 640, 999000, 0},
        {1000, 50, 0, 640, 0, 1},         // the end: back to frame 0
        {2500, 50, 0, 640, 500000, 2},
        {1000, 50, 40, 640, 800000, 1},   // looping to frame 40 (0.8 s)
        {1150, 50, 40, 640, 950000, 1},
        {1200, 50, 40, 640, 800000, 2},
        {1300, 50, 50, 640, 300000, 1},   // a loop frame past the frames: frame 0
        {1300, 50, -1, 640, 300000, 1},
        {3600000, 100, 0, 640, 0, 1800},  // an hour of a 2 s tune
        {4294967295u, 50, 0, 640, 295000, 4294967}, // the clock's whole range
    };
    for (const Case& c : cases) {
        TunePosition got = mpris_tune_position(c.played_ms, c.frame_count, c.loop_frame, c.samples_per_frame);
        EXPECT_EQ(got.position_us, c.position_us) << c.played_ms << " ms, loop frame " << c.loop_frame;
        EXPECT_EQ(got.passes, c.passes) << c.played_ms << " ms, loop frame " << c.loop_frame;
    }
}

} // namespace
