// The terminal player's status line: off a terminal a line per event and per
// tune; on a terminal rewritten in place; nothing with -q.
#include "terminal/terminal_status.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Collects what the time line writes: each taken() returns what was written since
// the one before (a temporary file, read back and then written again from its start).
// The file is named in the test's own folder: Windows' tmpfile makes its file in
// the root of the drive, which a test run may not be able to write.
struct Output {
    FILE* file = output_open();
    static FILE* output_open()
    {
        static int made = 0;
        FILE* opened = std::fopen(fixture_path("status-" + std::to_string(made++) + ".txt").c_str(), "w+b");
        if (!opened) {
            std::perror("the status test's output file");
            std::abort();
        }
        return opened;
    }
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

// Off a terminal: a line per event and one at the tune's end, nothing between.
TEST(TerminalStatus, PlainOutputHasALinePerEventAndOneAtTheEnd)
{
    Output out;
    TerminalStatus status;
    terminal_status_begin(&status, out.file, false, false);
    terminal_status_show(&status, "0:00 a");
    terminal_status_show(&status, "0:01 b");
    EXPECT_EQ(out.taken(), "");
    terminal_status_event(&status, "0:01 b paused");
    terminal_status_show(&status, "0:01 b paused");
    terminal_status_end(&status, "0:03 c");
    EXPECT_EQ(out.taken(), "0:01 b paused\n0:03 c\n");
}

// On a terminal: each new line rewritten in place, ended once; a break lets
// other text follow on a line of its own.
TEST(TerminalStatus, ATerminalLineIsRewrittenInPlaceAndEndedOnce)
{
    Output out;
    TerminalStatus status;
    terminal_status_begin(&status, out.file, true, false);
    terminal_status_break(&status); // nothing shown yet: nothing to end
    EXPECT_EQ(out.taken(), "");
    terminal_status_show(&status, "0:00 a");
    terminal_status_show(&status, "0:00 a"); // the same text: not drawn again
    terminal_status_event(&status, "0:00 a paused");
    terminal_status_break(&status);
    terminal_status_break(&status);
    terminal_status_end(&status, "0:02 b");
    EXPECT_EQ(out.taken(), "\r0:00 a\033[K\r0:00 a paused\033[K\n\r0:02 b\033[K\n");
}

// A file has no width; on a terminal of known width a text too long for it is
// cut at the last column but one, so that the line never wraps.
TEST(TerminalStatus, ALineTooLongForTheTerminalIsCutBeforeItsLastColumn)
{
    Output out;
    TerminalStatus status;
    terminal_status_begin(&status, out.file, true, false);
    EXPECT_EQ(status.columns, 0);
    terminal_status_show(&status, "0:00 a long line");
    status.columns = 10;
    terminal_status_show(&status, "0:01 a long line");
    EXPECT_EQ(out.taken(), "\r0:00 a long line\033[K\r0:01 a lo\033[K");
}

// -q: nothing at all, on a terminal or not.
TEST(TerminalStatus, QuietShowsNothing)
{
    for (const bool rewrite : {false, true}) {
        Output out;
        TerminalStatus status;
        terminal_status_begin(&status, out.file, rewrite, true);
        terminal_status_show(&status, "a");
        terminal_status_event(&status, "b");
        terminal_status_end(&status, "c");
        EXPECT_EQ(out.taken(), "") << rewrite;
    }
}

} // namespace
