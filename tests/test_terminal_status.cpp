// The terminal player's time line: plain lines once per whole second and at each
// pause, resume or seek; a terminal's line rewritten in place.
#include "app/terminal_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr TuneTimeline TUNE_90{90, 30, 640};

// Collects what the time line writes: each taken() returns what was written since
// the one before (a temporary file, read back and then written again from its start).
struct Output {
    FILE* file = std::tmpfile();
    ~Output() { std::fclose(file); }
    std::string taken()
    {
        std::fflush(file);
        std::string out(size_t(std::ftell(file)), '\0');
        std::rewind(file);
        out.resize(std::fread(out.data(), 1, out.size(), file));
        std::rewind(file);
        return out;
    }
};

TEST(TerminalStatus, PlainLinesComeOncePerWholeSecondAndAtEachEvent)
{
    Output out;
    TerminalStatus status;
    terminal_status_begin(&status, out.file, false);
    terminal_status_show(&status, TUNE_90, 0, false, false);
    EXPECT_EQ(out.taken(), "00:00 frame 0/90\n");
    EXPECT_EQ(terminal_status_wait_ms(&status, 0), 1000u);
    terminal_status_show(&status, TUNE_90, 999, false, false);
    EXPECT_EQ(out.taken(), "");
    EXPECT_EQ(terminal_status_wait_ms(&status, 999), 1u);
    // A late wake-up: each second it missed, with the frame of that very second.
    terminal_status_show(&status, TUNE_90, 3040, false, false);
    EXPECT_EQ(out.taken(), "00:01 frame 50/90\n00:02 frame 40/90\n00:03 frame 30/90\n");
    EXPECT_EQ(terminal_status_wait_ms(&status, 3040), 960u);
    // A pause shows the time at once; the seconds then go on after it.
    terminal_status_show(&status, TUNE_90, 3500, true, true);
    EXPECT_EQ(out.taken(), "00:03 frame 55/90 paused\n");
    terminal_status_show(&status, TUNE_90, 3500, false, true);
    EXPECT_EQ(out.taken(), "00:03 frame 55/90\n");
    // A seek back: the new time at once, then its next whole second.
    terminal_status_show(&status, TUNE_90, 1200, false, true);
    EXPECT_EQ(out.taken(), "00:01 frame 60/90\n");
    terminal_status_show(&status, TUNE_90, 2000, false, false);
    EXPECT_EQ(out.taken(), "00:02 frame 40/90\n");
    terminal_status_end(&status);
    EXPECT_EQ(out.taken(), "");
}

TEST(TerminalStatus, ATerminalLineIsRewrittenInPlaceAndEndedOnce)
{
    Output out;
    TerminalStatus status;
    terminal_status_begin(&status, out.file, true);
    terminal_status_end(&status); // nothing shown yet: nothing to end
    EXPECT_EQ(out.taken(), "");
    terminal_status_show(&status, TUNE_90, 0, false, false);
    terminal_status_show(&status, TUNE_90, 120, false, false);
    terminal_status_show(&status, TUNE_90, 120, true, true);
    EXPECT_EQ(out.taken(), "\r00:00 frame 0/90\033[K\r00:00 frame 6/90\033[K\r00:00 frame 6/90 paused\033[K");
    terminal_status_end(&status);
    terminal_status_end(&status);
    EXPECT_EQ(out.taken(), "\n");
}

} // namespace
