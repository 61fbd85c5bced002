// The terminal player's clock and time line: playing time across pauses, seeks
// and the 32-bit wrap; which frame of a looping tune plays at a time; the text.
#include "lib/play_core/terminal_clock.h"

#include <gtest/gtest.h>

namespace {

// 50 Hz: 640 samples, 20 ms a frame. 60 Hz at timer value 16379: 533 samples.
constexpr TuneTimeline TUNE_90{90, 30, 640};
constexpr TuneTimeline TUNE_90_LOOP_PAST_END{90, 200, 640};
constexpr TuneTimeline TUNE_60HZ{896, 0, 533};

TEST(TerminalClock, PausesDoNotCountAndSeeksSetThePosition)
{
    // Starts just below the wrap of the 32-bit clock, which it crosses.
    const uint32_t t0 = 0xFFFFF000u;
    TerminalClock clock;
    terminal_clock_start(&clock, t0);
    EXPECT_EQ(terminal_clock_position_ms(&clock, t0 + 1500), 1500u);
    terminal_clock_pause(&clock, t0 + 1500);
    terminal_clock_pause(&clock, t0 + 2500); // already paused: the first pause stands
    EXPECT_EQ(terminal_clock_position_ms(&clock, t0 + 9000), 1500u);
    terminal_clock_seek(&clock, t0 + 9000, 40000); // paused: the time holds at the target
    EXPECT_EQ(terminal_clock_position_ms(&clock, t0 + 9500), 40000u);
    terminal_clock_resume(&clock, t0 + 10000);
    terminal_clock_resume(&clock, t0 + 11000); // not paused: nothing
    EXPECT_EQ(terminal_clock_position_ms(&clock, t0 + 12000), 42000u);
    terminal_clock_seek(&clock, t0 + 12000, 0); // playing: runs on from the target
    EXPECT_EQ(terminal_clock_position_ms(&clock, t0 + 12250), 250u);
}

TEST(TerminalClock, TheFrameHeardFollowsTheLoop)
{
    struct Case {
        TuneTimeline timeline;
        uint32_t position_ms;
        int32_t frame;
    } cases[] = {
        {TUNE_90, 0, 0},
        {TUNE_90, 19, 0},
        {TUNE_90, 20, 1},
        {TUNE_90, 1799, 89},  // the last frame of the first pass
        {TUNE_90, 1800, 30},  // then the loop frame
        {TUNE_90, 2999, 89},  // the loop's last frame
        {TUNE_90, 3000, 30},  // and the loop again
        {TUNE_90, 3600000, 60}, // linear frame 180000: 30 + (180000 - 90) mod 60
        {TUNE_90_LOOP_PAST_END, 1800, 0}, // a loop frame past the end loops to 0
        {TUNE_90_LOOP_PAST_END, 1820, 1},
        {TUNE_60HZ, 1000, 60}, // 32000 samples / 533
        {TUNE_60HZ, 14923, 895},
        {TUNE_60HZ, 14924, 0}, // 896 * 533 = 477568 samples, exactly 14924 ms: the loop to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeline.frame_count << " frames, loop " << c.timeline.loop_frame
                                        << ", " << c.position_ms << " ms");
        EXPECT_EQ(timeline_frame_at(c.timeline, c.position_ms), c.frame);
    }
}

TEST(TerminalClock, AFrameStartGivesTheFrameBack)
{
    for (const TuneTimeline& timeline : {TUNE_90, TUNE_60HZ}) {
        for (const int64_t frame : {int64_t(0), int64_t(1), int64_t(37), int64_t(895), int64_t(100003)}) {
            const uint32_t start = timeline_frame_start_ms(timeline, frame);
            EXPECT_EQ(timeline_linear_frame(timeline, start), frame) << timeline.samples_per_frame;
            EXPECT_EQ(timeline_linear_frame(timeline, start - (frame > 0)), frame - (frame > 0));
        }
    }
    EXPECT_EQ(timeline_frame_start_ms(TUNE_60HZ, 3), 50u); // 1599 samples: 49.97 ms, rounded up
}

// The status line: m:ss, from an hour on h:mm:ss (no wrap at 60 minutes), the
// bar in twentieths of the length, the frame heard and the loop count of the
// frame heard and of the span's last frame; a play for ever has no length.
TEST(TerminalClock, StatusTextShowsPositionLengthBarAndLoops)
{
    const struct {
        uint32_t position_ms;
        int64_t end_frame;
        bool paused;
        const char* text;
    } cases[] = {
        {0, 90, false, "0:00 / 0:01 [--------------------] frame 0/90 loop 0/0"},
        {900, 90, false, "0:00 / 0:01 [##########----------] frame 45/90 loop 0/0"},
        {1800, 90, true, "0:01 / 0:01 [####################] frame 89/90 loop 0/0 paused"},
        {2000, 210, false, "0:02 / 0:04 [#########-----------] frame 40/90 loop 1/2"},
        {61000, -1, false, "1:01 frame 50/90 loop 50"},
        {3599999, -1, false, "59:59 frame 59/90 loop 2999"},
        {3600000 + 5000, 200000, true, "1:00:05 / 1:06:40 [##################--] frame 70/90 loop 3003/3332 paused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeline_status_text(TUNE_90, c.position_ms, c.end_frame, c.paused), c.text) << c.position_ms;
}

} // namespace

// Fitted to a terminal's width: within columns - 1, room kept for " paused", the
// frame dropped first, then the bar shrunk to 5 marks and dropped, then the loop
// count, then the length; 0 columns (unknown) keeps the whole line.
TEST(TerminalClock, StatusTextFitsTheWidthDroppingTheLeastUsefulFirst)
{
    const struct {
        int columns;
        int64_t end_frame;
        bool paused;
        const char* text;
    } cases[] = {
        {0, 210, false, "0:02 / 0:04 [#########-----------] frame 40/90 loop 1/2"},
        {63, 210, true, "0:02 / 0:04 [#########-----------] frame 40/90 loop 1/2 paused"},
        {62, 210, false, "0:02 / 0:04 [#########-----------] loop 1/2"},
        {51, 210, false, "0:02 / 0:04 [#########-----------] loop 1/2"},
        {50, 210, false, "0:02 / 0:04 [#########----------] loop 1/2"},
        {40, 210, true, "0:02 / 0:04 [####-----] loop 1/2 paused"},
        {36, 210, false, "0:02 / 0:04 [##---] loop 1/2"},
        {35, 210, false, "0:02 / 0:04 loop 1/2"}, // 4 marks would not do
        {28, 210, true, "0:02 / 0:04 loop 1/2 paused"},
        {27, 210, true, "0:02 / 0:04 paused"},
        {19, 210, true, "0:02 / 0:04 paused"},
        {18, 210, true, "0:02 paused"},
        {6, 210, true, "0:02 "},
        {31, -1, false, "0:02 frame 40/90 loop 1"},
        {30, -1, false, "0:02 loop 1"},
        {25, -1, true, "0:02 loop 1 paused"},
    };
    for (const auto& c : cases) {
        const std::string text = timeline_status_text(TUNE_90, 2000, c.end_frame, c.paused, c.columns);
        EXPECT_EQ(text, c.text) << c.columns;
        if (c.columns > 0) {
            EXPECT_LT(int(text.size()), c.columns) << c.columns;
        }
    }
}

// The song and file counters, the gain and the mutes follow the tune's parts, each
// only when it says something, and give way in their turn: the file and the song
// after the frame and before the bar, the gain and the mutes last of all.
TEST(TerminalClock, StatusTextShowsCountersGainAndMutesAndFitsThemToo)
{
    StatusExtras extras;
    extras.song = 2;
    extras.songs = 3;
    extras.file = 1;
    extras.files = 4;
    extras.gain_db = -3;
    extras.mute = 2 | 8; // voice 2 and the sample channel
    const struct {
        int columns;
        const char* text;
    } cases[] = {
        {0, "0:02 / 0:04 [#########-----------] frame 40/90 loop 1/2 song 2/3 file 1/4 gain -3 dB mute 2,4"},
        {94, "0:02 / 0:04 [#########-----------] loop 1/2 song 2/3 file 1/4 gain -3 dB mute 2,4"},
        {80, "0:02 / 0:04 [#########-----------] loop 1/2 song 2/3 gain -3 dB mute 2,4"},
        {70, "0:02 / 0:04 [#########----------] loop 1/2 gain -3 dB mute 2,4"},
        {50, "0:02 / 0:04 loop 1/2 gain -3 dB mute 2,4"},
        {40, "0:02 / 0:04 gain -3 dB mute 2,4"},
        {30, "0:02 mute 2,4"},
        {20, "0:02"},
    };
    for (const auto& c : cases) {
        const std::string text = timeline_status_text(TUNE_90, 2000, 210, false, c.columns, extras);
        EXPECT_EQ(text, c.text) << c.columns;
        if (c.columns > 0) {
            EXPECT_LE(text.size() + 7, size_t(c.columns - 1)) << c.columns; // room for " paused"
        }
    }
    // One song, one file, 0 dB, nothing muted: the line of the tune alone; a gain
    // of a fraction of a decibel shows it.
    StatusExtras plain;
    plain.songs = 1;
    plain.files = 1;
    EXPECT_EQ(timeline_status_text(TUNE_90, 2000, -1, true, 0, plain), "0:02 frame 40/90 loop 1 paused");
    plain.gain_db = 2.5;
    EXPECT_EQ(timeline_status_text(TUNE_90, 2000, -1, true, 0, plain), "0:02 frame 40/90 loop 1 gain +2.5 dB paused");
}
