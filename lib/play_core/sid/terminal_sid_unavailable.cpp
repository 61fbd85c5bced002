// .sid tunes in a build without the computer emulation (the Windows build: the
// emulation library has no package for the MinGW toolchain). A .sid is still
// recognised by its magic (terminal_tune.cpp), so that it is refused with this
// reason rather than as "not a zsid tune".
#include "lib/play_core/terminal_sid.h"

namespace {

constexpr const char* NO_IMPORT = "this build cannot import .sid tunes (it has no .sid emulation; "
                                  "the Linux build plays them)";

} // namespace

void terminal_sid_prepare() {}

TerminalSidLengths* terminal_sid_lengths_open(const char*, std::string* why)
{
    *why = NO_IMPORT;
    return nullptr;
}

TerminalSidLengths* terminal_sid_lengths_search()
{
    return nullptr;
}

void terminal_sid_lengths_close(TerminalSidLengths*) {}

std::string terminal_sid_library_text()
{
    return "";
}

bool terminal_sid_songs(const uint8_t*, size_t, unsigned*)
{
    return false;
}

bool terminal_sid_import(const uint8_t*, size_t, const TerminalSidRequest&, std::vector<uint8_t>*,
                         TerminalSidTune* tune, std::string* why)
{
    *tune = TerminalSidTune{};
    *why = NO_IMPORT;
    return false;
}

bool terminal_sid_stream_open(const uint8_t*, size_t, const TerminalSidRequest&, SidEngine*, SidStream** stream,
                              TerminalSidTune* tune, std::string* why)
{
    *stream = nullptr;
    *tune = TerminalSidTune{};
    *why = NO_IMPORT;
    return false;
}

void terminal_sid_stream_close(SidStream*) {}

bool terminal_sid_stream_ready(const SidStream*, SidEngine*)
{
    return false;
}

int32_t terminal_sid_stream_frames_ready(const SidStream*)
{
    return 0;
}

bool terminal_sid_stream_wait(SidStream*, int32_t, int)
{
    return false;
}

bool terminal_sid_stream_seek_table(const SidStream*, SeekTable*, int64_t, uint8_t)
{
    return false;
}

int terminal_sid_stream_poll(SidStream*, int32_t*, int32_t*, TerminalSidTune*, std::vector<uint8_t>*,
                             std::string* why)
{
    *why = NO_IMPORT;
    return TERMINAL_SID_STREAM_FAILED;
}
